/*
 * Answers the HostAccount questions from POSIX sources: the password database and environment for
 * the account name, gethostname and a resolver lookup for the computer and domain names, and /proc
 * plus the environment for the login session. PosixHostAccount only gathers raw strings and passes
 * them through LoginSessionNumber, HostLabel and HostDomain, which work on plain text and need no
 * system calls. SystemHostAccount hands out the installed source when one is set, else a
 * function-local POSIX instance.
 */
#include "platform/HostAccount.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "foundation/String.h"
#include "platform/FileSystem.h"

namespace zor::platform {
namespace {

std::string PasswordEntryName() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the system sets no limit, so 1024 bytes is the starting size then.
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  for (;;) {
    passwd entry;
    passwd* found = nullptr;
    int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // A too-small buffer doubles and retries up to 1 MiB; past that the ERANGE falls through and
    // the name comes back empty, as it does when the uid has no entry.
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_name == nullptr) return {};
    return found->pw_name;
  }
}

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte less than the zeroed buffer is offered, so the text stays terminated even if the name
  // is cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The canonical name of this host as the resolver knows it; the host name itself when the lookup
// gives nothing better.
std::string FullyQualifiedHostName() {
  std::string host = HostName();
  if (host.empty()) return host;
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* result = nullptr;
  std::string canonical;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 && result != nullptr) {
    if (result->ai_canonname) canonical = result->ai_canonname;
    ::freeaddrinfo(result);
  }
  return canonical.empty() ? host : canonical;
}

// A small file's first line, empty when it cannot be read.
std::string FirstLine(const char* path) {
  std::string text;
  if (ReadWholeFile(path, text, 4096) != 0) return {};
  // As much of the first line as a short line buffer holds.
  const std::size_t end = text.find('\n');
  // The line end is kept when it lies within the first 63 bytes: a file holding 12 and a line end
  // keeps all three bytes, and DecimalNumber trims the line end later.
  text.resize(std::min<std::size_t>(end == std::string::npos ? text.size() : end + 1, 63));
  return text;
}

// A decimal number of 32 bits, blanks and a line end around it allowed; nullopt otherwise.
std::optional<std::uint32_t> DecimalNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  std::uint32_t number = 0;
  // from_chars takes no sign and reports values above 4294967295 as out of range, so " 42" with a
  // line end gives 42 while "-1" or "4294967296" give nullopt.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

class PosixHostAccount final : public HostAccount {
 public:
  std::u16string SamUserName() override {
    std::string name = PasswordEntryName();
    if (name.empty()) name = EnvironmentText("USER");
    if (name.empty()) name = EnvironmentText("LOGNAME");
    return FromUtf8(name);
  }
  std::u16string ComputerName() override { return FromUtf8(HostLabel(HostName())); }
  std::u16string DnsDomain() override { return FromUtf8(HostDomain(FullyQualifiedHostName())); }
  std::uint32_t SessionNumber() override {
    return LoginSessionNumber(FirstLine("/proc/self/sessionid"), EnvironmentText("XDG_SESSION_ID"));
  }
};

// Not owned: whatever SetSystemHostAccount installed must outlive its installation.
HostAccount* g_installed = nullptr;

}  // namespace

std::uint32_t LoginSessionNumber(std::string_view auditSessionId, std::string_view xdgSessionId) {
  // The kernel answers (uint32_t)-1 for a process outside any audited login.
  constexpr std::uint32_t kNoAuditSession = 0xFFFFFFFFu;
  // An audit id of 0 is refused here too, yet XDG_SESSION_ID below is refused only for the
  // all-ones value. Example: audit text 4294967295 with XDG_SESSION_ID 7 gives 7; audit 3 gives 3
  // whatever XDG says; a non-numeric XDG id such as c2 gives 0.
  if (const auto audit = DecimalNumber(auditSessionId);
      audit && *audit != kNoAuditSession && *audit != 0) {
    return *audit;
  }
  if (const auto xdg = DecimalNumber(xdgSessionId); xdg && *xdg != kNoAuditSession) return *xdg;
  return 0;
}

std::string_view HostLabel(std::string_view hostName) {
  // find gives npos without a dot, and substr then keeps the whole name.
  return hostName.substr(0, hostName.find('.'));
}

std::string_view HostDomain(std::string_view hostName) {
  std::size_t dot = hostName.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view domain = hostName.substr(dot + 1);
  // host.example.com. gives example.com; host. gives an empty domain.
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  return domain;
}

HostAccount& SystemHostAccount() {
  // Built on first use and kept for the process, so it is there again after a test uninstalls its
  // own source.
  static PosixHostAccount posix;
  return g_installed ? *g_installed : posix;
}

void SetSystemHostAccount(HostAccount* account) {
  g_installed = account;
}

}  // namespace zor::platform
