/*
 * Checks how the host's account names are split and qualified, and that the terminal session
 * number is read once per process. GetAccountNames takes the account, computer and DNS domain from
 * a HostAccount, here FakeHostAccount with preset texts. GetQualifiedNames then builds the user
 * and computer names from that result. The last two tests install the fake as the system account
 * through SetSystemHostAccount and remove it again before returning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/HostIdentity.h"

namespace zor {
namespace {

class FakeHostAccount final : public platform::HostAccount {
 public:
  std::u16string sam, computer, dns;
  std::uint32_t session = 0;
  // Counts SessionNumber calls, so the caching test can see how often the account was asked.
  int sessionCalls = 0;

  std::u16string SamUserName() override { return sam; }
  std::u16string ComputerName() override { return computer; }
  std::u16string DnsDomain() override { return dns; }
  std::uint32_t SessionNumber() override {
    ++sessionCalls;
    return session;
  }
};

struct NamesCase {
  const char* name;
  std::u16string sam, computer, dns;
  AccountNames names;
  QualifiedNames qualified;
};

// Lets gtest print a case by its name instead of dumping the whole struct.
void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.name;
}

class AccountNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(AccountNamesTest, NamesAndQualifiedNames) {
  const NamesCase& c = GetParam();
  FakeHostAccount host;
  host.sam = c.sam;
  host.computer = c.computer;
  host.dns = c.dns;

  AccountNames names = GetAccountNames(host);
  EXPECT_EQ(names.user, c.names.user);
  EXPECT_EQ(names.computer, c.names.computer);
  EXPECT_EQ(names.ntDomain, c.names.ntDomain);
  EXPECT_EQ(names.dnsDomain, c.names.dnsDomain);

  QualifiedNames qualified = GetQualifiedNames(names);
  EXPECT_EQ(qualified.user, c.qualified.user);
  EXPECT_EQ(qualified.computer, c.qualified.computer);
}

std::vector<NamesCase> NamesCases() {
  // One character longer than the longest names the last case expects to fit.
  const std::u16string tooLong(300, u'x');
  const std::u16string user(299, u'u');
  const std::u16string domain(299, u'd');
  // clang-format off
  return {
      // name, account, computer, DNS domain;
      //   account names {user, computer, NT domain, DNS domain}, qualified {user, computer}
      {"SamNameWithoutBackslash", u"alice", u"ws01", u"",
          {u"alice", u"ws01", u"", u""}, {u"alice", u"ws01"}},
      {"NtDomainQualifies", u"CORP\\alice", u"ws01", u"",
          {u"alice", u"ws01", u"CORP", u""}, {u"CORP\\alice", u"CORP\\ws01"}},
      {"LastBackslashSplits", u"A\\B\\bob", u"ws01", u"",
          {u"bob", u"ws01", u"A\\B", u""}, {u"A\\B\\bob", u"A\\B\\ws01"}},
      {"DnsDomainWinsOverNtDomain", u"CORP\\alice", u"ws01", u"corp.example.com",
          {u"alice", u"ws01", u"CORP", u"corp.example.com"},
          {u"alice.corp.example.com", u"ws01.corp.example.com"}},
      {"EmptyNamesBecomeUnknown", u"", u"", u"",
          {u"???", u"???", u"", u""}, {u"???", u"???"}},
      {"DomainWithoutUser", u"CORP\\", u"ws01", u"",
          {u"???", u"ws01", u"CORP", u""}, {u"CORP\\???", u"CORP\\ws01"}},
      {"NamesTooLongForTheBuffer", tooLong, tooLong, tooLong,
          {u"???", u"???", u"", u""}, {u"???", u"???"}},
      {"LongestNamesThatFit", user, u"ws01", domain,
          {user, u"ws01", u"", domain}, {user + u'.' + domain, u"ws01." + domain}},
  };
  // clang-format on
}

// The case name becomes the test name suffix, so each row reports on its own.
INSTANTIATE_TEST_SUITE_P(Hosts, AccountNamesTest, testing::ValuesIn(NamesCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HostIdentityTest, SystemAccountIsUsedByDefault) {
  FakeHostAccount host;
  host.sam = u"CORP\\carol";
  host.computer = u"ws07";
  platform::SetSystemHostAccount(&host);
  QualifiedNames qualified = GetQualifiedNames();
  // Uninstalled right after the call, so the global never keeps pointing at the local host.
  platform::SetSystemHostAccount(nullptr);
  EXPECT_EQ(qualified.user, u"CORP\\carol");
  EXPECT_EQ(qualified.computer, u"CORP\\ws07");
}

TEST(HostIdentityTest, TerminalSessionIsAskedOncePerProcess) {
  FakeHostAccount host;
  host.session = 7;
  platform::SetSystemHostAccount(&host);
  std::uint32_t first = TerminalSessionNumber();
  // The change must not show, because the number is cached for the process.
  host.session = 9;
  std::uint32_t second = TerminalSessionNumber();
  platform::SetSystemHostAccount(nullptr);
  // If an earlier test asked first, the cached value is whatever that test saw, so only equality
  // is checked here, not 7.
  EXPECT_EQ(first, second);
  EXPECT_LE(host.sessionCalls, 1);  // 0 when an earlier test asked first
}

}  // namespace
}  // namespace zor
