#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/FileReplace.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(FileReplaceTest, ReplacesWholeAndClearsWhatAKilledWriterLeft) {
  test::TempDir dir;
  const std::string path = dir.str() + "/ZorLicenseServer-7.1.tlb";
  dir.Write("ZorLicenseServer-7.1.tlb", "old");
  // What a writer killed before its rename leaves behind, twice.
  for (int i = 0; i < 2; ++i) {
    std::string temp;
    const int fd = CreateTemporaryBeside(path, temp);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "half"));
    ::close(fd);
    EXPECT_EQ(temp.rfind(path + ".tmp-", 0), 0u) << temp;
  }
  // Files that only look alike stay.
  const char* const kept[] = {"ZorLicenseServer-7.1.tlb.tmp-AbC12",    // too short
                              "ZorLicenseServer-7.1.tlb.tmp-AbC1234",  // too long
                              "ZorLicenseServer-7.1.tlb.tmp-AbC-12",   // not from mkostemp
                              "ZorLicenseServer-7.1.tlb.backup",
                              "ZorLicenseServer-6.1.tlb.tmp-AbC123"};  // another file's
  for (const char* name : kept) dir.Write(name, "keep");
  ASSERT_EQ(FilesIn(dir.path()).size(), 1u + 2u + std::size(kept));

  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(path, "new", error)) << error;
  EXPECT_EQ(test::TempDir::Read(path), "new");
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert("ZorLicenseServer-7.1.tlb");
  EXPECT_EQ(FilesIn(dir.path()), expected);

  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(FileReplaceTest, AFailedReplaceLeavesTheFileAndNoTemporary) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(dir.str() + "/missing/file.tlb", "x", error));
  EXPECT_NE(error.find("/missing/file.tlb: "), std::string::npos) << error;

  // A directory in the file's place: the rename fails and the temporary goes.
  std::filesystem::create_directories(dir.path() / "taken" / "inside");
  EXPECT_FALSE(ReplaceFileAtomically(dir.str() + "/taken", "x", error));
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"taken"}));
}

TEST(FileReplaceTest, FolderOfAPath) {
  EXPECT_EQ(FolderOf("/a/b/c.tlb"), "/a/b");
  EXPECT_EQ(FolderOf("/c.tlb"), "/");
  EXPECT_EQ(FolderOf("c.tlb"), ".");
}

}  // namespace
}  // namespace zor::platform
