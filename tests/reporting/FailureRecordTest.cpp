// Where a silent run keeps its failures: beside the report, else in the current directory, and
// never through a link or into something that is not a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "reporting/Reporting.h"
#include "support/TempDir.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Runs in a folder of its own as the current directory.
class FailureRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::create_directories(dir_.path() / "cwd");
    fs::current_path(dir_.path() / "cwd");
  }
  void TearDown() override { fs::current_path(previous_); }

  bool Append(const std::string& folder) {
    return CReporting::AppendFailure(FromUtf8(folder), u"Report [QAV 04.24]", u"failed",
                                     DateTimeValue::FromParts(2024, 3, 1, 10, 0, 0));
  }
  // True when the file holds an entry (UTF-16LE).
  static bool HasEntry(const fs::path& file) {
    return test::TempDir::Read(file).find(std::string("f\0a\0i\0l\0e\0d\0", 12)) !=
           std::string::npos;
  }

  test::TempDir dir_;

 private:
  fs::path previous_;
};

TEST_F(FailureRecordTest, FolderThatDoesNotExistSendsTheEntryToTheCurrentDirectory) {
  ASSERT_TRUE(Append(dir_.str() + "/no/such/folder"));
  EXPECT_TRUE(HasEntry(dir_.path() / "cwd" / "Reporting.err"));
  EXPECT_FALSE(fs::exists(dir_.path() / "no"));
}

TEST_F(FailureRecordTest, LinkIsReplacedAndItsTargetLeftAlone) {
  const fs::path target = dir_.Write("elsewhere/.profile", "precious\n");
  fs::create_directories(dir_.path() / "out");
  fs::create_symlink(target, dir_.path() / "out" / "Reporting.err");
  ASSERT_TRUE(Append(dir_.str() + "/out"));
  EXPECT_EQ(test::TempDir::Read(target), "precious\n");
  EXPECT_FALSE(fs::is_symlink(dir_.path() / "out" / "Reporting.err"));
  EXPECT_TRUE(HasEntry(dir_.path() / "out" / "Reporting.err"));

  // A link that leads nowhere makes no file where it points.
  fs::remove(dir_.path() / "out" / "Reporting.err");
  fs::create_symlink(dir_.path() / "elsewhere" / "new", dir_.path() / "out" / "Reporting.err");
  ASSERT_TRUE(Append(dir_.str() + "/out"));
  EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere" / "new"));
  EXPECT_TRUE(HasEntry(dir_.path() / "out" / "Reporting.err"));
}

TEST_F(FailureRecordTest, FifoIsLeftAloneAndTheEntryGoesToTheCurrentDirectory) {
  fs::create_directories(dir_.path() / "out");
  ASSERT_EQ(::mkfifo((dir_.path() / "out" / "Reporting.err").c_str(), 0600), 0);
  ASSERT_TRUE(Append(dir_.str() + "/out"));
  EXPECT_TRUE(fs::is_fifo(dir_.path() / "out" / "Reporting.err"));
  EXPECT_TRUE(HasEntry(dir_.path() / "cwd" / "Reporting.err"));
}

}  // namespace
}  // namespace zor
