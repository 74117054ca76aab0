// Credentials known in this process: the server address they belong to, and the user, domain
// and password to reach it with. Passwords are wiped when a record is released.
#pragma once

#include <memory>
#include <vector>

#include "foundation/String.h"
#include "platform/SecureString.h"

namespace zor {

class CZorCredentialData {
 public:
  CZorCredentialData() = default;
  CZorCredentialData(String domainName, String userName, platform::SecureString passwordText,
                     String targetAddress)
      : domain(std::move(domainName)),
        user(std::move(userName)),
        password(std::move(passwordText)),
        target(std::move(targetAddress)) {}
  virtual ~CZorCredentialData() = default;  // the password wipes itself

  String domain;
  String user;
  platform::SecureString password;
  String target;
};

// The process's credential list, in the order they became known.
class CZorCredentialList {
 public:
  // May throw std::bad_alloc.
  void Append(CZorCredentialData record);
  // The last record for target (compared ignoring case); nullptr when there is none.
  const CZorCredentialData* FindLast(StringView target) const;
  std::size_t Size() const { return records_.size(); }
  // Wipes every password and empties the list.
  void Clear() { records_.clear(); }

 private:
  std::vector<std::unique_ptr<CZorCredentialData>> records_;
};

// Splits a typed user text into domain and user: "DOMAIN\user", "user@domain", "user.domain";
// a plain user takes the domain from the target address (the part after its first "."), which
// fails for an empty address, one without ".", ending with it, or an IP address.
bool SplitUserText(StringView userText, StringView target, String& domain, String& user);

// The target name of a server's credentials in the platform store: "TALVO_<address>".
String CredentialTargetName(StringView address);

}  // namespace zor
