/*
 * Tests for the registry export text that RegistryHiveFile writes and reads. Values are set
 * through CreateKey and SetValue, turned into text by Serialize, and read into a fresh hive by the
 * static Parse, which reports the failing line and a reason through HiveParseError. The round-trip
 * rows check that serializing a parsed hive reproduces the same text. The damaged rows check that
 * Parse names the right line and empties its target. The last tests check that names the file
 * cannot hold are refused and that SameName ignores case.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/RegistryHiveFile.h"

namespace zor::platform {
namespace {

constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";

RegValue Text(std::u16string text) {
  RegValue v;
  v.type = RegType::String;
  v.text = std::move(text);
  return v;
}

RegValue Dword(std::uint32_t d) {
  RegValue v;
  v.type = RegType::Dword;
  v.dword = d;
  return v;
}

// The key is created with a trailing backslash and then written without one, so both spellings
// must name the same key. The expected text shows the format's rules. Names and texts sit in
// quotes, with backslash and quote escaped by a backslash. The default value is written as a bare
// @. A DWORD is eight lower-case hex digits, so 30 becomes 0000001e. Each section ends with a
// blank line.
TEST(RegistryHiveFileTest, WritesTheExportFormat) {
  RegistryHiveFile hive;
  ASSERT_EQ(hive.CreateKey(u"Software\\TALVO\\ZorTools\\ZorMonitor\\"), kRegOk);
  const auto key = u"Software\\TALVO\\ZorTools\\ZorMonitor";
  ASSERT_EQ(hive.SetValue(key, u"Server", Text(u"alpha")), kRegOk);
  ASSERT_EQ(hive.SetValue(key, u"Path", Text(u"C:\\logs\\\"q\"")), kRegOk);
  ASSERT_EQ(hive.SetValue(key, u"", Text(u"default")), kRegOk);
  ASSERT_EQ(hive.SetValue(key, u"RefreshTime", Dword(30)), kRegOk);
  // A text holding a line break is written as hex(1) instead of in quotes: the UTF-16LE units A
  // (41,00), line feed (0a,00) and B (42,00), then a terminating zero unit 00,00.
  ASSERT_EQ(hive.SetValue(key, u"Lines", Text(u"A\nB")), kRegOk);
  EXPECT_EQ(hive.Serialize(), std::string(kHead) +
                                  "[Software\\TALVO\\ZorTools\\ZorMonitor]\n"
                                  "\"Server\"=\"alpha\"\n"
                                  "\"Path\"=\"C:\\\\logs\\\\\\\"q\\\"\"\n"
                                  "@=\"default\"\n"
                                  "\"RefreshTime\"=dword:0000001e\n"
                                  "\"Lines\"=hex(1):41,00,0a,00,42,00,00,00\n"
                                  "\n");
}

// One round-trip case. The label becomes the test name through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so it must be unique and use only characters gtest accepts in names.
struct RoundTripRow {
  const char* label;
  std::u16string name;
  RegValue value;
};

class HiveRoundTripTest : public testing::TestWithParam<RoundTripRow> {};

TEST_P(HiveRoundTripTest, ParsesBackExactly) {
  const RoundTripRow& row = GetParam();
  RegistryHiveFile hive;
  // The key name holds a non-ASCII letter, a quote, a space and closing brackets, so its section
  // header line has to carry a ] inside the name and still be read back as one key.
  const std::u16string key = u"Software\\K\u00e4y \"]\\Sub]";
  ASSERT_EQ(hive.CreateKey(key), kRegOk);
  // The values before and after the row put it at enumeration index 1, and the final Serialize
  // comparison shows that its line left both neighbours intact.
  ASSERT_EQ(hive.SetValue(key, u"before", Dword(1)), kRegOk);
  ASSERT_EQ(hive.SetValue(key, row.name, row.value), kRegOk);
  ASSERT_EQ(hive.SetValue(key, u"after", Text(u"x")), kRegOk);
  const std::string text = hive.Serialize();

  RegistryHiveFile back;
  HiveParseError error;
  // On failure the message gives the line and reason from Parse, followed by the whole serialized
  // text.
  ASSERT_EQ(RegistryHiveFile::Parse(text, back, &error), kRegOk)
      << "line " << error.line << ": " << error.reason << "\n"
      << text;
  RegValue got;
  ASSERT_EQ(back.QueryValue(key, row.name, got), kRegOk);
  EXPECT_EQ(got.type, row.value.type);
  if (row.value.type == RegType::String) {
    EXPECT_EQ(got.text, row.value.text);
  } else {
    EXPECT_EQ(got.dword, row.value.dword);
  }
  std::u16string name;
  // Index 1 must hold the row's name exactly, so parsing keeps values in file order and keeps each
  // name's case.
  ASSERT_EQ(back.EnumValue(key, 1, name), kRegOk);
  EXPECT_EQ(name, row.name);
  // Serializing the parsed hive must give back the same bytes, so writing and parsing agree on a
  // single form for every value.
  EXPECT_EQ(back.Serialize(), text);
}

// The rows cover escaping, empty and default names, a name that looks like the default mark,
// brackets and equals signs, tabs and line breaks, embedded zero units, an unpaired surrogate, a
// 5000-unit text, and the DWORD bounds 0 and 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Values, HiveRoundTripTest,
    testing::Values(RoundTripRow{"Plain", u"Server", Text(u"alpha")},
                    RoundTripRow{"Empty", u"Empty", Text(u"")},
                    RoundTripRow{"DefaultValue", u"", Text(u"file.tlb")},
                    RoundTripRow{"QuotesAndBackslashes", u"a\"b\\c\\", Text(u"\\\\srv\\\"x\"\\")},
                    RoundTripRow{"TrailingBackslash", u"dir", Text(u"C:\\logs\\")},
                    RoundTripRow{"NonAscii", u"Gr\u00fc\u00dfe \u65e5\u672c",
                                 Text(u"\u00e9t\u00e9 \U0001F600 \u20ac")},
                    RoundTripRow{"NameLikeDefault", u"@", Text(u"=@=")},
                    RoundTripRow{"BracketsAndEquals", u"[x]=y", Text(u"[Software]")},
                    RoundTripRow{"Tab", u"tab\there", Text(u"a\tb")},
                    RoundTripRow{"LineBreaks", u"multi", Text(u"one\r\ntwo\nthree\r")},
                    RoundTripRow{"EmbeddedZero", u"zero", Text(std::u16string(u"a\0b\0", 4))},
                    RoundTripRow{"LoneSurrogate", u"odd", Text(u"x\xD800y")},
                    RoundTripRow{"Long", u"long", Text(std::u16string(5000, u'\u00fc'))},
                    RoundTripRow{"DwordZero", u"d0", Dword(0)},
                    RoundTripRow{"DwordThirty", u"RefreshTime", Dword(30)},
                    RoundTripRow{"DwordMax", u"dmax", Dword(0xFFFFFFFFu)}),
    [](const testing::TestParamInfo<RoundTripRow>& row) { return row.param.label; });

// The last line has no line end. The two hex(1) values show that an empty byte list gives an empty
// text and that a missing terminating zero unit is accepted.
TEST(RegistryHiveFileTest, ReadsWhatOthersWrite) {
  // CR LF line ends, a UTF-8 byte-order mark, comments, upper-case hex, blank lines with spaces.
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; written by hand\r\n"
      "[Software\\TALVO\\ZOR]\r\n"
      "\"ReportPath\"=\"/var/log/zor\"\r\n"
      "\"Count\"=dword:0000FFFF\r\n"
      "  \t\r\n"
      "[Software\\TALVO\\ZOR\\InstallData]\r\n"
      "\"Empty\"=hex(1):\r\n"
      "\"NoZero\"=hex(1):41,00";
  RegistryHiveFile hive;
  HiveParseError error;
  ASSERT_EQ(RegistryHiveFile::Parse(text, hive, &error), kRegOk) << error.line << error.reason;
  RegValue v;
  // The lookup spells both the key and the value name in lower case, so both are matched without
  // regard to case.
  ASSERT_EQ(hive.QueryValue(u"software\\talvo\\zor", u"reportpath", v), kRegOk);
  EXPECT_EQ(v.text, u"/var/log/zor");
  ASSERT_EQ(hive.QueryValue(u"Software\\TALVO\\ZOR", u"Count", v), kRegOk);
  EXPECT_EQ(v.dword, 0xFFFFu);
  ASSERT_EQ(hive.QueryValue(u"Software\\TALVO\\ZOR\\InstallData", u"Empty", v), kRegOk);
  EXPECT_EQ(v.text, u"");
  ASSERT_EQ(hive.QueryValue(u"Software\\TALVO\\ZOR\\InstallData", u"NoZero", v), kRegOk);
  EXPECT_EQ(v.text, u"A");

  RegistryHiveFile empty;
  EXPECT_EQ(RegistryHiveFile::Parse("", empty), kRegOk);
  EXPECT_TRUE(empty.Empty());
}

// Damaged input and the 1-based line that Parse must report for it.
struct DamagedRow {
  const char* label;
  std::string text;
  std::size_t line;
};

class DamagedHiveTest : public testing::TestWithParam<DamagedRow> {};

TEST_P(DamagedHiveTest, ReportsTheLine) {
  const DamagedRow& row = GetParam();
  RegistryHiveFile hive;
  // A key made before the parse must be gone afterwards, so a failed Parse leaves its target empty
  // rather than holding the earlier content.
  ASSERT_EQ(hive.CreateKey(u"stale"), kRegOk);
  HiveParseError error;
  EXPECT_EQ(RegistryHiveFile::Parse(row.text, hive, &error), kRegBadDb);
  EXPECT_EQ(error.line, row.line) << error.reason;
  EXPECT_FALSE(error.reason.empty());
  EXPECT_TRUE(hive.Empty());
}

const std::string kOk = std::string(kHead) + "[Key]\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedHiveTest,
    testing::Values(DamagedRow{"OtherHeader", "REGEDIT4\n\n[Key]\n", 1},
                    DamagedRow{"OnlyMark", "\xEF\xBB\xBF", 1},
                    DamagedRow{"ValueOutsideSection", std::string(kHead) + "\"a\"=\"b\"\n", 3},
                    DamagedRow{"SectionNotClosed", kOk + "[Other\n", 4},
                    DamagedRow{"EmptySection", kOk + "[]\n", 4},
                    DamagedRow{"EmptyKeyName", kOk + "[a\\\\b]\n", 4},
                    DamagedRow{"TrailingBackslashInSection", kOk + "[a\\]\n", 4},
                    DamagedRow{"KeyTwice", kOk + "\"a\"=\"b\"\n[KEY]\n", 5},
                    DamagedRow{"ValueTwice", kOk + "\"Name\"=\"b\"\n\"NAME\"=dword:00000001\n", 5},
                    DamagedRow{"UnknownEscape", kOk + "\"a\"=\"C:\\dir\"\n", 4},
                    DamagedRow{"BackslashAtEnd", kOk + "\"a\"=\"x\\\n", 4},
                    DamagedRow{"QuoteNotClosed", kOk + "\"a\"=\"open", 4},
                    DamagedRow{"NameNotClosed", kOk + "\"a=\"b\"\n", 4},
                    DamagedRow{"EmptyName", kOk + "\"\"=\"b\"\n", 4},
                    DamagedRow{"NoEquals", kOk + "\"a\" \"b\"\n", 4},
                    DamagedRow{"TextAfterQuote", kOk + "\"a\"=\"b\" ;c\n", 4},
                    DamagedRow{"ShortDword", kOk + "\"a\"=dword:1e\n", 4},
                    DamagedRow{"LongDword", kOk + "\"a\"=dword:000000001\n", 4},
                    DamagedRow{"NonHexDword", kOk + "\"a\"=dword:0000001g\n", 4},
                    DamagedRow{"BinaryValue", kOk + "\"a\"=hex:01,02\n", 4},
                    DamagedRow{"DeleteMark", kOk + "\"a\"=-\n", 4},
                    DamagedRow{"OddHexText", kOk + "\"a\"=hex(1):41,00,42\n", 4},
                    DamagedRow{"HexTextTrailingComma", kOk + "\"a\"=hex(1):41,00,\n", 4},
                    DamagedRow{"HexTextContinued", kOk + "\"a\"=hex(1):41,00,\\\n  00,00\n", 4},
                    DamagedRow{"LeadingSpace", kOk + " \"a\"=\"b\"\n", 4},
                    DamagedRow{"StrayText", kOk + "junk\n", 4},
                    DamagedRow{"BadUtf8", kOk + "\"a\"=\"\xC3\x28\"\n", 4},
                    DamagedRow{"OverlongUtf8", kOk + "\"a\"=\"\xC0\xAF\"\n", 4},
                    DamagedRow{"EncodedSurrogate", kOk + "\"a\"=\"\xED\xA0\x80\"\n", 4},
                    DamagedRow{"TruncatedUtf8AtEnd", kOk + "\"a\"=\"\xE6\x97", 4},
                    DamagedRow{"ZeroByte", kOk + std::string("\"a\"=\"x\0y\"\n", 10), 4},
                    DamagedRow{"BareCarriageReturn", kOk + "\"a\"=\"x\ry\"\n", 4}),
    [](const testing::TestParamInfo<DamagedRow>& row) { return row.param.label; });

// Each refused call returns kRegInvalidParameter and leaves nothing behind, as the final text
// holds only key a. The refused calls are a key and a value name containing a line break, a value
// name with an unpaired low surrogate, and a value set on the empty key path.
TEST(RegistryHiveFileTest, RefusesNamesItCannotStore) {
  RegistryHiveFile hive;
  EXPECT_EQ(hive.CreateKey(u"a\\line\nbreak"), kRegInvalidParameter);
  ASSERT_EQ(hive.CreateKey(u"a"), kRegOk);
  EXPECT_EQ(hive.SetValue(u"a", u"two\nlines", Text(u"x")), kRegInvalidParameter);
  EXPECT_EQ(hive.SetValue(u"a", u"odd\xDC00", Text(u"x")), kRegInvalidParameter);
  EXPECT_EQ(hive.SetValue(u"", u"root", Text(u"x")), kRegInvalidParameter);
  EXPECT_EQ(hive.Serialize(), std::string(kHead) + "[a]\n\n");
}

// SameName folds case beyond ASCII, for a Latin letter with umlaut and for Greek capitals alike,
// and a name never matches a longer one that starts with it.
TEST(RegistryHiveFileTest, CaseFoldingIsTheSameInEveryLocale) {
  EXPECT_TRUE(RegistryHiveFile::SameName(u"\u00c4rger", u"\u00e4RGER"));
  EXPECT_TRUE(RegistryHiveFile::SameName(u"\u0394\u03b5\u03bb\u03c4\u03b1",
                                         u"\u03b4\u0395\u039b\u03a4\u0391"));
  EXPECT_FALSE(RegistryHiveFile::SameName(u"Server", u"Server1"));
  EXPECT_FALSE(RegistryHiveFile::SameName(u"a", u"b"));
}

}  // namespace
}  // namespace zor::platform
