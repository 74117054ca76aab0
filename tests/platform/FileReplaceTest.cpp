/*
 * Tests replacing a shared file whole. A replacement writes a temporary named after the target and
 * renames it over the target. The next replace removes temporaries left by writers that died, but
 * only those matching the target's exact temporary pattern. A failed replace leaves no temporary
 * behind, and FolderOf splits off a path's folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

// Collects bare names, not paths, of the folder's top-level entries, sorted by the set.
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
    const pid_t writer = ::fork();
    if (writer == 0) {
      FileReplacement replacement;
      // Begin creates the temporary with mode 0600 and Write fills it; leaving through _exit
      // abandons the file.
      const bool begun = replacement.Begin(path, 0600) == 0 && replacement.Write("half") == 0;
      ::_exit(begun ? 0 : 1);  // gone before its rename, as if killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const std::string& name : FilesIn(dir.path())) {
    if (name != "ZorLicenseServer-7.1.tlb") {
      // Every leftover starts with the target's full name followed by ".tmp-".
      EXPECT_EQ(name.rfind("ZorLicenseServer-7.1.tlb.tmp-", 0), 0u) << name;
    }
  }
  // Files that only look alike stay.
  const char* const kept[] = {"ZorLicenseServer-7.1.tlb.tmp-AbC12",    // too short
                              "ZorLicenseServer-7.1.tlb.tmp-AbC1234",  // too long
                              "ZorLicenseServer-7.1.tlb.tmp-AbC-12",   // not from mkostemp
                              "ZorLicenseServer-7.1.tlb.backup",
                              "ZorLicenseServer-6.1.tlb.tmp-AbC123"};  // another file's
  for (const char* name : kept) dir.Write(name, "keep");
  // One target, two leftovers and five look-alikes.
  ASSERT_EQ(FilesIn(dir.path()).size(), 1u + 2u + std::size(kept));

  std::string error;
  ASSERT_EQ(ReplaceSharedFile(path, "new", error), 0) << error;
  EXPECT_EQ(test::TempDir::Read(path), "new");
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert("ZorLicenseServer-7.1.tlb");
  // Only the two leftovers went. The look-alikes show that exactly six letters or digits must
  // follow ".tmp-", after this target's own name.
  EXPECT_EQ(FilesIn(dir.path()), expected);

  // umask is read only by setting it, so it is set to 0 and put back at once. The replaced file is
  // expected at 0666 less the mask, not the 0600 of the killed writers.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(FileReplaceTest, AFailedReplaceLeavesTheFileAndNoTemporary) {
  test::TempDir dir;
  std::string error;
  EXPECT_NE(ReplaceSharedFile(dir.str() + "/missing/file.tlb", "x", error), 0);
  EXPECT_NE(error.find("/missing/file.tlb: "), std::string::npos) << error;

  // A directory in the file's place: the rename fails and the temporary goes.
  std::filesystem::create_directories(dir.path() / "taken" / "inside");
  EXPECT_NE(ReplaceSharedFile(dir.str() + "/taken", "x", error), 0);
  // Only the directory stays: the temporary made for the failed rename was removed.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"taken"}));
}

TEST(FileReplaceTest, FolderOfAPath) {
  // A root file keeps "/" as its folder, and a bare name gets ".".
  EXPECT_EQ(FolderOf("/a/b/c.tlb"), "/a/b");
  EXPECT_EQ(FolderOf("/c.tlb"), "/");
  EXPECT_EQ(FolderOf("c.tlb"), ".");
}

}  // namespace
}  // namespace zor::platform
