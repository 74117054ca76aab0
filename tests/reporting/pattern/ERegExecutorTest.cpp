/*
 * These tests run compiled patterns against subjects and check where the first match falls, which
 * groups are set, how errors are reported, and how the depth and step bounds stop a search. Search
 * on ERegExpressionInternal records groups and an error code in the expression itself. The const
 * Matches and a separate ERegExecutor search the same program without changing it. Offsets are
 * computed by subtracting the subject pointer from GroupStart and GroupEnd, so the subject must
 * stay alive while those are read.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "reporting/pattern/ERegExecutor.h"
#include "reporting/pattern/ERegExpressionInternal.h"

namespace zor {
namespace {

String Repeat(StringView part, std::size_t times) {
  String out;
  // The space is reserved up front because these helpers build subjects of over a million units.
  out.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

struct MatchCase {
  const char* name;
  const char16_t* pattern;
  bool caseInsensitive;
  const char16_t* subject;
  int start;  // of the whole match; -1: no match
  int end;
};

class MatchTest : public testing::TestWithParam<MatchCase> {};

// A missed match is not an error, so the code must be 0 either way. The match positions are read
// only when both the result and the table agree that there is a match.
TEST_P(MatchTest, FindsFirstMatch) {
  const MatchCase& c = GetParam();
  ERegExpressionInternal expr(c.pattern, c.caseInsensitive);
  ASSERT_TRUE(expr.IsCompiled()) << ToUtf8(expr.ErrorText());
  const bool found = expr.Search(c.subject);
  EXPECT_EQ(found, c.start >= 0);
  EXPECT_EQ(expr.ErrorCode(), 0);
  if (found && c.start >= 0) {
    EXPECT_EQ(expr.GroupStart(0) - c.subject, c.start);
    EXPECT_EQ(expr.GroupEnd(0) - c.subject, c.end);
  }
  // The const search of a shared program finds the same.
  EXPECT_EQ(static_cast<const ERegExpressionInternal&>(expr).Matches(c.subject), found);
}

// Case folding applies to literals only, so bracket classes keep their case. The leftmost match
// wins, and among alternatives the first that fits wins, not the longest: "a|ab" on "ab" ends at
// 1. ^ and $ inside a pattern are still anchors.
INSTANTIATE_TEST_SUITE_P(
    Examples, MatchTest,
    testing::Values(
        // Report filters: any case outside brackets, anywhere unless pinned.
        MatchCase{"FilterInsideText", u"adm", true, u"Administrator", 0, 3},
        MatchCase{"FilterAnyCase", u"adm", true, u"SADMIN", 1, 4},
        MatchCase{"FilterPinnedToStart", u"^adm", true, u"Administrator", 0, 3},
        MatchCase{"FilterPinnedMisses", u"^adm", true, u"SADMIN", -1, -1},
        MatchCase{"BracketsKeepCase", u"[a-z]+", true, u"ABC", -1, -1},
        MatchCase{"BracketsWithBothCases", u"[A-Za-z]+", true, u"ABC", 0, 3},
        MatchCase{"CaseSensitiveByDefault", u"abc", false, u"ABC", -1, -1},
        MatchCase{"EmptyPatternOnEmpty", u"", false, u"", 0, 0},
        MatchCase{"EmptyPatternOnText", u"", false, u"xyz", 0, 0},
        // Anchors.
        MatchCase{"EndAnchor", u"a$", false, u"cba", 2, 3},
        MatchCase{"EndAnchorMisses", u"a$", false, u"abc", -1, -1},
        MatchCase{"EmptyAtEnd", u"$", false, u"abc", 3, 3},
        MatchCase{"StartAndEndOnEmpty", u"^$", false, u"", 0, 0},
        MatchCase{"StartAndEndOnText", u"^$", false, u"a", -1, -1},
        MatchCase{"StartInsidePattern", u"a^b", false, u"ab", -1, -1},
        MatchCase{"EndInsidePattern", u"a$b", false, u"ab", -1, -1},
        // Any and classes.
        MatchCase{"AnyInside", u"a.c", false, u"xxabcxx", 2, 5},
        MatchCase{"AnyNeedsAUnit", u"ab.", false, u"ab", -1, -1},
        MatchCase{"Negated", u"[^abc]", false, u"abd", 2, 3},
        MatchCase{"NegatedNeedsAUnit", u"a[^b]", false, u"a", -1, -1},
        MatchCase{"CloserAsMember", u"[]a]", false, u"x]", 1, 2},
        MatchCase{"NegatedCloser", u"[^]]", false, u"]]", -1, -1},
        MatchCase{"DashFirst", u"[-a]", false, u"x-", 1, 2},
        MatchCase{"DashLast", u"[a-]", false, u"x-", 1, 2},
        MatchCase{"BackslashInBrackets", u"[\\]", false, u"a\\", 1, 2},
        MatchCase{"RangeMember", u"x[0-9]", false, u"x5", 0, 2},
        // Repetition.
        MatchCase{"StarOfLastOfRun", u"ab*", false, u"a", 0, 1},
        MatchCase{"GroupStarOnEmpty", u"(ab)*", false, u"", 0, 0},
        MatchCase{"GroupStarTakesAll", u"(ab)*", false, u"abab", 0, 4},
        MatchCase{"PlusNeedsOne", u"a+", false, u"", -1, -1},
        MatchCase{"PlusIsGreedy", u"a+", false, u"baaa", 1, 4},
        MatchCase{"OptionalAbsent", u"ab?c", false, u"ac", 0, 2},
        MatchCase{"OptionalPresent", u"ab?c", false, u"abc", 0, 3},
        MatchCase{"GroupPlus", u"(ab)+", false, u"ababx", 0, 4},
        MatchCase{"StarGivesBack", u"a*a", false, u"aaa", 0, 3},
        MatchCase{"GreedyAny", u"a.*b", false, u"aXbYb", 0, 5},
        MatchCase{"DigitsAtEnd", u"[0-9]+$", false, u"ab123", 2, 5},
        MatchCase{"GroupOptional", u"x(ab)?y", false, u"xy", 0, 2},
        // Alternatives in order, with backtracking.
        MatchCase{"FirstAlternativeWins", u"a|ab", false, u"ab", 0, 1},
        MatchCase{"EarliestPositionWins", u"a|b|c", false, u"cba", 0, 1},
        MatchCase{"BacktrackIntoAlternative", u"(a|ab)c", false, u"abc", 0, 3},
        MatchCase{"AlternativeInLoop", u"^(a|b)*c$", false, u"abbac", 0, 5},
        // Word edges.
        MatchCase{"WordEndAloneOnEmpty", u"\\>", false, u"", 0, 0},
        MatchCase{"WordStartAloneOnEmpty", u"\\<", false, u"", -1, -1},
        MatchCase{"WordStartInsideWord", u"\\<ab", false, u"cab", -1, -1},
        MatchCase{"WordStartAfterBlank", u"\\<ab", false, u"c ab", 2, 4},
        MatchCase{"WordEndBeforeLetter", u"ab\\>", false, u"abc", -1, -1},
        MatchCase{"WordEndBeforeBlank", u"ab\\>", false, u"ab c", 0, 2},
        MatchCase{"UnderscoreIsWord", u"\\<x", false, u"_x", -1, -1},
        // Escapes.
        MatchCase{"EscapedDot", u"a\\.b", false, u"axb a.b", 4, 7},
        MatchCase{"EscapedParen", u"\\(x\\)", false, u"f(x)", 1, 4},
        MatchCase{"EscapedStar", u"a\\*", false, u"aa*", 1, 3},
        MatchCase{"EscapedBackslash", u"\\\\", false, u"a\\b", 1, 2},
        MatchCase{"EscapedBar", u"a\\|b", false, u"a|b", 0, 3},
        MatchCase{"LineFeedLiteral", u"a\nb", false, u"xa\nb", 1, 4}),
    [](const testing::TestParamInfo<MatchCase>& row) { return std::string(row.param.name); });

// The match skips "x" and covers 1..6. Group 1 keeps its last pass, 3..5. Group 2 holds "c" at
// 5..6, and the absent (e)? leaves group 3 null.
TEST(ERegExecutorTest, GroupsKeepTheirLastIteration) {
  const char16_t* subject = u"xababcd";
  ERegExpressionInternal expr(u"(ab)*(c|d)(e)?", false);
  ASSERT_TRUE(expr.Search(subject));
  EXPECT_EQ(expr.GroupStart(0) - subject, 1);
  EXPECT_EQ(expr.GroupEnd(0) - subject, 6);
  EXPECT_EQ(expr.GroupStart(1) - subject, 3);
  EXPECT_EQ(expr.GroupEnd(1) - subject, 5);
  EXPECT_EQ(expr.GroupStart(2) - subject, 5);
  EXPECT_EQ(expr.GroupEnd(2) - subject, 6);
  EXPECT_EQ(expr.GroupStart(3), nullptr);
  EXPECT_EQ(expr.LastGroupIndex(), 2);

  // A group visited on a path that failed stays unset.
  ERegExpressionInternal alternatives(u"(a)x|(a)y", false);
  ASSERT_TRUE(alternatives.Search(u"ay"));
  EXPECT_EQ(alternatives.GroupStart(1), nullptr);
  EXPECT_NE(alternatives.GroupStart(2), nullptr);
  EXPECT_EQ(alternatives.LastGroupIndex(), 0);

  // A failed search resets LastGroupIndex to -1.
  EXPECT_FALSE(alternatives.Search(u"az"));
  EXPECT_EQ(alternatives.LastGroupIndex(), -1);
}

// A null subject fails the search with kERegNullSubject rather than matching nothing.
TEST(ERegExecutorTest, MissingSubjectOrProgramIsAnError) {
  ERegExpressionInternal expr(u"a", false);
  EXPECT_FALSE(expr.Search(static_cast<const char16_t*>(nullptr)));
  EXPECT_EQ(expr.ErrorCode(), kERegNullSubject);
  EXPECT_EQ(String(expr.ErrorText()), u"nullptr argument to regexec");

  // A malformed pattern has no program, so it matches nothing, not even the empty subject.
  ERegExpressionInternal broken(u"a(", false);
  EXPECT_EQ(broken.ErrorCode(), kERegUnterminatedGroup);
  EXPECT_FALSE(broken.Search(u""));
  EXPECT_EQ(broken.ErrorCode(), kERegCorruptedExpression);
  EXPECT_EQ(String(broken.ErrorText()), u"corrupted ERegExpressionInternal");
}

// Case folding lets "ADM7" and "Root" match. The ^…$ anchors refuse "admin", "xroot" and "root1x".
TEST(ERegExecutorTest, CompiledOnceMatchesManyTimesUnchanged) {
  const ERegExpressionInternal filter(u"^(adm|root)[0-9]*$", true);
  ASSERT_TRUE(filter.IsCompiled());
  // The program is copied before the rounds and compared after them, so neither Matches nor the
  // executors may write to it.
  const std::vector<char16_t> before(filter.Program(), filter.Program() + filter.ProgramSize());
  const std::vector<std::pair<String, bool>> rows = {
      {u"admin", false}, {u"ADM7", true}, {u"Root", true}, {u"root12", true},
      {u"xroot", false}, {u"", false},    {u"adm", true},  {u"root1x", false}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& [text, expected] : rows) {
      EXPECT_EQ(filter.Matches(text), expected) << ToUtf8(text);
      // The executor gives the groups without touching the shared pattern.
      ERegExecutor executor(filter);
      EXPECT_EQ(executor.Search(text.c_str()), expected);
      if (expected) {
        // ^ and $ force the match to cover the whole text, so group 0 ends at the text's size.
        EXPECT_EQ(executor.GroupEnd(0) - text.c_str(), static_cast<std::ptrdiff_t>(text.size()));
      }
    }
  }
  EXPECT_EQ(std::vector<char16_t>(filter.Program(), filter.Program() + filter.ProgramSize()),
            before);
  // Only const searches ran, so no groups were recorded in the expression itself.
  EXPECT_EQ(filter.LastGroupIndex(), -1);
}

// Complex repeats recurse for every pass through the loop, so a long subject used to run the
// stack out. Such a search now fails once it would recurse deeper than the bound.
TEST(ERegExecutorTest, LongSubjectUnderLoopFailsInsteadOfOverflowing) {
  // Each pattern passes through its loop once per "ab", 524288 times. That exceeds the depth
  // bound, so the search stops with kERegTooDeep instead of matching.
  const String subject = Repeat(u"ab", 512 * 1024) + u"c";  // 1 MB of text
  for (const char16_t* pattern : {u"(ab)*c", u"^(a|b)*c$", u"(ab)+c"}) {
    ERegExpressionInternal expr(pattern, false);
    EXPECT_FALSE(expr.Search(subject)) << ToUtf8(pattern);
    EXPECT_EQ(expr.ErrorCode(), kERegTooDeep);
    EXPECT_EQ(String(expr.ErrorText()), u"match recursion too deep");
  }

  // Within the bound the same patterns match as before.
  const String shorter = Repeat(u"ab", 1000) + u"c";
  ERegExpressionInternal expr(u"(ab)*c", false);
  ASSERT_TRUE(expr.Search(shorter));
  EXPECT_EQ(expr.ErrorCode(), 0);
  EXPECT_EQ(expr.GroupStart(1) - shorter.c_str(), 1998);
  EXPECT_EQ(expr.GroupEnd(0) - shorter.c_str(), 2001);
}

// The subject is 1 + 16 × 65536 + 2 = 1048579 units. The test expects STAR and PLUS over single
// nodes to scan all of it with no depth error, unlike the group loops above.
TEST(ERegExecutorTest, LongSubjectUnderSimpleRepeatsMatches) {
  String subject = u"x";
  subject += Repeat(u"0123456789abcdef", 64 * 1024);
  subject += u"y!";
  for (const char16_t* pattern : {u"x.*y", u"^x[0-9a-f]*y", u"y!$", u"[^0-9a-fx]+", u"f+y"}) {
    ERegExpressionInternal expr(pattern, false);
    EXPECT_TRUE(expr.Search(subject)) << ToUtf8(pattern);
    EXPECT_EQ(expr.ErrorCode(), 0);
  }
  ERegExpressionInternal missing(u"z", false);
  EXPECT_FALSE(missing.Search(subject));
}

// No program is large enough to reach the bound by itself: the deepest recursion a pattern
// alone can ask for is one level per STAR of the largest program.
TEST(ERegExecutorTest, DeepestPatternsStayWithinTheBound) {
  // Each ".*" is STAR plus ANY, 6 units, so 5459 pairs make 1+3+5459×6+3 = 32761 units, within the
  // 32766-unit program shown to compile.
  ERegExpressionInternal stars(Repeat(u".*", 5459), false);
  ASSERT_TRUE(stars.IsCompiled());
  EXPECT_TRUE(stars.Search(u""));
  EXPECT_EQ(stars.ErrorCode(), 0);

  const String as = Repeat(u"a", 2339);
  // Each "a?" is BRANCH, EXACTLY "a" with its 0, BRANCH and NOTHING: 3+5+3+3 = 14 units. 2339 of
  // them make 1+3+2339×14+3 = 32753, and each takes its "a" greedily.
  ERegExpressionInternal optionals(Repeat(u"a?", 2339), false);
  ASSERT_TRUE(optionals.IsCompiled());
  ASSERT_TRUE(optionals.Search(as));
  EXPECT_EQ(optionals.GroupEnd(0) - as.c_str(), 2339);
}

TEST(ERegExecutorTest, StepLimitStopsRunawaySearchOnly) {
  const ERegExpressionInternal expr(u"(a+)+b", false);
  // "!" sits before "b", so no split of the 40 a's between the two loops can succeed, and each
  // split is tried.
  const String subject = Repeat(u"a", 40) + u"!b";  // exponential without a bound
  ERegExecutor limited(expr);
  limited.SetStepLimit(200000);
  EXPECT_FALSE(limited.Search(subject.c_str()));
  // The step limit ends the search with kERegStepLimit rather than letting it run on.
  EXPECT_EQ(limited.ErrorCode(), kERegStepLimit);

  // A search within the limit finds what an unlimited one does.
  ERegExecutor generous(expr);
  generous.SetStepLimit(200000);
  EXPECT_TRUE(generous.Search(u"aaaab"));
  EXPECT_EQ(generous.ErrorCode(), 0);
  // With the same limit a short subject still matches, and the outer group starts where the whole
  // match starts.
  EXPECT_EQ(generous.GroupStart(1) - generous.GroupStart(0), 0);
}

}  // namespace
}  // namespace zor
