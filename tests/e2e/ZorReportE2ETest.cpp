// End to end: the built zor-loggen writes a log folder, the built zorreport makes the example
// report from it with the built English language module; failures end with their status and
// message, and a silent run prints nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using zor::test::BuiltProgram;
using zor::test::RunShell;
using zor::test::ShellQuote;

fs::path SourceRoot() {
  return fs::path(ZOR_SOURCE_DIR);
}

std::string Read(const fs::path& p) {
  return zor::test::TempDir::Read(p);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ZorReportE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    zorreport_ = BuiltProgram("zorreport");
    loggen_ = BuiltProgram("zor-loggen");
    ASSERT_FALSE(zorreport_.empty()) << "zorreport is not built";
    ASSERT_FALSE(loggen_.empty()) << "zor-loggen is not built";
    fs::create_directories(dir_.path() / "registry");
  }

  // Runs a program in the test's directory with an empty settings store, in UTC.
  Outcome Run(const fs::path& program, const std::vector<std::string>& args) {
    // Bounded, so that a run that would wait for ever fails instead.
    std::string command = "cd " + ShellQuote(dir_.str()) +
                          " && ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") +
                          " TZ=UTC LC_ALL=C.UTF-8 timeout 60 " + ShellQuote(program.string());
    for (const std::string& a : args) command += " " + ShellQuote(a);
    command +=
        " >" + ShellQuote(dir_.str() + "/stdout") + " 2>" + ShellQuote(dir_.str() + "/stderr");
    Outcome o;
    o.status = RunShell(command);
    o.out = Read(dir_.path() / "stdout");
    o.err = Read(dir_.path() / "stderr");
    return o;
  }

  Outcome Report(std::vector<std::string> args) {
    args.insert(args.begin(), "-Lang:1033");
    return Run(zorreport_, args);
  }

  void GenerateLogs() {
    const Outcome gen = Run(loggen_, {"--folder", dir_.str() + "/logs", "--first-day", "1.1.2024",
                                      "--days", "3", "--users", "60", "--events", "600"});
    ASSERT_EQ(gen.status, 0) << gen.err;
  }

  // The English text of a message id, as the language module is built from it.
  static std::string EnglishText(int id) {
    std::ifstream in(SourceRoot() / "resources" / "en-US" / "strings.txt");
    const std::string prefix = std::to_string(id) + "\t";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::string();
  }

  zor::test::TempDir dir_;
  fs::path zorreport_;
  fs::path loggen_;
};

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

std::string Narrow(const std::u16string& s) {  // the texts compared here are ASCII
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1) {
    parts.push_back(s.substr(start, at - start));
  }
  parts.push_back(s.substr(start));
  return parts;
}

TEST_F(ZorReportE2ETest, ExampleReportFromAGeneratedLogFolder) {
  GenerateLogs();
  fs::copy_file(SourceRoot() / "examples" / "usage-list.xml", dir_.path() / "usage-list.xml");
  const Outcome o = Report({"-Xmlfile:usage-list.xml", "-Zorpath:logs", "-From:01.01.2024",
                            "-To:03.01.2024 23:59:59", "-Timezone:UTC"});
  const fs::path report = dir_.path() / "reports" / "usage-20240101-20240103.txt";
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.empty());
  std::string written = EnglishText(1135);
  written.replace(written.find("%1"), 2, report.string());
  EXPECT_NE(o.err.find(written), std::string::npos) << o.err;

  // UTF-16LE without a byte-order mark, every line ending in CR LF.
  const std::string bytes = Read(report);
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.size() % 2, 0u);
  EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
  const std::u16string text = FromUtf16Le(bytes);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
  std::vector<std::string> lines = Split(Narrow(text), '\n');
  lines.pop_back();  // behind the last line end
  for (std::string& l : lines) {
    ASSERT_FALSE(l.empty());
    ASSERT_EQ(l.back(), '\r') << "a line without CR LF";
    l.pop_back();
  }

  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "License usage by user");
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(R"(Made \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \(UTC\) by .+)")))
      << lines[1];
  EXPECT_EQ(lines[2], "License end date: -");  // no server, no license facts
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "User;Computer;Time;Action;System or module;State;Bundle;In use;Issued;Log");

  // The list: what the logs hold for the pattern, one row per system or module, grouped by user.
  std::size_t expectedRows = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "logs")) {
    for (const std::string& l : Split(Narrow(FromUtf16Le(Read(entry.path()).substr(2))), '\n')) {
      const auto f = Split(l, '\t');
      if (f.size() < 15) continue;
      std::string user = f[3];
      std::transform(user.begin(), user.end(), user.begin(), ::tolower);
      const int action = std::atoi(f[8].c_str());
      if (!std::regex_search(user, std::regex("^(anna|ben)\\.")) || action < 10 || action > 22) {
        continue;
      }
      for (const std::string& list : {f[12], f[13]}) {
        if (!list.empty()) expectedRows += Split(list, ',').size();
      }
    }
  }
  ASSERT_GT(expectedRows, 0u) << "the generated users hold nobody of the pattern";
  std::size_t row = 5;
  std::set<std::string> usersDone;
  std::string current;
  for (; row < lines.size() && !lines[row].empty() && lines[row].rfind("Counts of", 0) != 0;
       ++row) {
    const auto c = Split(lines[row], ';');
    ASSERT_EQ(c.size(), 10u) << lines[row];
    EXPECT_TRUE(std::regex_search(c[0], std::regex("^(anna|ben)\\.", std::regex::icase)))
        << lines[row];
    EXPECT_TRUE(c[3] == "OUT" || c[3] == "IN" || c[3].rfind("IN by ", 0) == 0) << lines[row];
    EXPECT_TRUE(std::regex_match(c[4], std::regex("<(System|Module) \\d+>"))) << lines[row];
    EXPECT_TRUE(c[5] == "OK" || c[5].rfind("FAILURE [QAV", 0) == 0) << lines[row];
    EXPECT_EQ(c[9], "ZOR-Primary");
    if (c[0] != current) {
      EXPECT_TRUE(usersDone.insert(c[0]).second) << c[0] << " has two blocks";
      current = c[0];
    }
  }
  EXPECT_EQ(row - 5, expectedRows);

  // The summary of the Design Pool follows with its own text and heading.
  ASSERT_LT(row + 1, lines.size());
  EXPECT_EQ(lines[row], "Counts of the Design Pool at each of its events");
  EXPECT_EQ(lines[row + 1], "Time;Bundle;System or module;Issued;In use;Free");
  for (std::size_t i = row + 2; i < lines.size(); ++i) {
    EXPECT_EQ(Split(lines[i], ';').at(1), "Design Pool") << lines[i];
  }
}

TEST_F(ZorReportE2ETest, FailuresEndWithAStatusAndTheirMessage) {
  fs::copy_file(SourceRoot() / "examples" / "usage-list.xml", dir_.path() / "usage-list.xml");
  const std::string missing = dir_.str() + "/no-such-folder";
  const std::vector<std::string> args{"-Xmlfile:usage-list.xml", "-Zorpath:" + missing,
                                      "-Lastdays:7"};
  Outcome o = Report(args);
  EXPECT_EQ(o.status, 2);
  std::string text = EnglishText(1106);
  ASSERT_NE(text.find("%1"), std::string::npos);
  text.replace(text.find("%1"), 2, missing);
  EXPECT_NE(o.err.find(text), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("QAV 04.16"), std::string::npos) << o.err;

  std::vector<std::string> silent = args;
  silent.push_back("-silent");
  o = Report(silent);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty());
  EXPECT_TRUE(o.err.empty()) << o.err;

  // An invalid date ends the run; a definition that is no XML fails the report itself.
  o = Report(
      {"-Xmlfile:usage-list.xml", "-Zorpath:.", "-From:31.04.2024", "-To:01.05.2024", "-silent"});
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.err.empty());
  dir_.Write("broken.xml", "<logfile");
  o = Report({"-Xmlfile:broken.xml", "-Zorpath:.", "-From:01.04.2024", "-To:01.05.2024"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("QAV 04.19"), std::string::npos) << o.err;
}

TEST_F(ZorReportE2ETest, DayLogThatCannotBeReadIsNamedAndEndsWithItsOwnStatus) {
  GenerateLogs();
  fs::copy_file(SourceRoot() / "examples" / "usage-list.xml", dir_.path() / "usage-list.xml");
  // The second day's log is there, but as something that cannot be read.
  const fs::path day = dir_.path() / "logs" / "Zor20240102u.rlog";
  ASSERT_TRUE(fs::remove(day));
  fs::create_directories(day);
  const std::vector<std::string> args{"-Xmlfile:usage-list.xml", "-Zorpath:logs",
                                      "-From:01.01.2024", "-To:03.01.2024 23:59:59",
                                      "-Timezone:UTC"};
  const fs::path report = dir_.path() / "reports" / "usage-20240101-20240103.txt";
  Outcome o = Report(args);
  EXPECT_EQ(o.status, 4) << o.err;
  std::string text = EnglishText(1149);
  text.replace(text.find("%1"), 2, report.string());
  text.replace(text.find("%2"), 2, "02.01.2024");
  EXPECT_NE(o.err.find(text), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("QAV 04.26"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(report));

  std::vector<std::string> silent = args;
  silent.push_back("-silent");
  o = Report(silent);
  EXPECT_EQ(o.status, 4);
  EXPECT_TRUE(o.err.empty()) << o.err;
}

TEST_F(ZorReportE2ETest, ReportReplacesALinkButNeverItsOwnInput) {
  GenerateLogs();
  // The report's place holds a link to a file elsewhere: the link is replaced, the file kept.
  const fs::path precious = dir_.Write("elsewhere/keep.txt", "precious");
  dir_.Write("def.xml",
             "<logfile name=\"report\" extension=\"txt\" path=\"out\"><list><username/>"
             "</list></logfile>");
  fs::create_directories(dir_.path() / "out");
  fs::create_symlink(precious, dir_.path() / "out" / "report.txt");
  const std::vector<std::string> period{"-Zorpath:logs", "-From:01.01.2024", "-To:02.01.2024",
                                        "-Timezone:UTC"};
  std::vector<std::string> args = period;
  args.push_back("-Xmlfile:def.xml");
  Outcome o = Report(args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(precious), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_.path() / "out" / "report.txt"));
  EXPECT_FALSE(Read(dir_.path() / "out" / "report.txt").empty());

  // A definition that names a day log of the period as its report is refused; the log stays.
  const fs::path log = dir_.path() / "logs" / "Zor20240101u.rlog";
  const std::string before = Read(log);
  dir_.Write("own.xml",
             "<logfile name=\"Zor20240101u\" extension=\"rlog\" path=\"logs\"><list><username/>"
             "</list></logfile>");
  args = period;
  args.push_back("-Xmlfile:own.xml");
  o = Report(args);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("QAV 04.28"), std::string::npos) << o.err;
  EXPECT_EQ(Read(log), before);
}

// A list of every user of 5 March 2024, as the definition for the day logs written by hand below.
constexpr const char* kUserList = R"(<?xml version="1.0" encoding="UTF-8"?>
<logfile name="users" extension="txt" path="out" separator="semicolon">
  <list><username header="User"/><action header="Action"/></list>
</logfile>
)";

// A day log line of a license taken by user at 08:07:09 on 5 March 2024, as 8-bit bytes.
std::string EventLine(int id, const std::string& user) {
  return "#" + std::to_string(id) + "\t05.03.2024\t08:07:09\t" + user +
         "\t\tpc1\t7\tHOST\t10\t0\t0\t\t12/10/4/0/0/-1/-1\t\t\r\n";
}

// "M\u00fcller" as the report (UTF-16LE) holds it.
const std::string kMuellerInReport("M\0\xFC\0l\0l\0e\0r\0", 12);

// 8-bit day logs are in the code page of the servers' installation: Windows-1252 unless the
// installation's CodePage names another; a name that gives none is said, and Windows-1252 used.
TEST_F(ZorReportE2ETest, EightBitLogsFollowTheInstallationsCodePage) {
  dir_.Write("users.xml", kUserList);
  const std::vector<std::string> args{"-Xmlfile:users.xml", "-Zorpath:logs", "-From:05.03.2024",
                                      "-To:05.03.2024 23:59:59", "-Timezone:UTC"};
  const fs::path report = dir_.path() / "out" / "users.txt";
  struct Row {
    const char* name;
    const char* codePage;  // the installation's value; nullptr for none
    std::string user;      // the bytes of the log
    bool told;             // the value names no code page
  };
  const Row rows[] = {
      {"Windows-1252 by default", nullptr, "M\xFCller", false},
      {"UTF-8 by name", "UTF-8", "M\xC3\xBCller", false},
      {"another code page by number", "850", "M\x81ller", false},
      {"unknown name", "Klingon-1", "M\xFCller", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(dir_.path() / "registry" / "HKLM.reg")
        << "Windows Registry Editor Version 5.00\n\n[Software\\TALVO\\ZOR]\n"
        << (row.codePage ? std::string("\"CodePage\"=\"") + row.codePage + "\"\n" : "");
    dir_.Write("logs/Zor20240305u.rlog", EventLine(1, row.user));
    fs::remove(report);
    const Outcome o = Report(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(Read(report).find(kMuellerInReport), std::string::npos) << Read(report);
    EXPECT_EQ(o.err.find("QAV 04.33") != std::string::npos, row.told) << o.err;
    if (row.told) {
      EXPECT_NE(o.err.find("'Klingon-1'"), std::string::npos) << o.err;
    }
  }
}

// A FIFO in the place of a day log or of the definition is said at once, by name; a log that
// breaks off is said as such, not taken for its end. Nothing waits (each run is bounded).
TEST_F(ZorReportE2ETest, StrangeAndBrokenFilesAreSaidPromptly) {
  dir_.Write("users.xml", kUserList);
  dir_.Write("logs/Zor20240305u.rlog", EventLine(1, "anna"));
  const fs::path fifoLog = dir_.path() / "logs" / "Zor20240305.rlog";
  ASSERT_EQ(::mkfifo(fifoLog.c_str(), 0600), 0);
  const std::vector<std::string> period{"-Zorpath:logs", "-From:05.03.2024",
                                        "-To:05.03.2024 23:59:59", "-Timezone:UTC"};
  std::vector<std::string> args{"-Xmlfile:users.xml"};
  args.insert(args.end(), period.begin(), period.end());
  Outcome o = Report(args);
  // The day's other log was read, and the report says the day is not complete.
  EXPECT_EQ(o.status, 4) << o.err;
  EXPECT_NE(o.err.find("QAV 04.30"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("QAV 04.26"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(fifoLog.string()), std::string::npos) << o.err;
  fs::remove(fifoLog);

  // A log line far longer than any (a file without line feeds, say) ends the file's reading.
  dir_.Write("logs/Zor20240305.rlog", EventLine(2, "ben") + std::string(3 << 20, 'x'));
  o = Report(args);
  EXPECT_NE(o.err.find("QAV 04.32"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Zor20240305.rlog"), std::string::npos) << o.err;
  fs::remove(dir_.path() / "logs" / "Zor20240305.rlog");

  const fs::path fifoDefinition = dir_.path() / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifoDefinition.c_str(), 0600), 0);
  args[0] = "-Xmlfile:fifo.xml";
  o = Report(args);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("QAV 04.30"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("fifo.xml"), std::string::npos) << o.err;
}

// Start-up: without a "Lang:" switch the language of the monitor's settings; the installation's
// name table is said only when it is there and cannot be read (without one, numbers stand in for
// names); no language module beside the program or in the installation ends the run with 3.
TEST_F(ZorReportE2ETest, StartUpLanguageNameTableAndMissingModule) {
  dir_.Write("users.xml", kUserList);
  const std::vector<std::string> args{"-Xmlfile:users.xml", "-Zorpath:nolog", "-Lastdays:1"};
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  dir_.Write("registry/HKCU.reg",
             head + "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Language\"=dword:00000407\n");
  Outcome o = Run(zorreport_, args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.rfind("Bericht [QAV 04.16]", 0), 0u) << o.err;
  o = Report(args);  // "-Lang:1033" first
  EXPECT_EQ(o.err.rfind("Report [QAV 04.16]", 0), 0u) << o.err;

  // The installation names its common folder; the name table there is missing, then damaged.
  dir_.Write("registry/HKLM.reg", head + "[Software\\TALVO\\OVK\\InstallData]\n\"CommonRoot\"=\"" +
                                      dir_.str() + "/common\"\n");
  o = Report(args);
  EXPECT_EQ(o.err.find("TalvoCommon.LIT"), std::string::npos) << o.err;
  dir_.Write("common/TalvoCommon.LIT", "not a name table");
  o = Report(args);
  EXPECT_EQ(o.err.rfind("Report [QAV 11.11]", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("'" + dir_.str() + "/common/TalvoCommon.LIT'"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Report [QAV 04.16]"), std::string::npos) << o.err;
  EXPECT_EQ(o.status, 2);

  // A copy of the program with no language folders beside it.
  fs::create_directories(dir_.path() / "alone");
  fs::copy_file(zorreport_, dir_.path() / "alone" / "zorreport");
  o = Run(dir_.path() / "alone" / "zorreport", args);
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("'" + dir_.str() + "/alone/en-US/ClientToolsResU.dll'"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Resource not found."), std::string::npos) << o.err;
  std::vector<std::string> silent = args;
  silent.push_back("-silent");
  o = Run(dir_.path() / "alone" / "zorreport", silent);
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out + o.err, "");
}

TEST_F(ZorReportE2ETest, SilentRunWritesTheReportAndPrintsNothing) {
  GenerateLogs();
  fs::copy_file(SourceRoot() / "examples" / "usage-list.xml", dir_.path() / "usage-list.xml");
  const Outcome o = Report({"-Xmlfile:usage-list.xml", "-Zorpath:logs", "-From:02.01.2024",
                            "-To:02.01.2024 12:00:00", "-Timezone:UTC", "-silent"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.out.empty());
  EXPECT_TRUE(o.err.empty()) << o.err;
  EXPECT_TRUE(fs::exists(dir_.path() / "reports" / "usage-20240102-20240102.txt"));
}

}  // namespace
