// The page, JSON and tables are replaced all or nothing: a failure at any file call leaves every
// old output as it was, links in an output's place are replaced and their targets left alone,
// and what a killed run left is cleared by the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/FileFaultSweep.h"
#include "support/TempDir.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageOutputs.h"

namespace zor::usage {
namespace {

namespace fs = std::filesystem;

UsageFigures Figures() {
  CUsageAnalyzer analyzer(1709280000, 1709366400, true);  // 1 March 2024, UTC
  return analyzer.Finish({});
}

// Every name below the folder (links not followed): its kind and content.
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const fs::path& folder) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[name] = "folder";
    } else if (it->is_regular_file()) {
      tree[name] = test::TempDir::Read(it->path());
    } else {
      tree[name] = "other";
    }
  }
  return tree;
}

// The part of a tree that one output (usage.json, usage-csv or usage.html) makes up.
Tree Output(const Tree& tree, const std::string& output) {
  Tree part;
  for (const auto& [name, what] : tree) {
    if (name == output || name.rfind(output + "/", 0) == 0) part[name] = what;
  }
  return part;
}

const char* const kOutputs[] = {"usage.json", "usage-csv", "usage.html"};

Tree Outputs(const Tree& tree) {
  Tree all;
  for (const char* output : kOutputs) all.merge(Output(tree, output));
  return all;
}

void WriteOldOutputs(const test::TempDir& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    fs::remove_all(entry.path());
  dir.Write("usage.json", "old json");
  dir.Write("usage-csv/items.csv", "old items");
  dir.Write("usage-csv/timeline.csv", "old timeline");
  dir.Write("usage.html", "old page");
}

// What a run writes into an empty folder.
Tree Fresh(const UsageFigures& figures) {
  test::TempDir dir;
  std::vector<std::string> notes;
  EXPECT_EQ(WriteUsageOutputs(dir.str() + "/usage", figures, notes), std::vector<std::string>{});
  return Snapshot(dir.path());
}

// Temporary folders made while it lives go under `folder`.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const char* folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder, 1);
  }
  ~ScopedTemporaryFolder() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(UsageOutputs, EveryOutputIsTheNewOneOrEveryOneTheOldWhateverFileCallFails) {
  const UsageFigures figures = Figures();
  const Tree fresh = Fresh(figures);
  ASSERT_EQ(fresh.size(), 2u + 1 + 8);
  // The sweep writes the outputs some hundred times, each synced: in memory where there is a
  // file system there, so the syncs cost nothing (the swaps and their failures are the same).
  std::optional<ScopedTemporaryFolder> inMemory;
  if (fs::is_directory("/dev/shm")) inMemory.emplace("/dev/shm");
  test::TempDir dir;
  inMemory.reset();
  WriteOldOutputs(dir);
  const Tree old = Snapshot(dir.path());
  const std::string base = dir.str() + "/usage";
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    const int calls = sweep.Run(
        persistent, [&] { WriteOldOutputs(dir); },
        [&] { errors = WriteUsageOutputs(base, figures, notes); },
        [&](const test::FileFault& fault) {
          const Tree now = Snapshot(dir.path());
          if (errors.empty()) {
            EXPECT_EQ(Outputs(now), fresh);
          } else if (!persistent) {
            EXPECT_EQ(Outputs(now), old) << errors.front();
            EXPECT_EQ(errors.back(), "no output was replaced");
          } else {
            // Every call failing from one swap on, the undo fails too: each output is whole, and
            // the run says which are new.
            bool mixed = false;
            for (const char* output : kOutputs) {
              const Tree part = Output(now, output);
              EXPECT_TRUE(part == Output(old, output) || part == Output(fresh, output)) << output;
              mixed = mixed || part != Output(old, output);
            }
            if (mixed) {
              EXPECT_NE(errors.back().find("could not be put back"), std::string::npos);
            }
          }
          // A single failure while writing leaves nothing behind; one while clearing away may.
          if (!persistent && fault.reached && !fault.Failed("Remove") &&
              !fault.Failed("RemoveDirectory") && !fault.Failed("List") &&
              !fault.Failed("Status")) {
            EXPECT_EQ(now.size(), Outputs(now).size());
          }
          // The next run clears what is left and writes every output.
          if (now.size() != Outputs(now).size()) {
            std::vector<std::string> again;
            EXPECT_EQ(WriteUsageOutputs(base, figures, again), std::vector<std::string>{});
            EXPECT_EQ(Snapshot(dir.path()), fresh);
          }
        });
    EXPECT_GT(calls, 40);
  }
}

// The host's file system without the swap of two names in one step, as on some network file
// systems: the outputs are then swapped by renames.
class NoExchange final : public platform::FileSystem {
 public:
  int Open(const std::string& p, unsigned f, unsigned m, int& fd) override {
    return host_.Open(p, f, m, fd);
  }
  int Read(int fd, void* b, std::size_t s, std::size_t& d) override {
    return host_.Read(fd, b, s, d);
  }
  int ReadAt(int fd, void* b, std::size_t s, std::uint64_t o, std::size_t& d) override {
    return host_.ReadAt(fd, b, s, o, d);
  }
  int Write(int fd, const void* d, std::size_t s) override { return host_.Write(fd, d, s); }
  int Seek(int fd, std::int64_t o, int w, std::uint64_t& p) override {
    return host_.Seek(fd, o, w, p);
  }
  int Truncate(int fd, std::uint64_t s) override { return host_.Truncate(fd, s); }
  int Sync(int fd) override { return host_.Sync(fd); }
  int Close(int fd) override { return host_.Close(fd); }
  int StatusOf(int fd, platform::FileStatus& s) override { return host_.StatusOf(fd, s); }
  int Status(const std::string& p, bool f, platform::FileStatus& s) override {
    return host_.Status(p, f, s);
  }
  int Lock(int fd, bool e) override { return host_.Lock(fd, e); }
  int Rename(const std::string& a, const std::string& b) override { return host_.Rename(a, b); }
  int Remove(const std::string& p) override { return host_.Remove(p); }
  int MakeDirectory(const std::string& p, unsigned m) override { return host_.MakeDirectory(p, m); }
  int ChangeMode(const std::string& p, unsigned m) override { return host_.ChangeMode(p, m); }
  int CheckWritable(const std::string& p) override { return host_.CheckWritable(p); }
  int List(const std::string& f, std::vector<std::string>& n) override { return host_.List(f, n); }
  int CreateUnique(std::string& p, unsigned m, int& fd) override {
    return host_.CreateUnique(p, m, fd);
  }
  int LinkOpenFile(int fd, const std::string& p) override { return host_.LinkOpenFile(fd, p); }
  int RemoveDirectory(const std::string& p) override { return host_.RemoveDirectory(p); }
  int Exchange(const std::string&, const std::string&) override { return EINVAL; }

 private:
  platform::FileSystem& host_ = platform::HostFileSystem();
};

TEST(UsageOutputs, ALinkInAnOutputsPlaceIsReplacedAndItsTargetLeftAlone) {
  const UsageFigures figures = Figures();
  const Tree fresh = Fresh(figures);
  NoExchange noExchange;
  for (const bool swapped : {true, false}) {
    SCOPED_TRACE(swapped ? "swapped in one step" : "swapped by renames");
    if (!swapped) platform::SetSystemFileSystem(&noExchange);
    test::TempDir dir;
    dir.Write("elsewhere/items.csv", "their items");
    dir.Write("their-page.html", "their page");
    fs::create_directory_symlink("elsewhere", dir.path() / "usage-csv");
    fs::create_symlink("their-page.html", dir.path() / "usage.html");
    std::vector<std::string> notes;
    EXPECT_EQ(WriteUsageOutputs(dir.str() + "/usage", figures, notes), std::vector<std::string>{});
    platform::SetSystemFileSystem(nullptr);
    Tree expected = fresh;
    expected["elsewhere"] = "folder";
    expected["elsewhere/items.csv"] = "their items";
    expected["their-page.html"] = "their page";
    EXPECT_EQ(Snapshot(dir.path()), expected);
    EXPECT_TRUE(notes.empty());
  }
}

TEST(UsageOutputs, WhatIsInAnOutputsWayFailsTheRunBeforeAnythingIsReplaced) {
  const UsageFigures figures = Figures();
  struct Case {
    const char* name;
    void (*block)(const test::TempDir& dir);
    const char* says;
  };
  const Case cases[] = {
      {"a file where the tables' folder goes",
       [](const test::TempDir& dir) {
         fs::remove_all(dir.path() / "usage-csv");
         dir.Write("usage-csv", "in the way");
       },
       "/usage-csv: Not a directory"},
      {"a folder where the page goes",
       [](const test::TempDir& dir) {
         fs::remove(dir.path() / "usage.html");
         dir.Write("usage.html/index.html", "a site");
       },
       "/usage.html: Is a directory"},
      {"a FIFO where the JSON goes",
       [](const test::TempDir& dir) {
         fs::remove(dir.path() / "usage.json");
         ASSERT_EQ(::mkfifo((dir.path() / "usage.json").c_str(), 0644), 0);
       },
       "/usage.json: Not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    WriteOldOutputs(dir);
    c.block(dir);
    const Tree before = Snapshot(dir.path());
    std::vector<std::string> notes;
    const std::vector<std::string> errors = WriteUsageOutputs(dir.str() + "/usage", figures, notes);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(c.says), std::string::npos) << errors.front();
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(UsageOutputs, WhatAKilledRunLeftIsClearedAndNothingElse) {
  const UsageFigures figures = Figures();
  test::TempDir dir;
  // A killed run's temporaries: a file, a folder of tables.
  dir.Write("usage.json.tmp-Ab12Cd", "half a json");
  dir.Write("usage.html.tmp-x9Y8z7", "half a page");
  dir.Write("usage-csv.tmp-QwErTy/items.csv", "half a table");
  dir.Write("usage-csv.tmp-QwErTy/timeline.csv.tmp-aaaaaa", "half a table");
  // Not this run's: other outputs, other lengths, a folder with a file of the user's.
  const Tree kept = {{"report.json.tmp-Ab12Cd", "another program's"},
                     {"usage.json.tmp-Ab12Cd7", "not of the pattern"},
                     {"usage.json.tmp-Ab-2Cd", "not of the pattern"},
                     {"usage-csv.tmp-Keep01", "folder"},
                     {"usage-csv.tmp-Keep01/notes.txt", "the user's"}};
  for (const auto& [name, what] : kept) {
    if (what != "folder") dir.Write(name, what);
  }
  std::vector<std::string> notes;
  ASSERT_EQ(WriteUsageOutputs(dir.str() + "/usage", figures, notes), std::vector<std::string>{});
  Tree expected = Fresh(figures);
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(Snapshot(dir.path()), expected);
}

TEST(UsageOutputs, AnOldTablesFolderWithFilesOfOthersIsKeptBesideAndNamed) {
  const UsageFigures figures = Figures();
  test::TempDir dir;
  WriteOldOutputs(dir);
  dir.Write("usage-csv/notes.txt", "the user's");
  std::vector<std::string> notes;
  ASSERT_EQ(WriteUsageOutputs(dir.str() + "/usage", figures, notes), std::vector<std::string>{});
  ASSERT_EQ(notes.size(), 1u);
  const Tree now = Snapshot(dir.path());
  EXPECT_EQ(Outputs(now), Fresh(figures));
  // The old folder keeps only the user's file, under a name the note gives.
  const std::size_t at = notes[0].find(dir.str() + "/usage-csv.tmp-");
  ASSERT_NE(at, std::string::npos) << notes[0];
  const std::string kept = fs::path(notes[0].substr(at)).filename().string();
  EXPECT_EQ(now.at(kept + "/notes.txt"), "the user's");
  EXPECT_EQ(now.size(), Outputs(now).size() + 2);
}

}  // namespace
}  // namespace zor::usage
