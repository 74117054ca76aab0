// The platform's credential store: saved user names and passwords by target name.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "platform/SecureString.h"

namespace zor::platform {

// Credential types as the store knows them; the monitor keeps only generic ones.
inline constexpr std::uint32_t kGenericCredential = 1;

struct StoredCredential {
  std::uint32_t type = kGenericCredential;
  String targetName;
  String userName;
  SecureString password;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Saves the credential for this computer, replacing one with the same target name. 0, or the
  // platform error that the message of a failed save shows (an errno value of this host).
  virtual std::int32_t Write(const StoredCredential& credential) = 0;
  // The credentials whose target name equals filter ignoring case, or starts with it when filter
  // ends in "*". 0 (also when nothing matches), or the platform error with out left empty.
  virtual std::int32_t Enumerate(StringView filter, std::vector<StoredCredential>& out) = 0;
};

// Whether a target name is selected by an Enumerate filter.
bool MatchesCredentialFilter(StringView filter, StringView targetName);

// The store the program uses: the Secret Service unless a test installed another.
CredentialStore& SystemCredentialStore();
// Installs a store for the whole process (tests); nullptr restores the Secret Service.
void SetSystemCredentialStore(CredentialStore* store);

}  // namespace zor::platform
