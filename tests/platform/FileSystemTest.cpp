// The file seam: its careful replacement, its refusal of what is not a regular file, and the fake
// that fails the calls asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FaultyFileSystem.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemFileSystem(nullptr); }

  std::string Path(const char* name) const { return (dir_.path() / name).string(); }
  std::string Slurp(const std::string& path) const {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, bytes, 1 << 20), 0) << path;
    return bytes;
  }
  // The names in the folder, so that a test sees a temporary file left behind.
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
  }

  test::TempDir dir_;
};

TEST_F(FileSystemTest, ReadWholeFileRefusesWhatIsNotARegularFileWithoutWaiting) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes = "left";
  EXPECT_EQ(ReadWholeFile(fifo, bytes, 100), kNotRegularFile);
  EXPECT_EQ(ReadWholeFile(dir_.path().string(), bytes, 100), EISDIR);
  EXPECT_EQ(ReadWholeFile(Path("missing"), bytes, 100), ENOENT);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(FileErrorText(kNotRegularFile), "Not a regular file");
}

TEST_F(FileSystemTest, ReadWholeFileKeepsToItsLimit) {
  std::string error;
  ASSERT_EQ(ReplaceFileAtomically(Path("f"), std::string(100, 'x'), 0644, error), 0) << error;
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(Path("f"), bytes, 100), 0);
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_EQ(ReadWholeFile(Path("f"), bytes, 99), EFBIG);
  EXPECT_TRUE(bytes.empty());

  // A file whose size tells nothing of its text, as those under /proc, is read to its end: the
  // memory map of a test program runs over several small reads.
  ASSERT_EQ(ReadWholeFile("/proc/self/maps", bytes, 1 << 24), 0);
  EXPECT_GT(bytes.size(), 4096u);
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(ReadWholeFile("/proc/self/maps", bytes, 5000), EFBIG);
}

TEST_F(FileSystemTest, ReplacingALinkReplacesTheLinkNotItsTarget) {
  const std::string target = Path("target");
  const std::string link = Path("link");
  std::string error;
  ASSERT_EQ(ReplaceFileAtomically(target, "old", 0644, error), 0);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(ReplaceFileAtomically(link, "new", 0600, error), 0) << error;
  EXPECT_EQ(Slurp(target), "old");
  EXPECT_EQ(Slurp(link), "new");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(link).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Every call of a replacement failed in turn: each run either replaces the file or fails with
// the error named, leaves the old content and no temporary file.
TEST_F(FileSystemTest, AFailureAtAnyCallOfAReplacementLeavesTheOldFile) {
  const std::string path = Path("settings");
  std::string error;
  ASSERT_EQ(ReplaceFileAtomically(path, "old", 0644, error), 0);
  FaultyFileSystem faulty(HostFileSystem());
  SetSystemFileSystem(&faulty);
  int n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 50) << "the replacement never succeeds";
    faulty.FailNthCall(n, EIO);
    error.clear();
    const int rc = ReplaceFileAtomically(path, "new", 0644, error);
    faulty.ClearFailures();
    if (rc == 0) break;
    EXPECT_EQ(rc, EIO) << "call " << n;
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_EQ(Slurp(path), "old") << "call " << n;
    EXPECT_EQ(Entries(), 1u) << "call " << n;
  }
  EXPECT_GT(n, 5) << "each step of the replacement is a call of its own";
  EXPECT_EQ(Slurp(path), "new");
}

TEST_F(FileSystemTest, ExchangeSwapsNamesOfAnyKindAndRemoveDirectoryOnlyEmptyFolders) {
  FileSystem& files = SystemFileSystem();
  dir_.Write("folder/table", "table");
  dir_.Write("target", "target");
  fs::create_symlink("target", dir_.path() / "link");
  ASSERT_EQ(files.Exchange(Path("folder"), Path("link")), 0);
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "folder"));
  EXPECT_EQ(Slurp(Path("link/table")), "table");
  EXPECT_EQ(Slurp(Path("target")), "target");
  EXPECT_EQ(files.Exchange(Path("folder"), Path("missing")), ENOENT);
  EXPECT_EQ(files.RemoveDirectory(Path("link")), ENOTEMPTY);
  EXPECT_EQ(files.RemoveDirectory(Path("folder")), ENOTDIR);  // a link, not followed
  ASSERT_EQ(files.Remove(Path("link/table")), 0);
  EXPECT_EQ(files.RemoveDirectory(Path("link")), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "link"));
}

TEST_F(FileSystemTest, TheFakeFailsOnceOrFromACallOn) {
  FaultyFileSystem faulty(HostFileSystem());
  FileStatus status;
  faulty.FailNthCall(2, EACCES);
  EXPECT_EQ(faulty.Status(Path("."), true, status), 0);
  EXPECT_EQ(faulty.Status(Path("."), true, status), EACCES);
  EXPECT_EQ(faulty.Status(Path("."), true, status), 0);
  faulty.FailFromCall(1, ENOSPC);
  EXPECT_EQ(faulty.Status(Path("."), true, status), ENOSPC);
  EXPECT_EQ(faulty.Status(Path("."), true, status), ENOSPC);
  faulty.ClearFailures();
  EXPECT_EQ(faulty.Status(Path("."), true, status), 0);
  EXPECT_EQ(faulty.Calls(), 6);
}

// Root reads every folder, so the refusals of rights come from the fake here; the e2e script
// log_folder_rights.sh meets them as an unprivileged user.
TEST_F(FileSystemTest, AFolderIsReadableOnlyWhenItIsAFolderThatOpens) {
  const std::string folder = Path("logs");
  const std::string file = Path("file");
  const std::string fifo = Path("fifo");
  const std::string loop = Path("loop");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
  ASSERT_EQ(::symlink("logs", Path("link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", Path("dangling").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {folder, 0},
      {folder + "/", 0},
      {Path("link"), 0},
      {Path("missing"), ENOENT},
      {Path("dangling"), ENOENT},
      {file + "/sub", ENOENT},
      {file, ENOTDIR},
      {file + "/", ENOTDIR},
      {fifo, ENOTDIR},  // returns at once: nothing opens the FIFO
      {loop, ELOOP},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckReadableFolder(c.path), c.error) << c.path;

  // The folder's status is there, but opening it is refused (the call after the status).
  FaultyFileSystem faulty(HostFileSystem());
  SetSystemFileSystem(&faulty);
  faulty.FailNthCall(2, EACCES);
  EXPECT_EQ(CheckReadableFolder(folder), EACCES);
  EXPECT_EQ(faulty.Log(), (std::vector<std::string>{"Status", "Open"}));
}

}  // namespace
}  // namespace zor::platform
