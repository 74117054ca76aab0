/*
 * Checks that BuildLogOnIdentity forms the client, user, domain and second identity texts from the
 * account names, a session number and an extra text.
 */
#include <gtest/gtest.h>

#include "server/LogOnIdentity.h"

namespace zor {
namespace {

TEST(LogOnIdentityTest, BuildsTheTextsFromTheAccountNames) {
  struct Row {
    const char* name;
    AccountNames names;
    std::uint32_t session;
    const char16_t* extra;
    LogOnIdentity id;
  };
  const Row rows[] = {
      {"DnsDomain",
       {u"user1", u"PC17", u"EU", u"corp.example"},
       3,
       u"",
       {u"PC17.corp.example:3", u"user1.corp.example", u"corp.example", u"EU\\user1"}},
      {"NtDomainOnly",
       {u"user1", u"PC17", u"EU", u""},
       0,
       u"",
       {u"PC17.EU", u"EU\\user1", u"EU", u"EU\\user1"}},
      {"NoDomain",
       {u"user1", u"PC17", u"", u""},
       0,
       u"job",
       {u"PC17:!job", u"user1", u"", u"user1"}},
  };
  // Per the rows, a nonzero session follows the computer after ":", while session 0 adds nothing.
  // An extra text follows after ":!". The DNS domain qualifies names with dots when present, and
  // otherwise the NT domain is used.
  for (const Row& row : rows) {
    const LogOnIdentity id = BuildLogOnIdentity(row.names, row.session, row.extra);
    EXPECT_EQ(id.clientIdentity, row.id.clientIdentity) << row.name;
    EXPECT_EQ(id.userName, row.id.userName) << row.name;
    EXPECT_EQ(id.domainName, row.id.domainName) << row.name;
    EXPECT_EQ(id.secondIdentity, row.id.secondIdentity) << row.name;
  }
}

TEST(LogOnIdentityTest, CutsTheClientIdentityTo256Characters) {
  const AccountNames names{u"u", String(250, u'c'), u"", u""};
  // A 250-character computer name plus the session and the extra text run past 256, so the text is
  // cut to exactly 256.
  EXPECT_EQ(BuildLogOnIdentity(names, 12345, u"extra").clientIdentity.size(), 256u);
}

}  // namespace
}  // namespace zor
