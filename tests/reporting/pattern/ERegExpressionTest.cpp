/*
 * Tests the pattern holder that can ignore case. A table of rows checks how FoldCase rewrites each
 * letter outside a bracket set into a set of both its cases, while sets and escapes other than
 * letters pass through. Matching tests then cover subjects in either case, letters of the process
 * locale, group positions after a match, and malformed patterns. They also check how copies share
 * one compiled expression until a holder matches. The locale test changes LC_CTYPE and puts the
 * saved locale back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "reporting/pattern/ERegExpression.h"

namespace zor {
namespace {

// One table row. Its name becomes the test's suffix through the name generator at the end of
// INSTANTIATE_TEST_SUITE_P, so each name must be unique and made of letters, digits or
// underscores.
struct FoldCase {
  const char* name;
  const char16_t* pattern;
  const char16_t* folded;
};

class FoldCaseTest : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldCaseTest, RewritesLettersOutsideBrackets) {
  EXPECT_EQ(ERegExpressionInternal::FoldCase(GetParam().pattern), String(GetParam().folded));
}

// For example, "x[a-z]y" becomes "[Xx][a-z][Yy]": x and y turn into sets while the range is copied
// as written. An escaped "[" starts no set, so the letter after it still folds.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FoldCaseTest,
    testing::Values(FoldCase{"Letters", u"ab", u"[Aa][Bb]"},
                    FoldCase{"BracketsUnchanged", u"x[a-z]y", u"[Xx][a-z][Yy]"},
                    FoldCase{"OtherUnitsCopied", u"1-2 (.)*$", u"1-2 (.)*$"},
                    FoldCase{"EscapedLetterFoldsAsLetter", u"\\a", u"[Aa]"},
                    FoldCase{"EscapedOtherStaysEscaped", u"\\.\\*\\\\", u"\\.\\*\\\\"},
                    FoldCase{"WordEdgesKept", u"\\<a\\>", u"\\<[Aa]\\>"},
                    FoldCase{"EscapedBracketIsNoSet", u"\\[a]", u"\\[[Aa]]"},
                    FoldCase{"CloserAsFirstMember", u"[]a]b", u"[]a][Bb]"},
                    FoldCase{"CloserAfterCaret", u"[^]a]b", u"[^]a][Bb]"},
                    FoldCase{"TrailingBackslashKept", u"a\\", u"[Aa]\\"}),
    [](const testing::TestParamInfo<FoldCase>& row) { return std::string(row.param.name); });

struct CaseMatch {
  const char16_t* pattern;
  const char16_t* subject;
  bool matches;
};

// Every pattern is built with true, so letters outside sets match in either case while ranges
// inside a set stay as written; "[a-z]+" thus fails on "ABC".
TEST(ERegExpressionTest, MatchesInAnyCaseOutsideBrackets) {
  const CaseMatch cases[] = {
      {u"adm", u"Administrator", true},
      {u"adm", u"SADMIN", true},
      {u"^adm", u"SADMIN", false},
      {u"[a-z]+", u"ABC", false},
      {u"[A-Za-z]+", u"ABC", true},
      {u"ab*c", u"ABBBC", true},
      // An escaped letter is that letter in either case, not a bracket of literal units.
      {u"\\a", u"A", true},
      {u"\\a", u"a", true},
      {u"\\a", u"[Aa]", true},
      {u"\\a", u"[", false},
      {u"x\\a+", u"XaAa", true},
      // An escaped "[" opens no set, so what follows still folds.
      {u"\\[x]", u"[X]", true},
      {u"\\[x]", u"[x]", true},
      // A "]" first in a set is a member; the set ends at the next one.
      {u"[]a]b", u"]B", true},
      {u"[]a]b", u"aB", true},
      {u"[]a]b", u"Ab", false},
      {u"[^]a]b", u"xB", true},
      {u"[^]a]b", u"]b", false},
  };
  for (const CaseMatch& c : cases) {
    ERegExpression expr(c.pattern, true);
    EXPECT_EQ(expr.Match(c.subject), c.matches) << ToUtf8(c.pattern) << " on " << ToUtf8(c.subject);
  }
}

// Letters beyond ASCII fold under the process locale, as the C runtime classifies them.
TEST(ERegExpressionTest, FoldsLettersOfTheLocale) {
  // The name is copied into a string before the change, since the pointer setlocale returns may be
  // overwritten by the next setlocale call.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // If no C.UTF-8 locale exists, the test is skipped; the locale is unchanged on that path, so
  // nothing needs restoring.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  EXPECT_TRUE(ERegExpression(u"é", true).Match(u"CAFÉ"));
  EXPECT_TRUE(ERegExpression(u"Straße", true).Match(u"STRAßE"));
  // A title-case letter is neither its upper nor its lower case, yet still matches itself.
  for (const char16_t* subject : {u"\u01C4", u"\u01C5", u"\u01C6"}) {
    EXPECT_TRUE(ERegExpression(u"\u01C5", true).Match(subject));
  }
  // Built with false, this checks only the word edges: \< and \> must count é as a letter, so
  // "été" is a whole word between the apostrophe and "!".
  EXPECT_TRUE(ERegExpression(u"\\<\u00E9t\u00E9\\>", false).Match(u"l'\u00E9t\u00E9!"));
  std::setlocale(LC_CTYPE, saved.c_str());
}

// After a match the holder keeps the subject pointer, and group positions point into that subject.
// Group 2, "([0-9])", starts 4 units into "user7". A failed match resets LastGroupIndex to -1.
TEST(ERegExpressionTest, MatchRecordsSubjectAndGroups) {
  const char16_t* subject = u"user7";
  ERegExpression expr(u"(user)([0-9])", true);
  EXPECT_TRUE(expr.IsCaseInsensitive());
  EXPECT_TRUE(expr.Match(subject));
  EXPECT_EQ(expr.Subject(), subject);
  EXPECT_EQ(expr.ErrorCode(), 0);
  EXPECT_EQ(expr.Expression()->LastGroupIndex(), 2);
  EXPECT_EQ(expr.Expression()->GroupStart(2) - subject, 4);
  EXPECT_FALSE(expr.Match(u"user"));
  EXPECT_EQ(expr.Expression()->LastGroupIndex(), -1);
}

// Each pattern here (an unclosed group, an unclosed set, a doubled star, a lone backslash) matches
// no subject, the empty one included, and reports kERegCorruptedExpression on every attempt.
TEST(ERegExpressionTest, MalformedFilterMatchesNothing) {
  for (const char16_t* pattern : {u"a(", u"[ab", u"a**", u"\\"}) {
    ERegExpression expr(pattern, true);
    for (const char16_t* subject : {u"", u"a", u"ab", u"a(", u"[ab"}) {
      EXPECT_FALSE(expr.Match(subject)) << ToUtf8(pattern);
      EXPECT_EQ(expr.Expression()->ErrorCode(), kERegCorruptedExpression);
      EXPECT_FALSE(expr.Matches(subject));
    }
  }
}

TEST(ERegExpressionTest, CopiesShareUntilOneMatches) {
  ERegExpression original(u"b+", false);
  const ERegExpressionInternal* shared = original.Expression();
  {
    ERegExpression copy(original);
    ERegExpression assigned(u"x", false);
    assigned = copy;
    EXPECT_EQ(copy.Expression(), shared);
    EXPECT_EQ(assigned.Expression(), shared);
    // ShareCount counts the holders beyond one: original, copy and assigned all hold the
    // expression, giving 2.
    EXPECT_EQ(shared->ShareCount(), 2);

    // The matching holder moves to a private copy; the others keep the shared one.
    const char16_t* subject = u"abbc";
    EXPECT_TRUE(copy.Match(subject));
    EXPECT_NE(copy.Expression(), shared);
    EXPECT_EQ(copy.Expression()->ShareCount(), 0);
    EXPECT_EQ(shared->ShareCount(), 1);
    // Group 0 spans "bb" in "abbc", units 1 to 3. The shared expression's group stays null because
    // only the private copy matched.
    EXPECT_EQ(copy.Expression()->GroupStart(0) - subject, 1);
    EXPECT_EQ(copy.Expression()->GroupEnd(0) - subject, 3);
    EXPECT_EQ(shared->GroupStart(0), nullptr);

    EXPECT_TRUE(original.Match(u"b"));  // still shared with assigned: copies again
    EXPECT_NE(original.Expression(), shared);
    EXPECT_EQ(shared->ShareCount(), 0);
    EXPECT_EQ(assigned.Expression(), shared);
  }
  EXPECT_TRUE(original.Match(u"bb"));
  EXPECT_FALSE(original.Match(u"a"));
}

// A const holder matches through Matches, which leaves Subject null and no group index recorded.
TEST(ERegExpressionTest, ConstHolderMatchesRepeatedly) {
  const ERegExpression filter(String(u"^ws-[0-9]+$"), true);
  EXPECT_TRUE(filter.Matches(String(u"WS-12")));
  EXPECT_FALSE(filter.Matches(String(u"ws-")));
  EXPECT_TRUE(filter.Matches(u"ws-3"));
  EXPECT_EQ(filter.Subject(), nullptr);
  EXPECT_EQ(filter.Expression()->LastGroupIndex(), -1);
}

}  // namespace
}  // namespace zor
