/*
 * Runs the report program end to end against temporary folders. The fixture swaps in an in-memory
 * registry with no installation, a clock fixed at 15.06.2024 10:00 UTC, a small language module
 * and a scripted user. Run then parses its words as a command line and hands them to
 * CZorReportRun. Day logs are written as UTF-16LE with a byte-order mark, and definitions as XML
 * whose output path lies under the temporary folder. Each test compares the run's status, the
 * message ids recorded by CZorReportMessages, the shown texts and the report's bytes. The last
 * test repeats one full run with its file calls failed one by one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/zorreport/ZorReportRun.h"
#include "platform/MemoryRegistry.h"
#include "platform/ResourceBundle.h"
#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"
#include "server/RegistryInstallDirectories.h"
#include "serverdata/NameSource.h"
#include "support/BundleImage.h"
#include "support/FileFaultSweep.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TempDir.h"

namespace zor {
namespace {

class FixedClock : public Clock {
 public:
  // Converts the given UTC time once; every call then returns those seconds, so %DATE always
  // prints 15.06.2024.
  explicit FixedClock(const DateTimeValue& utc) : seconds_(utc.ToUnixSeconds()) {}
  std::int64_t NowUnixSeconds() const override { return seconds_; }

 private:
  std::int64_t seconds_;
};

// Names of one system and one module.
class TwoNames : public NameSource {
 public:
  // Only 1001 and 2005 have names; any other number gives an empty string, and the report then
  // prints "<System 1009>" instead.
  String SystemName(int number) const override { return number == 1001 ? u"Design" : String(); }
  String ModuleName(int number) const override { return number == 2005 ? u"Review" : String(); }
};

// A language module with the texts the checks and the run show.
std::unique_ptr<platform::ResourceModule> TestModule() {
  // Each line holds an id, a tab and its text; the run fills in %1 and %2. Shown titles are built
  // from text 1094 plus a code, e.g. message 414 appears as "Report [QAV 04.14]".
  const std::string strings =
      "1094\tReport\n"
      "1093\tNo definition.\n"
      "1091\tDays between %1 and %2.\n"
      "1092\tHours between %1 and %2.\n"
      "1095\tNo default folder.\n"
      "1105\tBad date '%1'.\n"
      "1108\tNo definition file '%1'.\n"
      "1106\tNo log folder '%1'.\n"
      "1135\tWritten to '%1'.\n"
      "1136\tLogs from %1 to %2 not read.\n"
      "1134\tNothing to write in '%1'.\n"
      "1132\tNot XML: '%1'.\n"
      "1272\tLocal time\n";
  platform::ResourceBundle bundle;
  int status = bundle.Parse(test::BundleImage({{"strings.txt", strings}}).image());
  // A nonzero status means the bundle was rejected, and then no module is returned.
  if (status != 0) return nullptr;
  return platform::ResourceModule::FromBundle(std::move(bundle), "test.dll", status);
}

// Writes each code unit low byte first: u'A' (0x41) becomes "\x41\x00". A surrogate pair passes
// through as its two units.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// A day file as the server writes it: UTF-16LE behind the byte-order mark, CR LF.
std::string LogFile(const std::vector<std::u16string>& lines) {
  // The byte-order mark goes first, and each line gets CR LF before it is encoded.
  std::string bytes = "\xFF\xFE";
  for (const auto& l : lines) bytes += Utf16(l + u"\r\n");
  return bytes;
}

class ZorReportRunTest : public ::testing::Test {
 protected:
  // registry_ is declared before registryScope_, so it exists when the scope takes it. The clock
  // is installed for the whole process and removed in the destructor, so no later test reads this
  // fixture's clock after it is gone. logs_ is created empty, so "-Zorpath:$D/logs" passes the
  // folder check.
  ZorReportRunTest() : registryScope_(registry_) {
    module_ = TestModule();
    SetSystemClock(&clock_);
    logs_ = dir_.path() / "logs";
    std::filesystem::create_directories(logs_);
  }
  ~ZorReportRunTest() override { SetSystemClock(nullptr); }

  // Arguments as on the command line; "$D" stands for the temporary directory.
  int Run(std::vector<std::string> argv, bool silentRun = false) {
    std::vector<std::string> owned{"zorreport"};
    for (std::string a : argv) {
      // Replaces every "$D": "-Xmlfile:$D/def.xml" becomes "-Xmlfile:<tmp>/def.xml".
      for (std::size_t at; (at = a.find("$D")) != std::string::npos;) a.replace(at, 2, dir_.str());
      owned.push_back(a);
    }
    // -silent is added as a word, so the silent flag comes through the parser as a user's would.
    if (silentRun) owned.push_back("-silent");
    std::vector<const char*> raw;
    for (const auto& s : owned) raw.push_back(s.c_str());
    CZorReportArgument args;
    ParseZorReportCommandLine(args, static_cast<int>(raw.size()), raw.data());
    // Rebuilt on each run with that run's silent flag, so Ids() holds only the latest run's ids.
    // user_ keeps collecting shown messages until Forget().
    messages_.emplace(module_.get(), args.Silent(), &user_);
    CZorReportRun run(names_, *messages_, clock_);
    return run.Run(args);
  }

  // Call only after Run: before it, messages_ holds nothing.
  std::vector<std::int32_t> Ids() const { return messages_->Ids(); }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> out;
    for (const auto& r : user_.Shown()) out.push_back(ToUtf8(r.title) + " | " + ToUtf8(r.text));
    return out;
  }

  void WriteDefinition(const std::string& body, const std::string& attributes) {
    // The root element names the report "report" with extension "txt" under <tmp>/out, which is
    // the file Report() reads. The given attributes are spliced into that root element.
    dir_.Write("def.xml",
               "<?xml version=\"1.0\"?>\n<logfile name=\"report\" extension=\"txt\" path=\"" +
                   dir_.str() + "/out\" " + attributes + ">" + body + "</logfile>\n");
  }
  std::string Report() const { return test::TempDir::Read(dir_.path() / "out" / "report.txt"); }

  test::TempDir dir_;
  std::filesystem::path logs_;
  platform::MemoryRegistry registry_;  // no ZOR installation
  test::ScopedSystemRegistry registryScope_;
  RegistryInstallDirectories directories_;
  // Reads install folders from registry_, which holds no installation, so no default log folder
  // exists and the 413 case fails.
  test::ScopedInstallDirectories directoriesScope_{directories_};
  FixedClock clock_{DateTimeValue::FromParts(2024, 6, 15, 10, 0, 0)};
  std::unique_ptr<platform::ResourceModule> module_;
  const NameSource* names_ = nullptr;  // no name table
  test::ScriptedUserInteraction user_;
  // Empty until Run builds it for the run's silent flag.
  std::optional<CZorReportMessages> messages_;
};

// The checks, each with its message, all of them in one run; a bad "To:" ends the run at once.
TEST_F(ZorReportRunTest, ChecksShowTheirMessagesAndFailTheRun) {
  WriteDefinition("<list><username/></list>", "");
  std::filesystem::create_directories(dir_.path() / "standby");
  const std::vector<std::string> good{"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:01.03.2024",
                                      "-To:02.03.2024"};
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::int32_t> ids;
    std::vector<std::string> texts;
  };
  // With nothing given: 410 for the missing definition, then 414 twice, once for each empty date.
  // Only the first two texts are compared. 366 days and 8761 hours are each one past the limit
  // their message names. A To earlier than From fails with 414 naming the To. An invalid From
  // still lets the folder checks run, as "every check runs" shows; an invalid To ends the run
  // before them.
  const Row rows[] = {
      {"nothing given",
       {},
       {410, 414, 414},
       {"Report [QAV 04.10] | No definition.", "Report [QAV 04.14] | Bad date ''."}},
      {"definition missing",
       {"-Xmlfile:$D/none.xml", "-Zorpath:$D/logs", "-From:01.03.2024", "-To:02.03.2024"},
       {415},
       {"Report [QAV 04.15] | No definition file '" + dir_.str() + "/none.xml'."}},
      {"a year and a day",
       {"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-Lastdays:366"},
       {411},
       {"Report [QAV 04.11] | Days between 1 and 365."}},
      {"too many hours",
       {"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-Lasthours:8761"},
       {412},
       {"Report [QAV 04.12] | Hours between 1 and 8760."}},
      {"to before from",
       {"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:02.03.2024", "-To:01.03.2024 12:00"},
       {414},
       {"Report [QAV 04.14] | Bad date '01.03.2024 12:00'."}},
      {"log folder missing",
       {"-Xmlfile:$D/def.xml", "-Zorpath:$D/nolog", "-From:1.3.2024", "-To:2.3.2024"},
       {416},
       {"Report [QAV 04.16] | No log folder '" + dir_.str() + "/nolog'."}},
      {"standby folder missing",
       {"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-Standbypath:$D/nostandby", "-From:1.3.2024",
        "-To:2.3.2024"},
       {416},
       {"Report [QAV 04.16] | No log folder '" + dir_.str() + "/nostandby'."}},
      {"no folder and no installation",
       {"-Xmlfile:$D/def.xml", "-From:1.3.2024", "-To:2.3.2024"},
       {413},
       {"Report [QAV 04.13] | No default folder."}},
      {"every check runs",
       {"-Xmlfile:$D/none.xml", "-Zorpath:$D/nolog", "-Standbypath:$D/nostandby",
        "-From:31.04.2024", "-To:2.3.2024"},
       {415, 414, 416, 416},
       {}},
      {"bad to ends the run before the folders",
       {"-Xmlfile:$D/none.xml", "-Zorpath:$D/nolog", "-From:1.3.2024", "-To:31.04.2024"},
       {415, 414},
       {}},
  };
  for (const Row& row : rows) {
    user_.Forget();
    // Every row fails its checks, and because the run is not silent, each id is shown once. No
    // output folder is ever created.
    EXPECT_EQ(Run(row.args), CZorReportRun::kCheckFailed) << row.name;
    EXPECT_EQ(Ids(), row.ids) << row.name;
    EXPECT_EQ(user_.Shown().size(), row.ids.size()) << row.name;
    const auto texts = ShownTexts();
    for (std::size_t i = 0; i < row.texts.size() && i < texts.size(); ++i) {
      EXPECT_EQ(texts[i], row.texts[i]) << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out")) << row.name;
  }
  // A log folder that is there but is a file fails the run, not the switch.
  user_.Forget();
  // The log folder names the definition file, which exists but is no folder. That fails the run
  // with kNotWritten rather than the check with kCheckFailed.
  EXPECT_EQ(Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/def.xml", "-From:1.3.2024", "-To:2.3.2024"}),
            CZorReportRun::kNotWritten);
  EXPECT_EQ(Ids(), std::vector<std::int32_t>{kMsgFolderNotAFolder});
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out"));
}

TEST_F(ZorReportRunTest, SilentRunShowsNothing) {
  // A silent run still records all three ids — no definition, 400 days, missing folder — but shows
  // nothing; a successful silent run shows nothing either.
  EXPECT_EQ(Run({"-Zorpath:$D/nolog", "-Lastdays:400"}, true), CZorReportRun::kCheckFailed);
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{410, 411, 416}));
  EXPECT_TRUE(user_.Shown().empty());

  WriteDefinition("<list><username/></list>", "");
  EXPECT_EQ(
      Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:1.3.2024", "-To:2.3.2024"}, true),
      CZorReportRun::kWritten);
  EXPECT_TRUE(user_.Shown().empty());
}

// The worked example: one OUT record, a head line with the report's date, one list section.
TEST_F(ZorReportRunTest, WorkedExampleByteForByte) {
  // %DATE is replaced with the clock's date in the definition's date format, not with the record's
  // date. Headers come from the header attributes, and fields are joined by semicolons.
  WriteDefinition(
      "<head><text>Usage %DATE</text></head>"
      "<list><username header=\"User\"/><action header=\"Action\"/><datetime "
      "header=\"Time\"/></list>",
      "date=\"%d.%m.%Y\" time=\"%H:%M:%S\" separator=\"semicolon\"");
  dir_.Write("logs/Zor20240305u.rlog", LogFile({u"#1\t5.3.2024\t08:07:09\tuser1\tCORP\tPC-"
                                                u"1\t3\tA1B2\t20\t0\t0\t\t1001/4/1/0/0/0/0\t\t0"}));
  ASSERT_EQ(Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:05.03.2024",
                 "-To:05.03.2024 23:59:59", "-Timezone:UTC"}),
            CZorReportRun::kWritten);
  // The report is UTF-16LE without a byte-order mark and has CR LF line ends; the run announces it
  // with 422 and its path.
  EXPECT_EQ(Report(),
            Utf16(u"Usage 15.06.2024\r\nUser;Action;Time\r\nuser1;OUT;05.03.2024 08:07:09\r\n"));
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{422}));
  ASSERT_EQ(ShownTexts().size(), 1u);
  EXPECT_EQ(ShownTexts()[0],
            "Report [QAV 04.22] | Written to '" + dir_.str() + "/out/report.txt'.");
}

// No server: the present state is empty, the server facts are not there, names are numbers;
// both folders are read, the standby log also from the primary folder when no standby folder is
// given.
TEST_F(ZorReportRunTest, FromFoldersWithoutAServer) {
  // With no server, %ZOR_LICENSEENDDATE prints "-" and the other %ZOR_ fields print nothing,
  // giving "End -|||". Each record has two items, so it yields two rows. With sortorigin, primary
  // rows come before standby rows, which is why "here" (07:00) follows "long" (09:00).
  WriteDefinition(
      "<head><text>End %ZOR_LICENSEENDDATE|%ZOR_VERSION|%ZOR_LICENSESERIALNUMBER|</text></head>"
      "<list><username header=\"User\"/><module header=\"Item\"/>"
      "<logfrom header=\"Log\"/></list>",
      "separator=\"comma\" sortorigin=\"True\"");
  const std::u16string rest = u"\t0\t0\t\t1001/4/1/0/0/0/0\t2005/2/1/0/0/0/0\t0";
  dir_.Write("logs/Zor20240305.rlog",
             LogFile({u"#1\t5.3.2024\t08:00:00\tshort\t\tPC\t3\tH\t20" + rest}));
  dir_.Write("logs/Zor20240305u.rlog",
             LogFile({u"#2\t5.3.2024\t09:00:00\tlong\t\tPC\t4\tH\t20" + rest}));
  dir_.Write("logs/StandbyZor20240305u.rlog",
             LogFile({u"#3\t5.3.2024\t07:00:00\there\t\tPC\t5\tH\t20" + rest}));
  dir_.Write("standby/StandbyZor20240305u.rlog",
             LogFile({u"#4\t5.3.2024\t07:30:00\tthere\t\tPC\t6\tH\t20" + rest}));

  ASSERT_EQ(Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:5.3.2024", "-To:5.3.2024 23:00",
                 "-Timezone:UTC"}),
            CZorReportRun::kWritten);
  const std::u16string head = u"End -|||\r\nUser,Item,Log\r\n";
  EXPECT_EQ(Report(),
            Utf16(head + u"short,<System 1001>,ZOR-Primary\r\nshort,<Module 2005>,ZOR-Primary\r\n"
                         u"long,<System 1001>,ZOR-Primary\r\nlong,<Module 2005>,ZOR-Primary\r\n"
                         u"here,<System 1001>,ZOR-Standby\r\nhere,<Module 2005>,ZOR-Standby\r\n"));

  // With -Standbypath, standby logs come from that folder only. The primary folder's standby file
  // is then skipped. The search for "\nhere," keeps "there," from matching.
  ASSERT_EQ(Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-Standbypath:$D/standby",
                 "-From:5.3.2024", "-To:5.3.2024 23:00", "-Timezone:UTC"}),
            CZorReportRun::kWritten);
  const std::string report = Report();
  EXPECT_NE(report.find(Utf16(u"there,<System 1001>,ZOR-Standby")), std::string::npos);
  EXPECT_EQ(report.find(Utf16(u"\nhere,")), std::string::npos);
}

TEST_F(ZorReportRunTest, NamesComeFromTheNameSource) {
  WriteDefinition("<list><username/><module/></list>", "separator=\"comma\"");
  // Record 2 has a system item but an empty module field, and it yields one row.
  const std::u16string head = u"\t5.3.2024\t08:00:00\tanna\t\tPC\t3\tH\t20\t0\t0\t\t";
  dir_.Write("logs/Zor20240305u.rlog",
             LogFile({u"#1" + head + u"1001/4/1/0/0/0/0\t2005/2/1/0/0/0/0\t0",
                      u"#2" + head + u"1009/4/1/0/0/0/0\t\t0"}));
  const TwoNames names;
  // Run hands names_ to the run when it builds it, so the pointer must be set before the call. It
  // is cleared again before names leaves scope.
  names_ = &names;
  ASSERT_EQ(Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:5.3.2024", "-To:5.3.2024 23:00",
                 "-Timezone:UTC"}),
            CZorReportRun::kWritten);
  names_ = nullptr;
  EXPECT_EQ(Report(), Utf16(u"anna,Design\r\nanna,Review\r\nanna,<System 1009>\r\n"));
}

// Without "Timezone:UTC" the period is local time and the report shows local times.
TEST_F(ZorReportRunTest, LocalTimePeriodIsConvertedForTheEngine) {
  // The saved value lets the original TZ be restored afterwards, or unset when there was none.
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // CET is UTC+1 in March, so the local period 09:00 to 10:00 is 08:00 to 09:00 in the logs' time.
  // The records at 07:59:59 and 09:00:01 fall outside; 08:00:00 and 09:00:00 are kept, so both
  // ends count, and they print as local 09:00:00 and 10:00:00. %TZONE prints text 1272.
  WriteDefinition("<head><text>%TZONE</text></head><list><username/><datetime/></list>",
                  "date=\"%d.%m.%Y\" time=\"%H:%M:%S\" separator=\"semicolon\"");
  const std::u16string rest = u"\t\tPC\t3\tH\t20\t0\t0\t\t1001/4/1/0/0/0/0\t\t0";
  dir_.Write(
      "logs/Zor20240305u.rlog",
      LogFile({u"#1\t5.3.2024\t07:59:59\tearly" + rest, u"#2\t5.3.2024\t08:00:00\tfirst" + rest,
               u"#3\t5.3.2024\t09:00:00\tlast" + rest, u"#4\t5.3.2024\t09:00:01\tlate" + rest}));
  const int status = Run({"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:05.03.2024 09:00:00",
                          "-To:05.03.2024 10:00:00"});
  // TZ is restored before any ASSERT, because a failing ASSERT returns at once and would leave it
  // changed.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  ASSERT_EQ(status, CZorReportRun::kWritten);
  EXPECT_EQ(Report(),
            Utf16(u"Local time\r\nfirst;05.03.2024 09:00:00\r\nlast;05.03.2024 10:00:00\r\n"));
}

TEST_F(ZorReportRunTest, RunsThatWriteNoReportFail) {
  const std::vector<std::string> period{"-Zorpath:$D/logs", "-From:1.3.2024", "-To:2.3.2024"};
  auto with = [&](std::string def) {
    std::vector<std::string> a = period;
    a.push_back("-Xmlfile:$D/" + def);
    return a;
  };
  // Not XML.
  dir_.Write("broken.xml", "<logfile name=");
  // A definition that is not XML gives 419.
  EXPECT_EQ(Run(with("broken.xml")), CZorReportRun::kNotWritten);
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{419}));

  // Nothing to write: another root element.
  dir_.Write("empty.xml", "<report><list><username/></list></report>");
  // A root element other than logfile leaves nothing to write, giving 420.
  EXPECT_EQ(Run(with("empty.xml")), CZorReportRun::kNotWritten);
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{420}));

  // Written whole-range (two column lists) with no log in the period: the run reports the logs
  // as unread and leaves an earlier report as it was.
  dir_.Write("out/report.txt", "earlier");
  // A list and a summary make two column lists. With no log in 1–2 March, the run reports 423 and
  // leaves "earlier" untouched.
  WriteDefinition("<list><username/></list><summary value=\"action\"><bundle/></summary>", "");
  EXPECT_EQ(Run(with("def.xml")), CZorReportRun::kNotWritten);
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{423}));
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "out" / "report.txt"), "earlier");

  // The report file cannot be made: its folder is a file.
  dir_.Write("blocker", "x");
  // The output path goes through a regular file, so the report cannot be made, giving 1324.
  dir_.Write("def2.xml", "<logfile name=\"r\" path=\"" + dir_.str() +
                             "/blocker/sub\"><list><username/></list></logfile>");
  EXPECT_EQ(Run(with("def2.xml")), CZorReportRun::kNotWritten);
  EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1324}));
}

// A whole report run from files with any one of its file calls failed, or every call from one on:
// the run ends with its status and a message; the report is announced as written (422) only when
// it is in place whole, as incomplete (426) only when it is in place; otherwise the earlier report
// stays as it was; and no temporary file is left beside it (but one whose removal itself failed).
TEST_F(ZorReportRunTest, ARunWithAFailedFileCallWritesTheReportWholeOrLeavesTheEarlierOne) {
  // Four records in three files: a UTF-16 primary log, an 8-bit primary log with no byte-order
  // mark, and a standby log in the primary folder. The undisturbed run at 728 captures the
  // expected bytes.
  WriteDefinition(
      "<head><text>Usage %DATE</text></head>"
      "<list><username header=\"User\"/><action header=\"Action\"/>"
      "<datetime header=\"Time\"/><logfrom header=\"Log\"/></list>",
      "date=\"%d.%m.%Y\" time=\"%H:%M:%S\" separator=\"semicolon\"");
  const std::u16string rest = u"\tCORP\tPC-1\t3\tA1B2\t20\t0\t0\t\t1001/4/1/0/0/0/0\t\t0";
  dir_.Write("logs/Zor20240305u.rlog", LogFile({u"#1\t5.3.2024\t08:07:09\tuser1" + rest,
                                                u"#2\t5.3.2024\t09:00:00\tuser2" + rest}));
  dir_.Write("logs/Zor20240306.rlog",
             "#3\t6.3.2024\t10:00:00\tuser3\tCORP\tPC-2\t3\tA1B2\t20"
             "\t0\t0\t\t1001/4/1/0/0/0/0\t\t0\r\n");
  dir_.Write("logs/StandbyZor20240306u.rlog", LogFile({u"#4\t6.3.2024\t11:00:00\tuser4" + rest}));
  const std::vector<std::string> args{"-Xmlfile:$D/def.xml", "-Zorpath:$D/logs", "-From:05.03.2024",
                                      "-To:06.03.2024 23:59:59", "-Timezone:UTC"};
  ASSERT_EQ(Run(args), CZorReportRun::kWritten);
  const std::string expected = Report();
  ASSERT_NE(expected.find(Utf16(u"user4;OUT;06.03.2024 11:00:00")), std::string::npos);
  const std::string earlier = "an earlier report";

  // First with single failed calls, then with every call failing from one point on. The first
  // lambda puts the earlier report back, the second runs, and the third judges the outcome with
  // the fault that was set.
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    int status = 0;
    const int calls = sweep.Run(
        persistent,
        [&] {
          std::filesystem::remove_all(dir_.path() / "out");
          dir_.Write("out/report.txt", earlier);
        },
        [&] { status = Run(args); },
        [&](const test::FileFault& fault) {
          const std::vector<std::int32_t> ids = Ids();
          const auto shown = [&ids](std::int32_t id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
          };
          const std::string report = Report();
          // If the run never reaches the fault, it must succeed fully.
          if (!fault.reached) {
            EXPECT_EQ(status, CZorReportRun::kWritten);
          }
          switch (status) {
            case CZorReportRun::kWritten:
              EXPECT_TRUE(shown(kMsgReportWritten));
              EXPECT_EQ(report, expected);
              break;
            case CZorReportRun::kIncomplete:
              EXPECT_TRUE(shown(kMsgReportIncomplete));
              EXPECT_FALSE(shown(kMsgReportWritten));
              // An incomplete report must have replaced the earlier one.
              EXPECT_NE(report, earlier);
              break;
            case CZorReportRun::kNotWritten:
            case CZorReportRun::kCheckFailed:
              EXPECT_FALSE(ids.empty()) << "a failed run says why";
              EXPECT_FALSE(shown(kMsgReportWritten));
              EXPECT_FALSE(shown(kMsgReportIncomplete));
              EXPECT_EQ(report, earlier);
              break;
            default:
              ADD_FAILURE() << "status " << status;
          }
          std::vector<std::string> left;
          for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "out")) {
            left.push_back(entry.path().filename().string());
          }
          // Only report.txt may remain. Any other file, such as a temporary one, is allowed only
          // when a Remove call was failed.
          if (left != std::vector<std::string>{"report.txt"}) {
            EXPECT_TRUE(fault.Failed("Remove")) << left.size() << " files";
          }
        });
    // The sweep must have counted more than 20 file calls in one run.
    EXPECT_GT(calls, 20) << "the run reads the definition and three day logs";
  }
}

}  // namespace
}  // namespace zor
