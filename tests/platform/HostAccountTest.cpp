#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>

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
  EXPECT_EQ(host.SessionNumber(), 0u);
}

}  // namespace
}  // namespace zor::platform
