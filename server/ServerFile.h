// A named server and its server file: the server's address, its failover partner's address and
// IP address, and the address last worked with.
#pragma once

#include <cstdint>

#include "foundation/FileName.h"
#include "foundation/String.h"

namespace zor {

class CServerFile {
 public:
  CServerFile() = default;
  explicit CServerFile(String displayName) : displayName_(std::move(displayName)) {}
  virtual ~CServerFile();

  // Finds the server file of the display name and sets File() to it; false when no file exists
  // yet (File() then names the one the failover refresh creates, in the common data root). A data
  // root the installation does not name is the user's own folder of that product:
  // $XDG_DATA_HOME/talvo/OVK and .../License.
  bool FindServerFile();

  const String& DisplayName() const { return displayName_; }
  void SetDisplayName(String name) { displayName_ = std::move(name); }
  CFileName& File() { return file_; }
  void SetFile(const CFileName& file) { file_ = file; }

  // "SRV-<name>.QRV" with every ":" made "-" and every "\" and "/" made "%".
  static String FileNameOf(StringView displayName);

  // The three addresses of the file; all three stay empty when it cannot be opened. 0, or the
  // error of opening it.
  static std::int32_t ReadServerFile(const String& path, String& primary, String& partner,
                                     String& partnerIp);
  // Rewrites the file (its directories created); lastConnected nullptr means the primary. The
  // new content replaces the old one only once it is written whole. 0, or the error.
  static std::int32_t WriteServerFile(const String& path, const String& primary,
                                      const String* lastConnected, const String& partner,
                                      const String& partnerIp);

  // Equal names, or names equal ignoring case up to their first "." (IP addresses whole).
  // Addresses are compared by their host: "srv01:5001" is the server "srv01" names, but not the
  // one "srv01:5002" names.
  static bool SameServerName(StringView a, StringView b);

 private:
  String displayName_;
  CFileName file_;
};

}  // namespace zor
