#include "server/HostIdentity.h"

namespace zor {
namespace {

constexpr char16_t kUnknownName[] = u"???";

// The platform fails for a name that does not fit its buffer, which leaves it empty.
String Fitting(String name) {
  // The size test counts the terminator: a name of 300 characters is already too long and is
  // cleared.
  if (name.size() >= kAccountNameBufferChars) name.clear();
  return name;
}

}  // namespace

AccountNames GetAccountNames(platform::HostAccount& host) {
  AccountNames names;
  names.dnsDomain = Fitting(host.DnsDomain());
  String account = Fitting(host.SamUserName());
  // The last backslash splits the account: "A\B\c" gives ntDomain "A\B" and user "c".
  std::size_t slash = account.rfind(u'\\');
  if (slash == String::npos) {
    names.user = std::move(account);
  } else {
    names.ntDomain = account.substr(0, slash);
    names.user = account.substr(slash + 1);
  }
  names.computer = Fitting(host.ComputerName());
  if (names.user.empty()) names.user = kUnknownName;
  if (names.computer.empty()) names.computer = kUnknownName;
  return names;
}

AccountNames GetAccountNames() {
  return GetAccountNames(platform::SystemHostAccount());
}

QualifiedNames GetQualifiedNames(const AccountNames& names) {
  if (!names.dnsDomain.empty()) {
    return {names.user + u'.' + names.dnsDomain, names.computer + u'.' + names.dnsDomain};
  }
  if (!names.ntDomain.empty()) {
    return {names.ntDomain + u'\\' + names.user, names.ntDomain + u'\\' + names.computer};
  }
  return {names.user, names.computer};
}

QualifiedNames GetQualifiedNames() {
  return GetQualifiedNames(GetAccountNames());
}

std::uint32_t TerminalSessionNumber() {
  // A function-local static: the first call asks the platform, and every later call returns the
  // kept number.
  static const std::uint32_t number = platform::SystemHostAccount().SessionNumber();
  return number;
}

}  // namespace zor
