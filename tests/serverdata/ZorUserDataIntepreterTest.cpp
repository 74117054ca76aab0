// Connection records: the ";"-separated text of a field mask, and how computer names are shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "foundation/HexText.h"
#include "serverdata/ShownComputerName.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace zor {

// Prints the record's fields readably so gtest failure messages show them. A date that is not
// valid prints as -1.
void PrintTo(const _zoruserdata& r, std::ostream* os) {
  *os << "{computer=" << ToUtf8(r.computer) << " user=" << ToUtf8(r.user)
      << " program=" << ToUtf8(r.program) << " text008=" << ToUtf8(r.text008)
      << " clientVersion=" << r.clientVersion << " programVersion=" << ToUtf8(r.programVersion)
      << " loginTime=" << (r.loginTime.IsValid() ? r.loginTime.Value() : -1)
      << " hostIdText=" << ToUtf8(r.hostIdText)
      << " borrowedUntil=" << (r.borrowedUntil.IsValid() ? r.borrowedUntil.Value() : -1)
      << " clientMark=" << r.clientMark << " flag400=" << r.flag400
      << " domain=" << ToUtf8(r.domain) << '}';
}

namespace {

using Interpreter = CZorUserDataIntepreter;

// Builds an expected record by starting from a default _zoruserdata and letting the lambda set
// only the fields the case expects. Every other field keeps its default, so a comparison also
// checks that Parse left those fields alone.
_zoruserdata Record(void (*fill)(_zoruserdata&)) {
  _zoruserdata r;
  fill(r);
  return r;
}

// One parse case. The text is split on ";" and read against the bits of mask. hexText tells the
// reader that the name fields arrive as hex-coded UTF-16.
struct ParseCase {
  const char* name;
  std::string text;
  std::uint32_t mask;
  bool hexText;
  _zoruserdata expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class UserDataParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(UserDataParseTest, FillsTheFieldsOfTheMaskInBitOrder) {
  const ParseCase& c = GetParam();
  Interpreter reader(c.text, c.mask, c.hexText);
  _zoruserdata record;
  record.connectionId = 77;
  record.kind = 2;
  // The second argument false keeps the times as written, with no conversion to local time. Parse
  // returns 0 for every case here, even for empty or cut texts.
  EXPECT_EQ(reader.Parse(record, false), 0);
  EXPECT_EQ(record, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ZorUserDataIntepreter, UserDataParseTest,
    testing::Values(
        ParseCase{"ClientOfTheUserPage", "PC1;user1;App1;x;02060A5F;2.6;1.2.2023.8.0.0;;;",
                  Interpreter::kClientFields, false, Record([](_zoruserdata& r) {
                    r.computer = u"PC1";
                    r.user = u"user1";
                    r.program = u"App1";
                    r.text008 = u"x";
                    r.clientVersion = 0x02060A5F;  // 2.6, build 2655
                    r.programVersion = u"2.6";
                    // A date is day.month.year.hour.minute.second, so "1.2.2023.8.0.0" is 1
                    // February 2023, 08:00. The three empty tokens at the end set no field.
                    r.loginTime = DateTimeValue::FromParts(2023, 2, 1, 8);
                  })},
        ParseCase{"EmptyTokensTakeNoField", ";;PC1;;user1", Interpreter::kMonitorRemovalFields,
                  false, Record([](_zoruserdata& r) {
                    // The empty tokens are skipped rather than consumed. PC1 therefore fills the
                    // first mask bit's field and user1 the second.
                    r.computer = u"PC1";
                    r.user = u"user1";
                  })},
        ParseCase{"EveryFieldOfTheFullMask",
                  "PC1:!7 ;u 1 ;App1  ;t8 ;0x02060A5F99;2.6 ;1.2.2023.8.0.0;HID-9 ;"
                  "5.3.2023.0.0.0;  -3 ;1 ;EU ;ignored",
                  0xFFF, false, Record([](_zoruserdata& r) {
                    // Only computer and user keep their blanks. Program, text008, version, host id
                    // and domain lose theirs. The token after the twelve bits of 0xFFF is dropped.
                    r.computer = u"PC1:!7 ";  // the names keep their blanks
                    r.user = u"u 1 ";
                    r.program = u"App1";
                    r.text008 = u"t8";
                    r.clientVersion = 0x02060A5F;  // the first 10 characters
                    r.programVersion = u"2.6";
                    r.loginTime = DateTimeValue::FromParts(2023, 2, 1, 8);
                    r.hostIdText = u"HID-9";
                    r.borrowedUntil = DateTimeValue::FromParts(2023, 3, 5);
                    // Leading blanks and a sign are accepted in the number: "  -3 " reads as -3.
                    // The "1 " that follows sets flag400.
                    r.clientMark = -3;
                    r.flag400 = true;
                    r.domain = u"EU";
                  })},
        ParseCase{"HexTextDecodesTheNames",
                  EncodeHexUtf16(u"PC\u00e91 ") + ";" + EncodeHexUtf16(u"Z\u00fcrich") + ";" +
                      EncodeHexUtf16(u"App ") + ";7.1 ;" + EncodeHexUtf16(u"EU"),
                  0x001 | 0x002 | 0x004 | 0x020 | 0x800, true, Record([](_zoruserdata& r) {
                    // Bit 0x020 (programVersion) is not hex-coded even with hexText set. "7.1 " is
                    // read as plain text and trimmed, while the decoded names keep their blanks.
                    r.computer = u"PC\u00e91 ";
                    r.user = u"Z\u00fcrich";
                    r.program = u"App ";  // decoded as it stands
                    r.programVersion = u"7.1";
                    r.domain = u"EU";
                  })},
        ParseCase{"EightBitNamesAreInTheCodePage", "M\xFCller PC;J\xFCrg", 0x003, false,
                  Record([](_zoruserdata& r) {
                    // Each byte 0xFC is read through the code page and comes out as U+00FC.
                    r.computer = u"M\u00fcller PC";
                    r.user = u"J\u00fcrg";
                  })},
        ParseCase{"DatesThatAreNoCalendarMomentStayInvalid", "31.4.2024.0.0.0;0", 0x040 | 0x100,
                  false, Record([](_zoruserdata&) {})},
        ParseCase{"OnlyOneMeansTheFlag", "2", 0x400, false, Record([](_zoruserdata&) {})},
        ParseCase{"TheTextEndsAtItsNul", std::string("PC1\0;user1", 10), 0x003, false,
                  Record([](_zoruserdata& r) { r.computer = u"PC1"; })},
        ParseCase{"BitsWithoutAFieldTakeATokenEach", "a;b;c", 0x1000 | 0x002 | 0x4000, false,
                  Record([](_zoruserdata& r) { r.user = u"a"; })},
        ParseCase{"EmptyText", "", Interpreter::kClientFields, false,
                  Record([](_zoruserdata&) {})}));

// Mask 3 selects computer and user. A second Parse on the same reader finds no text left and
// leaves the record equal to a default one. The values of the first parse are cleared, not kept.
TEST(ZorUserDataIntepreterTest, TheTextIsUsedUpByOneParse) {
  Interpreter reader("PC1;user1", 3, false);
  _zoruserdata record;
  reader.Parse(record, false);
  EXPECT_EQ(record.user, u"user1");
  reader.Parse(record, false);
  EXPECT_EQ(record, _zoruserdata());
}

TEST(ZorUserDataIntepreterTest, DatesConvertToLocalTimeOnRequest) {
  // The current TZ is saved so that the end of the test can restore it. Other tests in the same
  // process then see the zone they started with.
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();

  _zoruserdata record;
  // Mask 0x140 is loginTime (0x040) followed by borrowedUntil (0x100). The zone is UTC+1 in
  // February and UTC+2 from the last Sunday of March, so 08:00 becomes 09:00 on 1 February and
  // 10:00 on 1 July.
  Interpreter(std::string_view("1.2.2023.8.0.0;1.7.2023.8.0.0"), 0x140, false).Parse(record, true);
  EXPECT_EQ(record.loginTime, DateTimeValue::FromParts(2023, 2, 1, 9));
  EXPECT_EQ(record.borrowedUntil, DateTimeValue::FromParts(2023, 7, 1, 10));

  // TZ is restored, or removed if it was unset, and tzset is run again so the C runtime drops the
  // test zone.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// The name is cut before its first ":!" unless fullLoginName is 1. Any other value, -1 included,
// cuts. ":7!" is not the mark, and a name that starts with the mark shows as empty.
TEST(ShownComputerNameTest, CutsBeforeTheMarkUnlessTheSwitchKeepsNamesWhole) {
  const struct {
    const char16_t* name;
    std::int32_t fullLoginName;
    const char16_t* shown;
  } cases[] = {
      {u"PC1:!7", 0, u"PC1"}, {u"PC1:!7", -1, u"PC1"}, {u"PC1:!7", 1, u"PC1:!7"},
      {u"A:!b:!c", 0, u"A"},  {u":!only", 0, u""},     {u"PC1:7!", 0, u"PC1:7!"},
      {u"PC1", 0, u"PC1"},    {u"", 0, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownComputerName(c.name, c.fullLoginName), c.shown)
        << ToUtf8(c.name) << " with " << c.fullLoginName;
  }
}

// Returns 1, the switch value that keeps names whole. The next test installs it as the global
// source.
std::int32_t KeepWhole() {
  return 1;
}

// The installed source is process-wide state. The test puts nullptr back at the end so later tests
// see the default, which cuts at the mark.
TEST(ShownComputerNameTest, ReadsTheSwitchFromTheInstalledSource) {
  EXPECT_EQ(ShownComputerName(u"PC1:!7"), u"PC1");
  SetFullLoginNameSource(&KeepWhole);
  EXPECT_EQ(ShownComputerName(u"PC1:!7"), u"PC1:!7");
  SetFullLoginNameSource(nullptr);
  EXPECT_EQ(ShownComputerName(u"PC1:!7"), u"PC1");
}

}  // namespace
}  // namespace zor
