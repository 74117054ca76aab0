// The front half of the batch report run: its checks, their messages and the exit status, with a
// server that cannot be reached (the checks run all the same).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/BatchReportRun.h"
#include "app/ZorMonitorArgument.h"
#include "platform/MemoryRegistry.h"
#include "server/MonitorManagerCL.h"
#include "server/RegistryInstallDirectories.h"
#include "support/LanguageModules.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TempDir.h"

namespace zor {
namespace {

// Always reports the same moment, so the period checks of every run measure against the same now.
class FixedClock : public Clock {
 public:
  std::int64_t NowUnixSeconds() const override {
    return DateTimeValue::FromParts(2024, 6, 15, 10, 0, 0).ToUnixSeconds();
  }
};

class BatchReportRunTest : public testing::Test {
 protected:
  // The messages compared below are the English module's texts, so the test is skipped rather than
  // failed when that module was not built.
  void SetUp() override {
    const auto path = test::BuiltLanguageModule("en-US");
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "not built: " << path;
    int status = 0;
    auto module = platform::LoadResourceModule(path.string(), status);
    ASSERT_NE(module, nullptr) << status;
    manager_.SetResourceModule(std::move(module), 1033, 23);
    // A readable definition file, a plain file to offer as a log folder that is not one, and a
    // real logs folder; the rows refer to them through $D.
    dir_.Write("def.xml", "<logfile name=\"r\"><list><username/></list></logfile>");
    dir_.Write("file", "x");
    std::filesystem::create_directories(dir_.path() / "logs");
  }

  // Arguments as on the command line; "$D" stands for the temporary directory. The titles of the
  // messages shown, each with its text.
  int Run(std::vector<std::string> argv, std::vector<std::string>& shown,
          std::int32_t* status = nullptr) {
    // The program name and -createreport go in front, so each row lists only the arguments that
    // vary.
    std::vector<std::string> owned{"zormonitor", "-createreport"};
    for (std::string a : argv) {
      // Replaces every $D in the argument, not only the first, with the temporary directory's
      // path.
      for (std::size_t at; (at = a.find("$D")) != std::string::npos;) a.replace(at, 2, dir_.str());
      owned.push_back(a);
    }
    // These pointers point into owned, which must stay alive and unchanged while the arguments are
    // parsed.
    std::vector<const char*> raw;
    for (const auto& s : owned) raw.push_back(s.c_str());
    CZorMonitorArgument args;
    ParseCommandLine(args, static_cast<int>(raw.size()), raw.data());
    // A fresh interaction and a fresh run for each call, so shown messages and status never carry
    // over; only the manager, clock and fixture files are shared.
    test::ScriptedUserInteraction user;
    CBatchReportRun run(manager_, nullptr, clock_);
    run.SetUserInteraction(&user);
    const int exit = run.Run(args);
    // The status is read from the run after it ended, since the exit code alone does not tell
    // which check failed.
    if (status != nullptr) *status = run.Status();
    shown.clear();
    // Each message becomes "title | text" in UTF-8, the form the expectations are written in.
    for (const auto& m : user.Shown()) shown.push_back(ToUtf8(m.title) + " | " + ToUtf8(m.text));
    return exit;
  }

  // Members are built in declaration order, each scope after the object it installs, and torn down
  // in reverse, so a scope is gone before its object.
  test::TempDir dir_;
  platform::MemoryRegistry registry_;  // no installation, nothing registered
  test::ScopedSystemRegistry registryScope_{registry_};
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesScope_{directories_};
  FixedClock clock_;
  CMonitorManagerCL manager_;
};

// Every check runs and shows its message, after the connection's; only the last failed one's id
// stays as the status. An empty definition text fails both definition checks.
TEST_F(BatchReportRunTest, ChecksShowTheirMessagesAfterTheConnectionsAndEndTheRun) {
  // Every row that gives a server name and is not silent shows this first, as the empty registry
  // registers no server interface.
  const std::string noServer =
      "Report [QAV 19.34] | The interface of the ZOR server is not registered on this computer. "
      "Install the ZOR client software.";
  // A date check's message, built around the text that was given; an empty text still gets it.
  auto badDate = [](const std::string& text) {
    return "Report [QAV 04.14] | The date or time given in '" + text + "' is not valid.";
  };
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::int32_t status;
    std::vector<std::string> shown;
  };
  const std::string d = dir_.str();
  // Each row gives the arguments, the exit code, the last failed check's id as status and the
  // exact messages in order. A -silent row shows nothing yet ends with the same exit and status as
  // its loud twin; in the missing-definition row 413 wins because the folder check fails last.
  const Row rows[] = {
      {"no server name", {}, 2, 424, {"Report [QAV 04.24] | No server name has been given."}},
      {"no server name, silent",
       {"-silent"},
       2,
       424,
       {"Report [QAV 04.24] | No server name has been given."}},
      {"nothing else given",
       {"-Servername:nosuch"},
       2,
       414,
       {noServer, "Report [QAV 04.10] | No report definition file has been given.",
        "Report [QAV 04.15] | The report definition file '' does not exist.", badDate(""),
        badDate("")}},
      {"silent", {"-Servername:nosuch", "-silent"}, 2, 414, {}},
      {"only the connection failed",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2"},
       1,
       1934,
       {noServer}},
      {"only the connection failed, silent",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2", "-silent"},
       1,
       1934,
       {}},
      {"to before from",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-From:02.03.2024", "-To:01.03.2024 12:00"},
       2,
       414,
       {noServer, badDate("01.03.2024 12:00")}},
      {"a bad to ends the run before the folder",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-From:01.03.2024", "-To:31.04.2024",
        "-Readdirect", "-Zorpath:$D/nolog"},
       2,
       414,
       {noServer, badDate("31.04.2024")}},
      {"too many hours",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lasthours:8761"},
       2,
       411,  // the status of both period lengths
       {noServer, "Report [QAV 04.12] | The number of hours must lie between 1 and 8760."}},
      {"missing definition, a year and a day, no default folder",
       {"-Servername:nosuch", "-Xmlfile:$D/none.xml", "-Lastdays:366", "-Readdirect"},
       2,
       413,
       {noServer,
        "Report [QAV 04.15] | The report definition file '" + d + "/none.xml' does not exist.",
        "Report [QAV 04.11] | The number of days must lie between 1 and 365.",
        "Report [QAV 04.13] | No folder with report log files has been given, and the default log "
        "folder does not exist."}},
      {"log folder is a file",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2", "-Readdirect",
        "-Zorpath:$D/file"},
       1,
       435,
       {noServer, "Report [QAV 04.35] | The log folder '" + d + "/file' is not a folder."}},
      {"log folder there",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2", "-Readdirect",
        "-Zorpath:$D/logs"},
       1,
       1934,
       {noServer}},
      {"log folder is not read without -Readdirect",
       {"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2", "-Zorpath:$D/nolog"},
       1,
       1934,
       {noServer}},
  };
  // All rows run against one fixture, sharing its files and manager; the row name in each failure
  // tells which row broke.
  for (const Row& row : rows) {
    std::vector<std::string> shown;
    std::int32_t status = 0;
    EXPECT_EQ(Run(row.args, shown, &status), row.exit) << row.name;
    EXPECT_EQ(status, row.status) << row.name;
    EXPECT_EQ(shown, row.shown) << row.name;
  }
}

// The default log folder is the ZOR data folder the installation names, when it is there.
TEST_F(BatchReportRunTest, DefaultLogFolderIsTheInstallationsDataFolder) {
  // Names the temporary logs folder, which exists at this point, as the installation's data
  // folder.
  ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine,
                           "Windows Registry Editor Version 5.00\n\n"
                           "[Software\\TALVO\\ZOR\\InstallInfo\\Directories]\n\"DataRoot\"=\"" +
                               dir_.str() + "/logs\"\n"),
            platform::kRegOk);
  const std::vector<std::string> args{"-Servername:nosuch", "-Xmlfile:$D/def.xml", "-Lastdays:2",
                                      "-Readdirect"};
  std::vector<std::string> shown;
  // With the default folder found, only the connection fails and the run exits with 1.
  EXPECT_EQ(Run(args, shown), 1);
  EXPECT_EQ(shown.size(), 1u) << "only the connection's message";

  // Without the folder the same arguments also fail the folder check, which raises the exit to 2
  // and adds its message after the connection's.
  std::filesystem::remove(dir_.path() / "logs");
  EXPECT_EQ(Run(args, shown), 2);
  ASSERT_EQ(shown.size(), 2u);
  // The first 18 characters hold the title with its message id.
  EXPECT_EQ(shown[1].substr(0, 18), "Report [QAV 04.13]");
}

}  // namespace
}  // namespace zor
