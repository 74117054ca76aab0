// The identity the monitor presents to a server at log-on, built from the local account and
// computer names.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "server/HostIdentity.h"

namespace zor {

struct LogOnIdentity {
  String clientIdentity;  // "computer[:session][:!extra]", at most 256 characters
  String userName;        // "user.dns.domain", "NT\user" or "user"
  String domainName;      // the DNS domain, else the NT domain, else empty
  String secondIdentity;  // "NT\user", or the user alone
};

inline constexpr std::size_t kMaxClientIdentityChars = 256;

// The identity for these account names in terminal session `session` (0 for a local login);
// extra, when not empty, is appended to the client identity after ":!".
LogOnIdentity BuildLogOnIdentity(const AccountNames& names, std::uint32_t session,
                                 StringView extra);

}  // namespace zor
