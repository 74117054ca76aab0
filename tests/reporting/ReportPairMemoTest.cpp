// The memo answers only for the very pair it kept: pairs that share a slot's hash parts, or the
// same text split otherwise between name and domain, are not taken for one another.
#include <gtest/gtest.h>

#include <string>

#include "reporting/ReportPairMemo.h"

namespace zor::test {
namespace {

TEST(ReportPairMemoTest, AnswersOnlyForTheSamePair) {
  CReportPairMemo memo;
  EXPECT_EQ(memo.Find(u"anna", u"dom"), nullptr) << "nothing kept yet";
  memo.Keep(u"anna.schmidt", u"dom", true);
  memo.Keep(u"", u"", false);
  const String longName(200, u'x');
  memo.Keep(longName, u"dom", true);
  ASSERT_NE(memo.Find(u"anna.schmidt", u"dom"), nullptr);
  EXPECT_TRUE(*memo.Find(u"anna.schmidt", u"dom"));
  ASSERT_NE(memo.Find(u"", u""), nullptr);
  EXPECT_FALSE(*memo.Find(u"", u""));
  struct Case {
    const char16_t* first;
    const char16_t* second;
  };
  // Same length, head and tail as a kept pair but another middle; the text split otherwise.
  for (const Case& c :
       {Case{u"anna.XXXmidt", u"dom"}, Case{u"anna.schmidtd", u"om"}, Case{u"anna.schmid", u"tdom"},
        Case{u"anna.schmidt", u"DOM"}, Case{u"anna.schmidt", u""}}) {
    EXPECT_EQ(memo.Find(c.first, c.second), nullptr) << ToUtf8(String(c.first));
  }
  EXPECT_EQ(memo.Find(longName, u"dom"), nullptr) << "too long to keep: asked again";
}

// The few hundred users of a log all stay kept, though some of them meet at one place: a report
// asks about each of them again and again, and a pair pushed out would be worked out each time.
TEST(ReportPairMemoTest, KeepsPairsThatMeet) {
  CReportPairMemo memo;
  const int kUsers = 150;
  for (int i = 0; i < kUsers; ++i)
    memo.Keep(FromUtf8("user" + std::to_string(i)), u"CORP", i % 2 == 0);
  for (int i = 0; i < kUsers; ++i) {
    const bool* known = memo.Find(FromUtf8("user" + std::to_string(i)), u"CORP");
    ASSERT_NE(known, nullptr) << i;
    EXPECT_EQ(*known, i % 2 == 0) << i;
  }
}

}  // namespace
}  // namespace zor::test
