// End to end: the built zorusage reads the day logs of the built zor-simulator, and the same log
// through the simulator's report stream on a loopback port; the page it writes is opened in
// headless Chromium, which must run its script without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SimulatedServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zor::test::BuiltProgram;
using zor::test::RunShell;
using zor::test::ShellQuote;

std::string Read(const fs::path& p) {
  return zor::test::TempDir::Read(p);
}

// A server with four days of activity and one session of its own.
constexpr const char* kScenario = R"([server]
name = E2EUSAGE
serial = 4711
end-date = 31.12.2030

[packet 1]
name = Office
system 1 = total 2, limit 1
module 1 = total 5

[client 101]
computer = PC-101
user = anna
domain = CORP
program = Design
login = 04.03.2024 08:00
packet = 1
systems = 1
modules = 1

[events]
01.03.2024 09:00 OUT 101
01.03.2024 17:00 IN 101
02.03.2024 10:00 OUT 101 status=1270

[report]
activity-days = 4
activity-from = 01.03.2024
)";

// Fixture giving each test a fresh temporary folder with empty registry and data folders, the
// scenario file and a registry prepared by zor-setup, so no test sees another's outputs or server.
class ZorUsageE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    // BuiltProgram gives an empty path for a program that is not built; the asserts below then end
    // SetUp and the test body is not run.
    usage_ = BuiltProgram("zorusage");
    simulator_ = BuiltProgram("zor-simulator");
    const fs::path setup = BuiltProgram("zor-setup");
    ASSERT_FALSE(usage_.empty()) << "zorusage is not built";
    ASSERT_FALSE(simulator_.empty()) << "zor-simulator is not built";
    ASSERT_FALSE(setup.empty()) << "zor-setup is not built";
    fs::create_directories(dir_.path() / "registry");
    fs::create_directories(dir_.path() / "data");
    dir_.Write("scenario.txt", kScenario);
    // zor-setup writes its registry under the temporary folder because ZOR_REGISTRY_DIR points
    // there; its output is discarded and only its exit status counts.
    ASSERT_EQ(RunShell("ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") + " " +
                       ShellQuote(setup.string()) + " >/dev/null 2>&1"),
              0);
    // Opened in append mode so the entries zor-setup wrote stay; this adds a DataRoot value naming
    // the temporary data folder, with a trailing slash.
    std::ofstream(dir_.path() / "registry" / "HKLM.reg", std::ios::app)
        << "\n[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" << dir_.str()
        << "/data/\"\n";
  }

  // Starts the simulator on a free loopback port and writes its server file; the port or 0.
  int StartServer() {
    // StartSimulator answers 0 when the simulator could not be started; the server file is written
    // only for a real port, so a test asserting a non-zero port never reaches zorusage with a
    // server file naming port 0.
    const int port =
        zor::test::StartSimulator(shells_, simulator_, dir_, "sim", "--role standalone");
    if (port != 0) zor::test::WriteServerFile(dir_, "E2EUSAGE", port);
    return port;
  }

  // zorusage with the switches; its exit status.
  int Usage(const std::vector<std::string>& args) {
    // The cd makes relative outputs such as out/files land in the temporary folder; TZ, LC_ALL and
    // the fixed -From/-To window (01.03 to 04.03.2024, the scenario's four activity days) keep the
    // figures the same on every host, and timeout bounds a hung run; -To is quoted as one word
    // because it holds a space.
    std::string command = "cd " + ShellQuote(dir_.str()) +
                          " && exec env ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") +
                          " TZ=UTC LC_ALL=C.UTF-8 timeout 60 " + ShellQuote(usage_.string()) +
                          " -Lang:1033 -From:01.03.2024 " + ShellQuote("-To:04.03.2024 23:59:59") +
                          " -Timezone:UTC";
    for (const std::string& a : args) command += " " + ShellQuote(a);
    // stdout and stderr are overwritten on each call, so a failure message always shows the stderr
    // of the run just made.
    return RunShell(command + " >" + ShellQuote(dir_.str() + "/stdout") + " 2>" +
                    ShellQuote(dir_.str() + "/stderr"));
  }

  // The figures of a JSON output without its head (which names the inputs).
  std::string Figures(const std::string& base) {
    const std::string json = Read(dir_.path() / (base + ".json"));
    // The text is cut at the first figure so the head, which differs between a day-folder run and
    // a server-stream run, is left out; without that key the result is empty.
    const std::size_t at = json.find("\"bucketSeconds\"");
    return at == std::string::npos ? std::string() : json.substr(at);
  }

  zor::test::TempDir dir_;
  fs::path usage_;
  fs::path simulator_;
  // Handed to StartSimulator, which starts the simulator through it for the test's duration.
  zor::test::BackgroundShells shells_;
};

TEST_F(ZorUsageE2ETest, TheReportStreamAndTheDayFilesGiveTheSameFigures) {
  ASSERT_NE(StartServer(), 0);
  // The first run reads the day files the simulator wrote under logs, the second asks the same
  // server by name for its report stream.
  ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/logs", "-Output:out/files"}), 0)
      << Read(dir_.path() / "stderr");
  ASSERT_EQ(Usage({"-Servername:E2EUSAGE", "-Output:out/stream"}), 0)
      << Read(dir_.path() / "stderr");
  const std::string files = Figures("out/files");
  // The scenario has one client holding one system at a time, so the peak is 1; this check also
  // keeps two empty Figures results from passing as equal.
  ASSERT_NE(files.find("\"peak\":1"), std::string::npos) << files.substr(0, 2000);
  EXPECT_EQ(files, Figures("out/stream"));
  const std::string page = Read(dir_.path() / "out" / "stream.html");
  EXPECT_NE(page.find("server E2EUSAGE"), std::string::npos);
  // The tables go into a folder named after the output with -csv added, here files-csv for
  // out/files.
  for (const char* table : {"items", "timeline", "heatmap", "episodes", "denials", "open-borrows",
                            "server-events", "load-duration"}) {
    EXPECT_TRUE(fs::exists(dir_.path() / "out" / "files-csv" / (std::string(table) + ".csv")))
        << table;
  }
}

TEST_F(ZorUsageE2ETest, AServerThatIsNotThereWritesNothing) {
  // Nothing listens on port 1 of the loopback address, so the run ends with status 1; a missing
  // log folder ends with status 2, and neither run leaves a page.
  ASSERT_EQ(Usage({"-Servername:127.0.0.1:1", "-Output:out/none", "-silent"}), 1);
  EXPECT_FALSE(fs::exists(dir_.path() / "out" / "none.html"));
  ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/no-such-folder", "-Output:out/none"}), 2);
  EXPECT_FALSE(fs::exists(dir_.path() / "out" / "none.html"));
}

TEST_F(ZorUsageE2ETest, AnOutputThatCannotBeWrittenLeavesEveryOldOneAsItWas) {
  ASSERT_NE(StartServer(), 0);
  struct Case {
    const char* name;
    const char* blocked;  // made a folder, or a file, in place of an output
    bool folder;
    std::vector<std::string> names;  // in the output folder afterwards
  };
  // Each case names the output replaced by something in its way and the full sorted listing
  // expected afterwards: the blocker stays, and every other old output is still there.
  const Case cases[] = {
      {"a folder where the page goes",
       "old.html",
       true,
       {"old-csv", "old-csv/items.csv", "old.html", "old.html/index.html", "old.json"}},
      {"a file where the tables go", "old-csv", false, {"old-csv", "old.html", "old.json"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty out folder with all three old outputs written again.
    fs::remove_all(dir_.path() / "out");
    dir_.Write("out/old.json", "old json");
    dir_.Write("out/old-csv/items.csv", "old items");
    dir_.Write("out/old.html", "old page");
    // The old output is removed before its blocker is written, so a folder with index.html, or a
    // plain file, stands where the page or the tables folder went.
    fs::remove_all(dir_.path() / "out" / c.blocked);
    dir_.Write(std::string("out/") + c.blocked + (c.folder ? "/index.html" : ""), "in the way");
    ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/logs", "-Output:out/old"}), 1);
    const std::string said = Read(dir_.path() / "stderr");
    // The error names the blocked path followed by ": ", and says that no output was replaced.
    EXPECT_NE(said.find(std::string("out/") + c.blocked + ": "), std::string::npos) << said;
    EXPECT_NE(said.find("no output was replaced"), std::string::npos) << said;
    std::vector<std::string> names;
    // Paths relative to out, sorted, so the comparison does not depend on the order of the
    // directory listing.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "out"))
      names.push_back(fs::relative(entry.path(), dir_.path() / "out").string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    // The output that was not blocked must keep its old content too, not only its name.
    if (c.folder) {
      EXPECT_EQ(Read(dir_.path() / "out" / "old-csv" / "items.csv"), "old items");
    } else {
      EXPECT_EQ(Read(dir_.path() / "out" / "old.html"), "old page");
    }
    EXPECT_EQ(Read(dir_.path() / "out" / "old.json"), "old json");
  }
}

TEST_F(ZorUsageE2ETest, AFolderTakesTheOutputsUnderTheDefaultNameAndALinkInPlaceIsReplaced) {
  ASSERT_NE(StartServer(), 0);
  // A linked tables' folder, and what a run killed while writing left behind.
  dir_.Write("elsewhere/items.csv", "their items");
  fs::create_directories(dir_.path() / "out");
  // The relative link target resolves from the out folder to the sibling elsewhere folder.
  fs::create_directory_symlink("../elsewhere", dir_.path() / "out" / "usage-csv");
  dir_.Write("out/usage.json.tmp-Ab12Cd", "half a json");
  // With or without a trailing slash, an existing folder gets the outputs under the name usage;
  // the second run also shows that outputs from the first run are replaced.
  for (const char* output : {"-Output:out/", "-Output:out"}) {
    SCOPED_TRACE(output);
    ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/logs", output}), 0)
        << Read(dir_.path() / "stderr");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "out"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly three names: the temporary file left behind is gone, and no other temporary file
    // remains.
    EXPECT_EQ(names, (std::vector<std::string>{"usage-csv", "usage.html", "usage.json"}));
    // The link is replaced by a real folder rather than written through, which the checks on
    // elsewhere below confirm.
    EXPECT_FALSE(fs::is_symlink(dir_.path() / "out" / "usage-csv"));
    EXPECT_TRUE(fs::exists(dir_.path() / "out" / "usage-csv" / "heatmap.csv"));
    // out without a slash was taken as the folder, not as a base name for out.html.
    EXPECT_FALSE(fs::exists(dir_.path() / "out.html"));
  }
  std::vector<std::string> theirs;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "elsewhere"))
    theirs.push_back(entry.path().filename().string());
  EXPECT_EQ(theirs, std::vector<std::string>{"items.csv"});
  EXPECT_EQ(Read(dir_.path() / "elsewhere" / "items.csv"), "their items");
}

TEST_F(ZorUsageE2ETest, ThePageRunsInChromiumWithoutAScriptError) {
  // A missing browser fails the test rather than skipping it: a skip would hide a broken page
  // (scripts/setup.sh installs it).
  ASSERT_EQ(RunShell("command -v chromium >/dev/null 2>&1"), 0)
      << "chromium is not installed (scripts/setup.sh installs it)";
  ASSERT_NE(StartServer(), 0);
  ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/logs", "-Output:out/page"}), 0)
      << Read(dir_.path() / "stderr");
  const std::string page = "file://" + dir_.str() + "/out/page.html";
  // HOME and the profile folder point into the temporary folder so no profile of the host is read
  // or changed; timeout stops a browser that hangs.
  const std::string chromium =
      "HOME=" + ShellQuote(dir_.str()) + " timeout 90 chromium --headless --no-sandbox " +
      "--disable-gpu --no-first-run --user-data-dir=" + ShellQuote(dir_.str() + "/profile") +
      " --enable-logging=stderr --v=0 ";
  // The script marks the page when it ran to its end; the console shows any error it raised.
  ASSERT_EQ(RunShell(chromium + "--dump-dom " + ShellQuote(page) + " >" +
                     ShellQuote(dir_.str() + "/dom.html") + " 2>" +
                     ShellQuote(dir_.str() + "/console.txt")),
            0)
      << Read(dir_.path() / "console.txt");
  EXPECT_NE(Read(dir_.path() / "dom.html").find("data-usage-ready=\"ok\""), std::string::npos);
  const std::string console = Read(dir_.path() / "console.txt");
  // Any console line fails the test, not only an uncaught error, so the page must log nothing at
  // all.
  EXPECT_EQ(console.find("Uncaught"), std::string::npos) << console;
  EXPECT_EQ(console.find("CONSOLE"), std::string::npos) << console;
  ASSERT_EQ(
      RunShell(chromium + "--hide-scrollbars --window-size=1280,1600 --screenshot=" +
               ShellQuote(dir_.str() + "/page.png") + " " + ShellQuote(page) + " >/dev/null 2>&1"),
      0);
  const std::string png = Read(dir_.path() / "page.png");
  // A screenshot of more than 10000 bytes whose bytes 1 to 3 read PNG shows the page was drawn and
  // saved.
  ASSERT_GT(png.size(), 10000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A site's generated logs with damaged lines mixed in: every damaged line is refused and counted,
// and the figures are those of the clean logs, the page as light.
TEST_F(ZorUsageE2ETest, DamagedLinesAmongGeneratedOnesAreRefusedAndChangeNoFigure) {
  const fs::path loggen = BuiltProgram("zor-loggen");
  ASSERT_FALSE(loggen.empty()) << "zor-loggen is not built";
  // A fixed seed makes the clean logs the same on every run: four days from 1.3.2024.
  ASSERT_EQ(
      RunShell(ShellQuote(loggen.string()) + " --folder " + ShellQuote(dir_.str() + "/clean") +
               " --first-day 1.3.2024 --days 4 --users 2000 --events 3000 --seed 7 "
               ">/dev/null 2>&1"),
      0);
  // Each kind of damage on each day, ASCII text as UTF-16LE behind the day's lines.
  const std::vector<std::string> damage = {
      "\tanna.kellerCORP\tPC-0001\t77\t0A0B0C0D\t20\t0\t0\tEngineering\t1003/40/39/10/0/0/"
      "0\t2005/20/3/5/0/0/0\t2/{d}.10.0.0/0/0",
      "\tanna.keller\tCORP\tPC-0001\t77\t0A0B0C0D\t25\t0\t0\tEngineering\t1003/40/39/10/0/"
      "0/0\t\t0",
      "\tanna.keller\tCORP\tPC-0001\t77\t0A0B0C0D\t20\t0\t0\t1003/40/39/10/0/0/0\t1004/"
      "40/39/10/0/0/0\t\t0"};
  fs::create_directories(dir_.path() / "damaged");
  // Counts every appended line; with four day files, 10 hours of 4 lines each give 160, matching
  // 40 for each of the four refusal counts checked below.
  int injected = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "clean")) {
    const std::string name = entry.path().filename().string();
    // The two characters at offset 9 of the file name are the day of month; stoi drops a leading
    // zero, so 05 gives 5.3.2024, the form the date field is written in.
    const std::string day = std::to_string(std::stoi(name.substr(9, 2))) + ".3.2024";
    std::string text;
    for (int hour = 8; hour < 18; ++hour) {
      for (const std::string& kind : damage) {
        // Line numbers run from 900001 up; hours below 10 get a leading zero, so hour 8 gives
        // 08:30:00.
        std::string line = "#" + std::to_string(900000 + ++injected) + "\t" + day + "\t" +
                           (hour < 10 ? "0" : "") + std::to_string(hour) + ":30:00" + kind;
        // The first damaged line carries a {d} placeholder, filled with the day.
        if (const auto at = line.find("{d}"); at != std::string::npos) line.replace(at, 3, day);
        text += line + "\r\n";
      }
      // One more line per hour with the date 31.2.2024, which no calendar has.
      text += "#" + std::to_string(900000 + ++injected) + "\t31.2.2024\t10:00:00\tben\tCORP\t" +
              "PC-2\t7\tH\t20\t0\t0\tEngineering\t1003/40/1/10/0/0/0\t\t0\r\n";
    }
    std::string wide;
    for (const char c : text) {
      wide.push_back(c);
      wide.push_back('\0');
    }
    // The widened lines follow the day file's own bytes with no mark between them.
    dir_.Write("damaged/" + name, Read(entry.path()) + wide);
  }
  ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/clean", "-Output:out/clean"}), 0)
      << Read(dir_.path() / "stderr");
  ASSERT_EQ(Usage({"-Zorpath:" + dir_.str() + "/damaged", "-Output:out/damaged"}), 0)
      << Read(dir_.path() / "stderr");
  const std::string clean = Figures("out/clean");
  ASSERT_NE(clean.find("\"sessions\""), std::string::npos);
  EXPECT_EQ(Figures("out/damaged"), clean);
  const std::string json = Read(dir_.path() / "out" / "damaged.json");
  // Every injected line is refused, none of the generated ones.
  EXPECT_NE(json.find("\"linesRefused\":" + std::to_string(injected) + ","), std::string::npos)
      << json.substr(0, 3000);
  EXPECT_NE(json.find("\"refused\":{\"time\":40,\"fields\":40,\"action\":40,\"bundle\":40}"),
            std::string::npos)
      << json.substr(0, 3000);
  const auto cleanPage = fs::file_size(dir_.path() / "out" / "clean.html");
  // The damaged page may exceed the clean one by less than 20000 bytes, so the refused lines add
  // little to it.
  EXPECT_LT(fs::file_size(dir_.path() / "out" / "damaged.html"), cleanPage + 20000);
}

}  // namespace
