// Day file names, the range text form, and reading the day logs of a range from the folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeReporting.h"
#include "foundation/BaseLineFile.h"
#include "reporting/LogDateTime.h"
#include "reporting/ReportingFile.h"
#include "support/ScopedCodePage.h"

namespace zor::test {
namespace {

TEST(ReportingFileTest, NamesTheDayFilesOfEachPattern) {
  CReportingFile primary(false);
  CReportingFile shortPrimary(false);
  shortPrimary.UseShortName();
  CReportingFile standby(true);
  standby.UseShortName();  // a standby file keeps its pattern
  EXPECT_TRUE(primary.IsEmpty());
  for (CReportingFile* file : {&primary, &shortPrimary, &standby}) {
    file->SetDirectory(CFileName::kGivenText, u"/logs");
    file->SetDay(20240305);
  }
  EXPECT_EQ(primary.GetFullPath(), u"/logs/Zor20240305u.rlog");
  EXPECT_EQ(shortPrimary.GetFullPath(), u"/logs/Zor20240305.rlog");
  EXPECT_EQ(standby.GetFullPath(), u"/logs/StandbyZor20240305u.rlog");

  DateTimeValue date = At(2023, 12, 31, 22, 0, 0);
  EXPECT_EQ(primary.NextDay(date), 20240101u);
  EXPECT_EQ(primary.GetFullPath(), u"/logs/Zor20240101u.rlog");
  EXPECT_EQ(CReportingFile::DayNumber(date), 20240101u);
  EXPECT_EQ(CReportingFile::DayNumber(DateTimeValue()), 0u);
}

TEST(ReportingFileTest, DayListTextJoinsRunsOfDays) {
  struct Case {
    std::vector<std::uint32_t> days;
    const char16_t* text;
  };
  const Case cases[] = {
      {{}, u""},
      {{20240302}, u"02.03.2024"},
      {{20240301, 20240303}, u"01.03.2024, 03.03.2024"},
      {{20240228, 20240229, 20240301, 20240305}, u"28.02.2024 - 01.03.2024, 05.03.2024"},
      {{20231231, 20240101}, u"31.12.2023 - 01.01.2024"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CReportingFile::DayListText(c.days), c.text) << ToUtf8(c.text);
  }
}

TEST(LogDateTimeTest, FormatsAndParsesRangeTexts) {
  EXPECT_EQ(FormatLogDateTime(At(2024, 3, 5, 8, 7, 9), u' '), u"05.03.2024 08:07:09");
  EXPECT_EQ(FormatLogDateTime(At(2024, 3, 5, 8, 7, 9), u'-'), u"05.03.2024-08:07:09");
  EXPECT_EQ(FormatLogDateTime(DateTimeValue(), u' '), u"-1.-1.-001 -1:-1:-1");

  struct Case {
    const char16_t* text;
    DateTimeValue expected;
  };
  const Case cases[] = {
      {u"5.3.2024 8:7", At(2024, 3, 5, 8, 7, 0)},
      {u"05.03.2024", At(2024, 3, 5)},
      {u"..5..3.2024 ::8:7:9", At(2024, 3, 5, 8, 7, 9)},
      {u"31.02.2024", DateTimeValue()},
      {u"1.13.2024", DateTimeValue()},
      {u"", DateTimeValue()},
      {u"05.03.2024 25:00:00", DateTimeValue()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLogDateTime(c.text, u' '), c.expected) << ToUtf8(c.text);
  }
  const DateTimeValue value = At(2023, 12, 30, 22, 0, 0);
  EXPECT_EQ(ParseLogDateTime(FormatLogDateTime(value, u' '), u' '), value);
}

// Reading the folders of a range, with the events kept in arrival order so that the order of
// the files shows.
class LogRangeTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.SetSortByOrigin(true); }

  // One record per line; the event id names the file and the time.
  void WriteDay(const std::string& folder, const std::string& name, int firstId,
                const std::vector<std::pair<String, String>>& dateTimes, bool utf16 = true) {
    std::vector<String> lines;
    int id = firstId;
    for (const auto& [date, time] : dateTimes) {
      LogEvent event;
      event.id = id++;
      event.date = date;
      event.time = time;
      lines.push_back(event.Line());
    }
    dir.Write(folder + "/" + name, utf16 ? Utf16File(lines) : AnsiFile(lines));
  }

  std::vector<int> EventIds() const {
    std::vector<int> ids;
    for (const CReportUser& event : engine.Events()) ids.push_back(event.eventId);
    return ids;
  }
  std::vector<int> Sources() const {
    std::vector<int> sources;
    for (const CReportUser& event : engine.Events()) sources.push_back(event.logSource);
    return sources;
  }

  TempDir dir;
  FakeReporting engine;
};

TEST_F(LogRangeTest, ReadsEveryDayAndFileInOrderAndKeepsTheWindow) {
  const std::vector<String> days = {u"30.12.2023", u"31.12.2023", u"01.01.2024", u"02.01.2024"};
  const std::vector<std::string> numbers = {"20231230", "20231231", "20240101", "20240102"};
  for (std::size_t d = 0; d < days.size(); ++d) {
    const int base = static_cast<int>(d + 1) * 100;
    // Early and late records of every day, in each of the three files.
    const std::vector<std::pair<String, String>> times = {{days[d], u"00:30:00"},
                                                          {days[d], u"23:00:00"}};
    WriteDay("primary", "Zor" + numbers[d] + ".rlog", base, times);
    WriteDay("primary", "Zor" + numbers[d] + "u.rlog", base + 10, times, false);
    WriteDay("standby", "StandbyZor" + numbers[d] + "u.rlog", base + 20, times);
  }
  engine.SetLogDirectory(FromUtf8(dir.str() + "/primary"));
  engine.SetStandbyLogDirectory(FromUtf8(dir.str() + "/standby"));

  EXPECT_EQ(engine.ReadLogRange(At(2023, 12, 30, 22, 0, 0), At(2024, 1, 2, 1, 0, 0)), 0);
  // 30.12. before 22:00 and 02.01. after 01:00 are dropped.
  EXPECT_EQ(EventIds(), (std::vector<int>{101, 111, 121, 200, 201, 210, 211, 220, 221, 300, 301,
                                          310, 311, 320, 321, 400, 410, 420}));
  EXPECT_EQ(Sources(), (std::vector<int>{1, 1, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1, 2}));
}

TEST_F(LogRangeTest, KeepsRecordsStampedExactlyAtEitherEnd) {
  WriteDay("p", "Zor20240305u.rlog", 1,
           {{u"05.03.2024", u"08:00:00"},
            {u"05.03.2024", u"07:59:59"},
            {u"05.03.2024", u"09:00:00"},
            {u"05.03.2024", u"09:00:01"}});
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5, 8, 0, 0), At(2024, 3, 5, 9, 0, 0)), 0);
  EXPECT_EQ(EventIds(), (std::vector<int>{1, 3}));
}

TEST_F(LogRangeTest, StandbyFolderAloneGivesStandbyEvents) {
  WriteDay("s", "StandbyZor20240305u.rlog", 1, {{u"05.03.2024", u"08:00:00"}});
  WriteDay("s", "Zor20240305u.rlog", 10, {{u"05.03.2024", u"08:00:00"}});
  engine.SetStandbyLogDirectory(FromUtf8(dir.str() + "/s"));
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
  EXPECT_EQ(EventIds(), std::vector<int>{1});
  EXPECT_EQ(Sources(), std::vector<int>{2});
}

TEST_F(LogRangeTest, StatusOneWhenNothingWasRead) {
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 1);  // no folder set
  WriteDay("p", "Zor20240305u.rlog", 1, {{u"05.03.2024", u"08:00:00"}});
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 6), At(2024, 3, 5)), 1);  // to before from
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 7), At(2024, 3, 9)), 1);  // no file in range
  EXPECT_EQ(engine.ReadLogRange(DateTimeValue(), At(2024, 3, 9)), 1);
  EXPECT_TRUE(engine.Events().empty());
}

TEST_F(LogRangeTest, FileThatCannotBeOpenedDoesNotStopTheDay) {
  std::filesystem::create_directories(dir.path() / "p" / "Zor20240305.rlog");  // a directory
  WriteDay("p", "Zor20240305u.rlog", 1, {{u"05.03.2024", u"08:00:00"}});
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  EXPECT_EQ(engine.ReadLogFile(FromUtf8(dir.str() + "/p/Zor20240305.rlog"), At(2024, 3, 5),
                               At(2024, 3, 6), 1),
            CReportingBase::kLogFileNotOpened);
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
  EXPECT_EQ(EventIds(), std::vector<int>{1});
}

// A FIFO in a day log's place is said at once and passed over; the day's other files are read.
TEST_F(LogRangeTest, FifoDayLogIsReportedNotWaitedFor) {
  WriteDay("p", "Zor20240305u.rlog", 1, {{u"05.03.2024", u"08:00:00"}});
  const std::string fifo = dir.str() + "/p/Zor20240305.rlog";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
  EXPECT_EQ(EventIds(), std::vector<int>{1});
  EXPECT_EQ(engine.messages,
            (std::vector<RecordedMessage>{{kMsgNotRegularFile, 0, FromUtf8(fifo), u""}}));
}

// A day file that is there but cannot be read (a link loop, a FIFO, a folder of its name) is
// named with what it is or why it failed, and its day counts as missing; the day's other file is
// still read.
TEST_F(LogRangeTest, DayFileThatIsThereButUnreadableIsNamedAndItsDayMissing) {
  const struct {
    const char* kind;
    std::int32_t message;
    std::int32_t code;
  } cases[] = {
      {"link loop", kMsgLogNotOpened, ELOOP},
      {"fifo", kMsgNotRegularFile, 0},
      {"folder", kMsgNotRegularFile, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FakeReporting run;
    run.SetSortByOrigin(true);
    const std::string folder = dir.str() + "/" + c.kind;
    WriteDay(c.kind, "Zor20240305u.rlog", 1, {{u"05.03.2024", u"08:00:00"}});
    const std::string path = folder + "/Zor20240305.rlog";
    if (c.message == kMsgLogNotOpened) {
      ASSERT_EQ(::symlink("Zor20240305.rlog", path.c_str()), 0);
    } else if (std::string(c.kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directories(path);
    }
    run.SetLogDirectory(FromUtf8(folder));
    EXPECT_EQ(run.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
    EXPECT_EQ(run.Events().size(), 1u);
    EXPECT_EQ(run.messages,
              (std::vector<RecordedMessage>{{c.message, c.code, FromUtf8(path), u""}}));
    EXPECT_EQ(run.MissingDays(), std::vector<std::uint32_t>{20240305});
  }
}

// A log that breaks off (an overlong line, a failed read) is a failure with a message naming the
// file, not the end of it: the events before the break stay, and the file does not count as read.
TEST_F(LogRangeTest, BrokenLogIsAFailureNotAnEnd) {
  LogEvent first;
  LogEvent after;
  after.id = 3;
  dir.Write("p/Zor20240305u.rlog",
            Utf16File({first.Line(), String(kMaxLineUnits + 1, u'x'), after.Line()}));
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  const String path = FromUtf8(dir.str() + "/p/Zor20240305u.rlog");
  EXPECT_EQ(engine.ReadLogFile(path, At(2024, 3, 5), At(2024, 3, 6), 1), kMsgLogLineTooLong);
  EXPECT_EQ(EventIds(), std::vector<int>{1});
  EXPECT_EQ(engine.messages,
            (std::vector<RecordedMessage>{{kMsgLogLineTooLong, 0, path, u"1048576"}}));
  engine.messages.clear();
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 1);
  EXPECT_EQ(engine.MessageIds(), std::vector<std::int32_t>{kMsgLogLineTooLong});

  // A regular file whose reading fails at its start: the process's own memory.
  engine.messages.clear();
  EXPECT_EQ(engine.ReadLogFile(u"/proc/self/mem", At(2024, 3, 5), At(2024, 3, 6), 1),
            kMsgLogReadFailed);
  EXPECT_EQ(engine.messages,
            (std::vector<RecordedMessage>{{kMsgLogReadFailed, EIO, u"/proc/self/mem", u""}}));
}

// 8-bit day logs are in the installation's code page, whatever the process locale.
TEST_F(LogRangeTest, EightBitLogReadsInTheCodePage) {
  LogEvent event;
  event.user = u"M\u00fcller";
  std::string bytes = ToUtf8(event.Line());
  bytes.replace(bytes.find("\xC3\xBC"), 2, "\xFC");
  dir.Write("p/Zor20240305u.rlog", bytes + "\r\n");
  engine.SetLogDirectory(FromUtf8(dir.str() + "/p"));
  EXPECT_EQ(engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
  ASSERT_EQ(engine.Events().size(), 1u);
  EXPECT_EQ(engine.Events().begin()->user, u"M\u00fcller");

  test::ScopedCodePage utf8(u"UTF-8");
  dir.Write("q/Zor20240305u.rlog", ToUtf8(event.Line()) + "\r\n");
  FakeReporting utf8Engine;
  utf8Engine.SetLogDirectory(FromUtf8(dir.str() + "/q"));
  EXPECT_EQ(utf8Engine.ReadLogRange(At(2024, 3, 5), At(2024, 3, 6)), 0);
  ASSERT_EQ(utf8Engine.Events().size(), 1u);
  EXPECT_EQ(utf8Engine.Events().begin()->user, u"M\u00fcller");
}

TEST_F(LogRangeTest, LinesThatAreNotRecordsAreSkipped) {
  LogEvent event;
  dir.Write("p/Zor20240305u.rlog", Utf16File({u"word", u"", u"#", event.Line()}));
  EXPECT_EQ(engine.ReadLogFile(FromUtf8(dir.str() + "/p/Zor20240305u.rlog"), At(2024, 3, 5),
                               At(2024, 3, 6), 1),
            0);
  EXPECT_EQ(EventIds(), std::vector<int>{1});
}

}  // namespace
}  // namespace zor::test
