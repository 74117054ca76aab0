// The report file takes its place only when it is done: until then, and after a run that is
// dropped, an earlier report stays as it was, and nothing else is left in its folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "reporting/ReportWriter.h"
#include "support/TempDir.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

class ReportWriterTest : public ::testing::Test {
 protected:
  String Path() const { return FromUtf8(dir.str() + "/report.txt"); }
  std::string Bytes() const { return TempDir::Read(dir.path() / "report.txt"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

TEST_F(ReportWriterTest, TakesThePlaceOfTheEarlierReportOnlyWhenClosed) {
  dir.Write("report.txt", "earlier");
  CReportWriter writer;
  ASSERT_EQ(writer.Create(Path()), 0);
  writer.WriteLine(u"AB");
  EXPECT_EQ(Bytes(), "earlier");
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(Bytes(), std::string("A\0B\0\r\0\n\0", 8));
  EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportWriterTest, DroppedReportLeavesTheEarlierOneAndNothingElse) {
  dir.Write("report.txt", "earlier");
  {
    CReportWriter writer;
    ASSERT_EQ(writer.Create(Path()), 0);
    writer.WriteLine(u"new");
    writer.Discard();
    EXPECT_EQ(writer.Close(), 0);  // nothing left to put in place
  }
  {
    CReportWriter unfinished;  // ended without Close, as after a failure
    ASSERT_EQ(unfinished.Create(Path()), 0);
    unfinished.WriteLine(u"new");
  }
  EXPECT_EQ(Bytes(), "earlier");
  EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportWriterTest, LinkInTheReportsPlaceIsReplacedNotWrittenThrough) {
  const fs::path target = dir.Write("elsewhere/precious.txt", "precious");
  fs::create_symlink(target, dir.path() / "report.txt");
  CReportWriter writer;
  ASSERT_EQ(writer.Create(Path()), 0);
  writer.Write(u"R");
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(TempDir::Read(target), "precious");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "report.txt"));
  EXPECT_EQ(Bytes(), std::string("R\0", 2));
}

TEST_F(ReportWriterTest, FolderInTheReportsPlaceIsRefusedAtOnce) {
  fs::create_directories(dir.path() / "report.txt");
  CReportWriter writer;
  EXPECT_EQ(writer.Create(Path()), EISDIR);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

}  // namespace
}  // namespace zor::test
