/*
 * These tests check how ERegExpressionInternal compiles a pattern into a program of char16_t
 * units. They cover which malformed patterns it refuses and with what code and text, which edge
 * forms it accepts, the node sequence it emits, that its size equals what ERegValidator measures,
 * and the search hints it derives. Dump turns a program back into node names so layouts can be
 * compared as short strings. Each parameterised suite names its rows from the row's name field, so
 * a failure points to the case.
 */
#include <gtest/gtest.h>

#include <string>

#include "reporting/pattern/ERegCompiler.h"
#include "reporting/pattern/ERegExpressionInternal.h"
#include "reporting/pattern/ERegValidator.h"

namespace zor {
namespace {

// The program in layout order as text, e.g. "BRANCH PLUS EXACTLY:x END".
std::string Dump(const ERegExpressionInternal& expr) {
  // Indexed by opcode, so the order must match the opcode values from END up to kERegWordEnd.
  // Opcodes above kERegClose print as CLOSEn; the rest above kERegWordEnd print as OPENn.
  static const char* const kNames[] = {"END",    "BOL",    "EOL",   "ANY",     "ANYOF",
                                       "ANYBUT", "BRANCH", "BACK",  "EXACTLY", "NOTHING",
                                       "STAR",   "PLUS",   "WORDA", "WORDZ"};
  std::string out;
  const char16_t* program = expr.Program();
  // Index 0 holds kERegMagic, so the walk starts at 1 and stops at ProgramSize().
  for (int at = 1; at < expr.ProgramSize();) {
    const int op = ERegProgramAccessor::Opcode(program + at);
    if (!out.empty()) out += ' ';
    if (op <= kERegWordEnd) {
      out += kNames[op];
    } else if (op > kERegClose) {
      out += "CLOSE" + std::to_string(op - kERegClose);
    } else {
      out += "OPEN" + std::to_string(op - kERegOpen);
    }
    // Every node takes kERegNodeSize units before any operand. A string operand runs to a 0 unit,
    // which the extra ++at steps past. The char cast keeps only the low byte, which is enough for
    // the ASCII and line feed in the shape table.
    at += kERegNodeSize;
    if (ERegProgramAccessor::HasStringOperand(op)) {
      out += ':';
      for (; program[at] != 0; ++at) out += static_cast<char>(program[at]);
      ++at;
    }
  }
  return out;
}

String Repeat(StringView part, int times) {
  String out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

struct ErrorCase {
  const char* name;
  String pattern;
  int code;
  const char16_t* text;
};

class CompileErrorTest : public testing::TestWithParam<ErrorCase> {};

// A refused pattern must leave no program, and both the error code and its table text are checked.
TEST_P(CompileErrorTest, RefusesPatternWithItsError) {
  const ErrorCase& c = GetParam();
  ERegExpressionInternal expr(c.pattern, false);
  EXPECT_FALSE(expr.IsCompiled());
  EXPECT_EQ(expr.Program(), nullptr);
  EXPECT_EQ(expr.ErrorCode(), c.code);
  EXPECT_EQ(String(expr.ErrorText()), String(c.text));
}

// Rows include "[]": a leading ] is a member, so the bracket is never closed. LongLiteral needs
// 1+3+3+32762+1+3 = 32773 units, too many. DeepNesting reports too many groups rather than an
// unterminated one.
INSTANTIATE_TEST_SUITE_P(
    Patterns, CompileErrorTest,
    testing::Values(
        ErrorCase{"RepeatOfRepeat", u"a**", 17, u"nested *?+"},
        ErrorCase{"OptionalAfterStar", u"a*?", 17, u"nested *?+"},
        ErrorCase{"StarAfterPlus", u"(ab)+*", 17, u"nested *?+"},
        ErrorCase{"StarAtStart", u"*a", 21, u"?+* follows nothing"},
        ErrorCase{"PlusAfterBar", u"a|+b", 21, u"?+* follows nothing"},
        ErrorCase{"OptionalInGroup", u"(?a)", 21, u"?+* follows nothing"},
        ErrorCase{"OpenGroup", u"a(", 13, u"unterminated ()"},
        ErrorCase{"OpenNestedGroup", u"((a)", 13, u"unterminated ()"},
        ErrorCase{"CloseWithoutOpen", u"a)", 14, u"unmatched ()"},
        ErrorCase{"CloseTwice", u"(a))", 14, u"unmatched ()"},
        ErrorCase{"ReversedRange", u"[b-a]", 18, u"invalid [] range"},
        ErrorCase{"ReversedRangeAfterRange", u"[a-z-9]", 18, u"invalid [] range"},
        ErrorCase{"OpenBracket", u"[ab", 19, u"unmatched []"},
        ErrorCase{"BracketOfCloser", u"[]", 19, u"unmatched []"},
        ErrorCase{"NegatedOpenBracket", u"[^", 19, u"unmatched []"},
        ErrorCase{"TrailingBackslash", u"a\\", 22, u"trailing \\"},
        ErrorCase{"LoneBackslash", u"\\", 22, u"trailing \\"},
        ErrorCase{"StarOfStart", u"^*", 16, u"*+ operand could be empty"},
        ErrorCase{"PlusOfWordStart", u"\\<+", 16, u"*+ operand could be empty"},
        ErrorCase{"StarOfEmptyAlternative", u"(a|)*", 16, u"*+ operand could be empty"},
        ErrorCase{"PlusOfOptional", u"(a?)+", 16, u"*+ operand could be empty"},
        ErrorCase{"TenGroups", Repeat(u"(", 10) + u"a" + Repeat(u")", 10), 12, u"too many ()"},
        ErrorCase{"TenGroupsInARow", Repeat(u"(a)", 10), 12, u"too many ()"},
        ErrorCase{"DeepNesting", Repeat(u"(", 100000), 12, u"too many ()"},
        ErrorCase{"WideRange", u"[\x01-\x7fff]", 11, u"ERegExpressionInternal too big"},
        ErrorCase{"LongLiteral", Repeat(u"a", 32762), 11, u"ERegExpressionInternal too big"},
        ErrorCase{"ManyWideRanges", Repeat(u"[\x01-\xffff]", 20000), 11,
                  u"ERegExpressionInternal too big"},
        // The whole pattern is parsed before the size is judged.
        ErrorCase{"TooBigThenOpen", Repeat(u"[\x01-\xffff]", 4) + u"(", 13, u"unterminated ()"}),
    [](const testing::TestParamInfo<ErrorCase>& row) { return std::string(row.param.name); });

// A null pattern is refused with kERegNullPattern and leaves no compiled program.
TEST(ERegCompilerTest, MissingPatternIsError10) {
  ERegExpressionInternal expr(static_cast<const char16_t*>(nullptr), true);
  EXPECT_FALSE(expr.IsCompiled());
  EXPECT_EQ(expr.ErrorCode(), kERegNullPattern);
  EXPECT_EQ(String(expr.ErrorText()), u"nullptr argument to regcomp");
}

// Codes outside the table, including 0, negatives and large values, all map to "Unknown error"; 24
// is the highest code given its own text here.
TEST(ERegCompilerTest, ErrorTableEndsInUnknownError) {
  EXPECT_EQ(String(ERegErrorHandler::TextOf(24)), u"nullptr ERegExpressionInternal");
  EXPECT_EQ(String(ERegErrorHandler::TextOf(23)), u"internal error: strcspn 0");
  EXPECT_EQ(String(ERegErrorHandler::TextOf(0)), u"Unknown error");
  EXPECT_EQ(String(ERegErrorHandler::TextOf(-5)), u"Unknown error");
  EXPECT_EQ(String(ERegErrorHandler::TextOf(1000)), u"Unknown error");
}

// These include nine groups nested and nine in a row, which compile while ten are refused above.
// They also include an empty group, empty alternatives, a leading ] or a dash taken as a bracket
// member, and an escaped star that is then repeated.
TEST(ERegCompilerTest, AcceptsEdgeForms) {
  for (const char16_t* pattern : {u"", u"(((((((((a)))))))))", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)",
                                  u"^?", u"[]a]", u"[^]a]", u"[-a]", u"[a-]", u"[a-a]", u"\\**",
                                  u"a|", u"|", u"()", u"(|a)?", u"a\\|b", u"[\\]", u"\\<\\>"}) {
    ERegExpressionInternal expr(pattern, false);
    EXPECT_TRUE(expr.IsCompiled()) << ToUtf8(pattern) << ": " << ToUtf8(expr.ErrorText());
    EXPECT_EQ(expr.ErrorCode(), 0);
  }
  // Exactly one unit below the limit still compiles: 1 + BRANCH 3 + EXACTLY 3 + text + 0 + END 3.
  ERegExpressionInternal largest(Repeat(u"a", 32766 - 11), false);
  EXPECT_TRUE(largest.IsCompiled());
  EXPECT_EQ(largest.ProgramSize(), 32766);
}

struct ShapeCase {
  const char* name;
  const char16_t* pattern;
  const char* program;
};

class ProgramShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ProgramShapeTest, EmitsNodes) {
  ERegExpressionInternal expr(GetParam().pattern, false);
  ASSERT_TRUE(expr.IsCompiled());
  // Every compiled program begins with kERegMagic before its first node.
  EXPECT_EQ(expr.Program()[0], kERegMagic);
  EXPECT_EQ(Dump(expr), GetParam().program);
}

// A repeat of a single node puts STAR or PLUS before its operand. A repeated group is built from
// BRANCH and BACK nodes. A repeat splits a literal run so it applies only to the last unit:
// "abc*d" gives "ab", STAR "c", then "d".
INSTANTIATE_TEST_SUITE_P(
    Patterns, ProgramShapeTest,
    testing::Values(
        ShapeCase{"Empty", u"", "BRANCH NOTHING END"},
        ShapeCase{"SimplePlus", u"x+", "BRANCH PLUS EXACTLY:x END"},
        ShapeCase{"ComplexPlus", u"(xy)+",
                  "BRANCH OPEN1 BRANCH EXACTLY:xy CLOSE1 BRANCH BACK BRANCH NOTHING END"},
        ShapeCase{"ComplexStar", u"(xy)*",
                  "BRANCH BRANCH OPEN1 BRANCH EXACTLY:xy CLOSE1 BACK BRANCH NOTHING END"},
        ShapeCase{"Optional", u"x?", "BRANCH BRANCH EXACTLY:x BRANCH NOTHING END"},
        ShapeCase{"RepeatTakesLastOfRun", u"abc*d",
                  "BRANCH EXACTLY:ab STAR EXACTLY:c EXACTLY:d END"},
        ShapeCase{"EscapedRepeatGivenBack", u"ab\\**", "BRANCH EXACTLY:ab STAR EXACTLY:* END"},
        ShapeCase{"EscapesInRun", u"a\\.\\(b", "BRANCH EXACTLY:a.(b END"},
        ShapeCase{"RunEndsAtSpecials", u"a.b$", "BRANCH EXACTLY:a ANY EXACTLY:b EOL END"},
        ShapeCase{"RunEndsAtWordEdge", u"ab\\>", "BRANCH EXACTLY:ab WORDZ END"},
        ShapeCase{"LineFeedEndsRun", u"a\nb", "BRANCH EXACTLY:a EXACTLY:\nb END"},
        ShapeCase{"Range", u"[a-d]", "BRANCH ANYOF:abcd END"},
        ShapeCase{"NegatedWithCloser", u"[^]-]", "BRANCH ANYBUT:]- END"},
        ShapeCase{"Alternatives", u"a|b", "BRANCH EXACTLY:a BRANCH EXACTLY:b END"},
        ShapeCase{"Anchors", u"^a$", "BRANCH BOL EXACTLY:a EOL END"}),
    [](const testing::TestParamInfo<ShapeCase>& row) { return std::string(row.param.name); });

TEST(ERegCompilerTest, ProgramIsSizedExactly) {
  // Magic, BRANCH, PLUS, EXACTLY "x" and its 0, END.
  ERegExpressionInternal expr(u"x+", false);
  // 1 + 3 + 3 + 3 + 2 + 3 = 15 units; the 2 is the operand "x" plus its terminating 0.
  EXPECT_EQ(expr.ProgramSize(), 1 + 3 + 3 + 3 + 2 + 3);
  ERegValidator validator;
  int flags = 0;
  // The validator parses without emitting, yet its Size() must equal the program the compiler
  // builds for the same pattern.
  ASSERT_TRUE(validator.Parse(u"(a|bc)*[x-z]?\\<d+$", &flags));
  ERegExpressionInternal compiled(u"(a|bc)*[x-z]?\\<d+$", false);
  EXPECT_EQ(compiled.ProgramSize(), validator.Size());
}

struct HintCase {
  const char* name;
  const char16_t* pattern;
  char16_t start;
  bool anchored;
  const char16_t* must;  // nullptr: none
};

class SearchHintTest : public testing::TestWithParam<HintCase> {};

// A StartCharacter of 0 means no start hint, and a null MustText means no required literal.
TEST_P(SearchHintTest, FindsHints) {
  const HintCase& c = GetParam();
  ERegExpressionInternal expr(c.pattern, false);
  ASSERT_TRUE(expr.IsCompiled());
  EXPECT_EQ(expr.StartCharacter(), c.start);
  EXPECT_EQ(expr.IsAnchored(), c.anchored);
  if (c.must == nullptr) {
    EXPECT_EQ(expr.MustText(), nullptr);
  } else {
    ASSERT_NE(expr.MustText(), nullptr);
    EXPECT_EQ(String(expr.MustText(), static_cast<std::size_t>(expr.MustLength())), String(c.must));
  }
}

// The rows expect a start unit only from a single plain literal, and no hints from alternatives. A
// required literal is taken from the main chain, and the later one wins a tie: in "x*ab.cd" both
// literals are 2 units long and "cd" is chosen.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SearchHintTest,
    testing::Values(HintCase{"Literal", u"abc", u'a', false, nullptr},
                    HintCase{"Anchored", u"^ab", 0, true, nullptr},
                    HintCase{"Alternatives", u"ab|cd", 0, false, nullptr},
                    HintCase{"LeadingStar", u"x*abc.de", 0, false, u"abc"},
                    HintCase{"LaterOfEqualLength", u"x*ab.cd", 0, false, u"cd"},
                    // Text inside a group hangs off the group's own branch, off the main chain.
                    HintCase{"NotInsideGroup", u"x*a(bcd)", 0, false, u"a"},
                    HintCase{"LoopBodyIsNotRequired", u"(abc)*d", 0, false, u"d"},
                    HintCase{"OptionalIsNotRequired", u"x*(abc)?d", 0, false, u"d"},
                    HintCase{"AfterPlusOfGroup", u"(abc)+de", 0, false, u"de"}),
    [](const testing::TestParamInfo<HintCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zor
