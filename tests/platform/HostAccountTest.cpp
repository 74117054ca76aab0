#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/String.h"
#include "platform/HostAccount.h"

namespace zor::platform {
namespace {

TEST(HostAccountTest, SplitsAFullyQualifiedName) {
  struct Row {
    const char* name;
    const char* label;
    const char* domain;
  };
  const Row rows[] = {
      {"ws01.corp.example.com", "ws01", "corp.example.com"},
      {"ws01.corp.example.com.", "ws01", "corp.example.com"},
      {"ws01", "ws01", ""},
      {"ws01.", "ws01", ""},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HostLabel(row.name), row.label) << row.name;
    EXPECT_EQ(HostDomain(row.name), row.domain) << row.name;
  }
}

TEST(HostAccountTest, PosixNamesOfThisProcess) {
  HostAccount& host = SystemHostAccount();

  const passwd* entry = ::getpwuid(::geteuid());
  if (entry != nullptr) {
    EXPECT_EQ(host.SamUserName(), FromUtf8(entry->pw_name));
  }

  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(host.ComputerName(), FromUtf8(HostLabel(name)));

  std::u16string domain = host.DnsDomain();
  if (!domain.empty()) {
    EXPECT_NE(domain.front(), u'.');
    EXPECT_NE(domain.back(), u'.');
  }
  // The session this test runs in, as the system tells it.
  std::string audit;
  if (std::FILE* file = std::fopen("/proc/self/sessionid", "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, file) != nullptr) audit = line;
    std::fclose(file);
  }
  const char* xdg = std::getenv("XDG_SESSION_ID");
  EXPECT_EQ(host.SessionNumber(), LoginSessionNumber(audit, xdg ? xdg : ""));
}

TEST(HostAccountTest, LoginSessionNumberFromTheAuditIdOrTheDesktopSession) {
  struct Row {
    const char* audit;
    const char* xdg;
    std::uint32_t number;
  };
  const Row rows[] = {
      {"3\n", "", 3},             // an audited login
      {"3", "7", 3},              // the kernel's id first
      {"4294967295\n", "7", 7},   // no audited login: the desktop session's number
      {"4294967295\n", "c2", 0},  // a session name that is no number
      {"", "", 0},                // neither: a process outside any login session
      {"0\n", "", 0},
      {"abc", " 12 ", 12},
      {"99999999999", "", 0},  // not a 32-bit number
      {"", "4294967295", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LoginSessionNumber(row.audit, row.xdg), row.number)
        << "audit=" << row.audit << " xdg=" << row.xdg;
  }
}

}  // namespace
}  // namespace zor::platform
