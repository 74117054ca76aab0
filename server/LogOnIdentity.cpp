/*
 * Builds the log-on identity strings from the account names, qualifying the user and computer with
 * the DNS domain when there is one, else with the NT domain.
 */
#include "server/LogOnIdentity.h"

#include "foundation/Format.h"

namespace zor {

LogOnIdentity BuildLogOnIdentity(const AccountNames& names, std::uint32_t session,
                                 StringView extra) {
  LogOnIdentity id;
  // The second identity uses the NT domain even when a DNS domain is present.
  id.secondIdentity =
      names.ntDomain.empty() ? names.user : Format(u"%s\\%s", names.ntDomain, names.user);
  String computer = names.computer;
  String user = names.user;
  // For computer "pc1", user "ann" and DNS domain "dom.test": "pc1.dom.test" and "ann.dom.test".
  if (!names.dnsDomain.empty()) {
    computer += u'.' + names.dnsDomain;
    user += u'.' + names.dnsDomain;
    id.domainName = names.dnsDomain;
  } else if (!names.ntDomain.empty()) {
    id.domainName = names.ntDomain;
    computer = Format(u"%s.%s", computer, names.ntDomain);
    user = Format(u"%s\\%s", names.ntDomain, user);
  }
  id.userName = std::move(user);
  // Session 3 gives "pc1.dom.test:3".
  id.clientIdentity = session != 0 ? Format(u"%s:%d", computer, session) : computer;
  if (!extra.empty()) {
    id.clientIdentity += u":!";
    id.clientIdentity += extra;
  }
  // The cut comes after extra is appended, so a long extra is what gets shortened.
  if (id.clientIdentity.size() > kMaxClientIdentityChars) {
    id.clientIdentity.resize(kMaxClientIdentityChars);
  }
  return id;
}

}  // namespace zor
