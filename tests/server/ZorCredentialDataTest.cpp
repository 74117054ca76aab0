/*
 * Checks SplitUserText, which splits a typed user text into domain and user, falling back to the
 * target's name for the domain. It also checks CZorCredentialList, whose FindLast matches targets
 * regardless of case and returns the last appended match.
 */
#include <gtest/gtest.h>

#include "server/ZorCredentialData.h"

namespace zor {
namespace {

TEST(ZorCredentialDataTest, SplitsTypedUserTexts) {
  struct Row {
    const char16_t* text;
    const char16_t* target;
    bool ok;
    const char16_t* domain;
    const char16_t* user;
  };
  // Separators are tried in the order backslash, @, then dot. A bare user takes the domain from
  // the target after its first dot, so srv.corp.example gives corp.example. An IP address, a name
  // without a dot, a trailing dot or an empty target fail with both outputs left empty.
  const Row rows[] = {
      {u"EU\\user1", u"srv", true, u"EU", u"user1"},
      {u"user1@corp.example", u"srv", true, u"corp.example", u"user1"},
      {u"user1.corp", u"srv", true, u"corp", u"user1"},
      {u"A\\b@c", u"srv", true, u"A", u"b@c"},  // the backslash decides first
      {u"user1", u"srv.corp.example", true, u"corp.example", u"user1"},
      {u"user1", u"10.1.2.3", false, u"", u""},
      {u"user1", u"srv", false, u"", u""},
      {u"user1", u"srv.", false, u"", u""},
      {u"user1", u"", false, u"", u""},
  };
  for (const Row& row : rows) {
    String domain, user;
    EXPECT_EQ(SplitUserText(row.text, row.target, domain, user), row.ok)
        << ToUtf8(row.text) << " @ " << ToUtf8(row.target);
    EXPECT_EQ(domain, row.domain);
    EXPECT_EQ(user, row.user);
  }
}

TEST(ZorCredentialDataTest, TheListAnswersWithTheLastRecordOfATarget) {
  CZorCredentialList list;
  list.Append(CZorCredentialData(u"D1", u"u1", platform::SecureString(u"p1"), u"Srv"));
  list.Append(CZorCredentialData(u"D2", u"u2", platform::SecureString(u"p2"), u"other"));
  list.Append(CZorCredentialData(u"D3", u"u3", platform::SecureString(u"p3"), u"srv"));
  // Srv and srv both match SRV, and the later D3 record is the one returned.
  const CZorCredentialData* found = list.FindLast(u"SRV");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->user, u"u3");
  EXPECT_EQ(found->password.View(), u"p3");
  EXPECT_EQ(list.FindLast(u"none"), nullptr);
  // The stored credential name is the target with a fixed prefix.
  EXPECT_EQ(CredentialTargetName(u"srv"), u"TALVO_srv");
}

}  // namespace
}  // namespace zor
