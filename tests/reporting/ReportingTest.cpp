// The server driver without a server, its names and messages, and the failure file of silent
// runs. The stream, packets and users against a real server are covered end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reporting/Reporting.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TempDir.h"

namespace zor {
namespace {

// Makes the protected collecting, naming and message members of CReporting callable from these
// tests; the constructor passes only the name source, with null for the other two arguments.
class OpenReporting : public CReporting {
 public:
  using CReporting::CollectAllPackets;
  using CReporting::CollectCurrentUsers;
  using CReporting::CollectUsage;
  using CReporting::FetchServerInfo;
  using CReporting::ModuleName;
  using CReporting::ReportMessage;
  using CReporting::SystemName;
  explicit OpenReporting(const NameSource* names = nullptr) : CReporting(nullptr, names, nullptr) {}
};

// A name table that knows system 1 as "Design" and returns empty text for every other system and
// for every module, so the driver's fallback names can be seen.
class FixedNames : public NameSource {
 public:
  String SystemName(int number) const override { return number == 1 ? u"Design" : String(); }
  String ModuleName(int) const override { return String(); }
};

// With no server, both collecting calls return 12 while current users and server facts return 0;
// the packet list handed in is not copied into Packets(), which stays empty.
TEST(ReportingTest, WithoutAServerCollectingFailsButPresentUsersAndFactsAreNone) {
  OpenReporting driver;
  const std::vector<CPacketData> packets = {{1, false, u"Office"}};
  driver.SetPacketList(&packets);
  const DateTimeValue from = DateTimeValue::FromParts(2024, 3, 1);
  const DateTimeValue to = DateTimeValue::FromParts(2024, 3, 2);
  EXPECT_EQ(driver.CollectUsage(from, to, false), 12);
  EXPECT_EQ(driver.CollectAllPackets(), 12);
  EXPECT_EQ(driver.CollectCurrentUsers(), 0);
  EXPECT_EQ(driver.FetchServerInfo(), 0);
  EXPECT_TRUE(driver.Packets().empty());
}

// 12 and 7 get empty text from the table, so the driver falls back to the bracketed number form.
TEST(ReportingTest, NamesFromTheTableElseTheNumber) {
  FixedNames names;
  OpenReporting driver(&names);
  EXPECT_EQ(driver.SystemName(1), u"Design");
  EXPECT_EQ(driver.SystemName(12), u"<System 12>");
  EXPECT_EQ(driver.ModuleName(7), u"<Module 7>");
}

// A platform result code in a log line's status or actor message is numbered by its unsigned
// value in the report, as every other code.
TEST(ReportingTest, StatusTextsTakeTheCodeUnsigned) {
  OpenReporting driver;
  // As a signed int32 this is negative; the text uses the unsigned value 2147944122, whose last
  // two digits go after the dot, giving 21479441.22, just as 1270 gives 12.70.
  const auto unreachable = static_cast<std::int32_t>(0x800706BAu);
  EXPECT_EQ(driver.MessageText(unreachable), u"[QAV21479441.22]: Unknown");
  EXPECT_EQ(driver.StateText(unreachable), u"FAILURE [QAV21479441.22]: Unknown");
  EXPECT_EQ(driver.StateText(1270),
            u"FAILURE [QAV12.70]: The maximum number of users has been reached.");
  EXPECT_EQ(driver.StateText(0), u"OK");
}

// Loads a minimal definition whose report path is dir/out, which is where a recording run puts
// Reporting.err; the ASSERT stops each test here if loading fails.
class ReportingMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("def.xml", "<logfile name=\"r\" extension=\"txt\" path=\"" + dir_.str() +
                              "/out\"><head><text>x</text></head></logfile>");
    driver_.SetDefinitionFile(FromUtf8(dir_.str() + "/def.xml"));
    driver_.SetUserInteraction(&user_);
    ASSERT_TRUE(driver_.LoadDefinition());
  }

  test::TempDir dir_;
  test::ScriptedUserInteraction user_;
  OpenReporting driver_;
};

TEST_F(ReportingMessageTest, AShownMessageCarriesTheReportCaption) {
  driver_.ReportMessage(423, 0, u"01.03.2024", u"02.03.2024");
  ASSERT_EQ(user_.Shown().size(), 1u);
  // The caption uses the zero-padded form "04.23", unlike the unpadded status texts above.
  EXPECT_NE(user_.Shown()[0].title.find(u"[QAV 04.23]"), String::npos);
  // A run that is not recording shows the message and writes no failure file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out" / "Reporting.err"));
  EXPECT_TRUE(driver_.Produced(423));
}

TEST_F(ReportingMessageTest, ARecordingRunKeepsFailuresBesideTheReportAndShowsNothing) {
  driver_.SetRecordFailures(true);
  // The out folder named by the definition's path is created before the messages are reported.
  std::filesystem::create_directories(dir_.path() / "out");
  driver_.ReportMessage(423, 0, u"01.03.2024", u"02.03.2024");
  driver_.ReportMessage(422, 0, u"written", String());  // an outcome, not a failure
  EXPECT_TRUE(user_.Shown().empty());
  EXPECT_TRUE(driver_.Produced(422));
  const std::string bytes = test::TempDir::Read(dir_.path() / "out" / "Reporting.err");
  ASSERT_GE(bytes.size(), 2u);
  // A new failure file starts with the UTF-16 little-endian byte order mark.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // Skips the two mark bytes and halves the remaining byte count; an odd last byte would be
  // dropped.
  const std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / 2);
  // Without a language module the caption line is the message number alone.
  EXPECT_NE(text.find(u"[QAV 04.23]: "), std::u16string::npos) << ToUtf8(text);
  // 422 is marked as produced but, as an outcome, is not written to the failure file.
  EXPECT_EQ(text.find(u"written"), std::u16string::npos);
}

// An existing failure file is appended to in its own encoding.
struct EncodingRow {
  // Suffix for the instance's test name.
  const char* name;
  // Bytes written to Reporting.err before the append; empty means no file exists yet.
  std::string existing;
  bool utf16;
};

class FailureFileTest : public ::testing::TestWithParam<EncodingRow> {};

// Each appended entry starts with a CRLF and ends with the text and a CRLF, in the encoding the
// file already has.
TEST_P(FailureFileTest, AppendsInTheEncodingTheFileHas) {
  test::TempDir dir;
  if (!GetParam().existing.empty()) dir.Write("Reporting.err", GetParam().existing);
  const DateTimeValue now = DateTimeValue::FromParts(2024, 3, 1, 10, 0, 0);
  ASSERT_TRUE(
      CReporting::AppendFailure(FromUtf8(dir.str() + "/"), u"Report [QAV 04.15]", u"missing", now));
  const std::string bytes = test::TempDir::Read(dir.path() / "Reporting.err");
  // The existing bytes must stay unchanged in front of the new entry.
  ASSERT_EQ(bytes.substr(0, GetParam().existing.size()), GetParam().existing);
  const std::string added = bytes.substr(GetParam().existing.size());
  if (GetParam().utf16) {
    // Only a newly created file gets the two-byte mark, so it is skipped there and nowhere else.
    const std::string body = GetParam().existing.empty() ? added.substr(2) : added;
    EXPECT_EQ(body.substr(0, 4), std::string("\r\0\n\0", 4));
    EXPECT_NE(body.find(std::string("m\0i\0s\0s\0i\0n\0g\0\r\0\n\0", 18)), std::string::npos);
  } else {
    EXPECT_EQ(added.substr(0, 2), "\r\n");
    EXPECT_NE(added.find(" - Report [QAV 04.15]: missing\r\n"), std::string::npos) << added;
  }
}

// The lambda names each instance after its row, e.g. Files/FailureFileTest.NewFileIsUtf16.
INSTANTIATE_TEST_SUITE_P(
    Files, FailureFileTest,
    ::testing::Values(EncodingRow{"NewFileIsUtf16", "", true},
                      EncodingRow{"EightBitFileStaysEightBit", "old entry\r\n", false},
                      EncodingRow{"Utf16FileStaysUtf16", std::string("\xFF\xFEo\0\r\0\n\0", 8),
                                  true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zor
