/*
 * Tests CServerFile: how server names become SRV-*.QRV file names and when two names mean the same
 * server, the UTF-16LE file of three sections and how it reads back, rewrites that go through a
 * new file and leave hard links, symbolic links and other files alone, and the lookup of a
 * server's file in the common root, then the license root, or else the user's data folder. The
 * fixture sets the OVK and License data roots to subfolders of a temporary directory through an
 * in-memory registry. ScopedProcessState puts back environment variables and the working
 * directory, and the last test fails each file call in turn.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "foundation/BOMLittleEndianFile.h"
#include "platform/MemoryRegistry.h"
#include "server/RegistryInstallDirectories.h"
#include "server/ServerFile.h"
#include "support/FileFaultSweep.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

TEST(ServerFileTest, FileNamesAndSameServers) {
  // ':' becomes '-', and both slashes become '%'.
  EXPECT_EQ(CServerFile::FileNameOf(u"srv:2"), u"SRV-srv-2.QRV");
  EXPECT_EQ(CServerFile::FileNameOf(u"a\\b/c"), u"SRV-a%b%c.QRV");

  struct Row {
    const char16_t* a;
    const char16_t* b;
    bool same;
  };
  // Host names compare by their first label, ignoring case: "a.x" and "A.y" match, and "" matches
  // ".corp" because both first labels are empty.
  const Row rows[] = {{u"srv01", u"SRV01.corp.example", true},
                      {u"srv01", u"srv02.corp.example", false},
                      {u"a.x", u"A.y", true},
                      {u"", u"", true},
                      {u"", u".corp", true},
                      // Addresses by their host; two different ports are two servers.
                      {u"srv01:5001", u"SRV01", true},
                      {u"srv01:5001", u"srv01.corp:5001", true},
                      {u"srv01:5001", u"srv01:5002", false},
                      {u"srv01:5001", u"srv02", false},
                      // An IP address is compared whole.
                      {u"10.0.0.1", u"10.0.0.2", false},
                      {u"10.0.0.1:5001", u"10.0.0.1", true},
                      {u"[::1]:47110", u"::1", true},
                      {u"[fd00::1]:5001", u"[fd00::2]:5001", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(CServerFile::SameServerName(row.a, row.b), row.same)
        << ToUtf8(row.a) << " / " << ToUtf8(row.b);
  }
}

class ServerFileFixture : public testing::Test {
 protected:
  // Points the OVK data root at dir/common and the License data root at dir/license; no other root
  // is configured.
  void SetUp() override {
    const std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" +
        dir_.str() + "/common\"\n\n[Software\\TALVO\\License\\InstallInfo\\Directories]\n" +
        "\"DataRoot\"=\"" + dir_.str() + "/license\"\n";
    ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine, text), platform::kRegOk);
  }
  String Path(const std::string& relative) { return FromUtf8(dir_.str() + "/" + relative); }
  // Writes a file with only a primary address: no last-connected name, and an empty partner and
  // IP.
  void Write(const std::string& relative, const char16_t* primary) {
    ASSERT_EQ(CServerFile::WriteServerFile(Path(relative), primary, nullptr, u"", u""), 0);
  }

  test::TempDir dir_;
  platform::MemoryRegistry registry_;
  test::ScopedSystemRegistry scoped_{registry_};
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesScope_{directories_};
};

TEST_F(ServerFileFixture, WritesTheThreeSectionsAndReadsThemBack) {
  const String path = Path("common/SRV-srv01.QRV");
  const String last = u"srv02";
  ASSERT_EQ(CServerFile::WriteServerFile(path, u"srv01", &last, u"srv02", u"10.0.0.2"), 0);
  // A BOM of FF FE, then each UTF-16 unit low byte first, with CRLF line ends.
  std::string expected = "\xFF\xFE";
  for (char16_t c : String(u"[RdsServer]\r\nNetworkAddress=srv01\r\n[ZorPartner]\r\n"
                           u"NetworkAddress=srv02\r\nIPAddress=10.0.0.2\r\n[LastConnected]\r\n"
                           u"NetworkAddress=srv02\r\n")) {
    expected.push_back(static_cast<char>(c & 0xFF));
    expected.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(test::TempDir::Read(ToUtf8(path)), expected);

  // Each output starts as "x" so the read can be seen overwriting it; the failed read below must
  // then clear all three.
  String primary = u"x", partner = u"x", ip = u"x";
  EXPECT_EQ(CServerFile::ReadServerFile(path, primary, partner, ip), 0);
  EXPECT_EQ(primary, u"srv01");
  EXPECT_EQ(partner, u"srv02");
  EXPECT_EQ(ip, u"10.0.0.2");

  EXPECT_NE(CServerFile::ReadServerFile(Path("none.QRV"), primary, partner, ip), 0);
  EXPECT_EQ(primary + partner + ip, u"");
}

TEST_F(ServerFileFixture, RewritesThroughANewFileNeverInPlace) {
  const String path = Path("common/SRV-srv01.QRV");
  Write("common/SRV-srv01.QRV", u"old");
  const std::string file = ToUtf8(path);
  const std::string keep = dir_.str() + "/kept";
  // The hard link keeps the old file's inode reachable, so a truncate or an overwrite in place
  // would show under "kept".
  ASSERT_EQ(::link(file.c_str(), keep.c_str()), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);  // read-only is cleared first

  Write("common/SRV-srv01.QRV", u"new");
  // The old file was never emptied or written over: its content stays whole under the link.
  String primary, partner, ip;
  CServerFile::ReadServerFile(FromUtf8(keep), primary, partner, ip);
  EXPECT_EQ(primary, u"old");
  CServerFile::ReadServerFile(path, primary, partner, ip);
  EXPECT_EQ(primary, u"new");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.str() + "/common")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST_F(ServerFileFixture, ClearsWhatAKilledWriterLeftBeside) {
  const String path = Path("common/SRV-srv01.QRV");
  Write("common/SRV-srv01.QRV", u"old");
  // A writer killed before its rename leaves its replacement behind.
  CBOMLittleEndianFile killed(path);
  ASSERT_EQ(killed.Open(false), 0);
  // Three names are expected below, with only two written by name here, so this open has left a
  // file of its own beside the server file.
  killed.Write(u"[RdsServer]\r\nNetworkAddress=half");
  // A leftover-looking name that belongs to another server file, which the rewrite must not
  // remove.
  const auto other = dir_.Write("common/SRV-srv02.QRV.tmp-keepme", "another file's");

  std::set<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "common")) {
    before.insert(entry.path().filename().string());
  }
  ASSERT_EQ(before.size(), 3u);

  Write("common/SRV-srv01.QRV", u"new");
  std::set<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "common")) {
    after.insert(entry.path().filename().string());
  }
  EXPECT_EQ(after, (std::set<std::string>{"SRV-srv01.QRV", "SRV-srv02.QRV.tmp-keepme"}));
  String primary, partner, ip;
  CServerFile::ReadServerFile(path, primary, partner, ip);
  EXPECT_EQ(primary, u"new");
}

TEST_F(ServerFileFixture, ALinkIsReplacedItselfAndItsTargetLeftAlone) {
  const String path = Path("common/SRV-srv01.QRV");
  const std::string link = ToUtf8(path);
  // Runs once with a read-only target and once with a writable one.
  for (const mode_t mode : {mode_t{0444}, mode_t{0644}}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(dir_.path() / "common");
    std::filesystem::remove_all(dir_.path() / "elsewhere");
    const auto target = dir_.Write("elsewhere/target.QRV", "not a server file of ours");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    std::filesystem::create_directories(dir_.path() / "common");
    // The server file's path is now a symbolic link to a file outside the data root.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    ASSERT_EQ(CServerFile::WriteServerFile(path, u"new", nullptr, u"", u""), 0);
    EXPECT_EQ(test::TempDir::Read(target), "not a server file of ours");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The target's mode is unchanged, so the read-only clearing did not act through the link.
    EXPECT_EQ(st.st_mode & 0777, mode);
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    // lstat sees a regular file, so the link itself was replaced.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    String primary, partner, ip;
    ASSERT_EQ(CServerFile::ReadServerFile(path, primary, partner, ip), 0);
    EXPECT_EQ(primary, u"new");
  }
}

TEST_F(ServerFileFixture, FindsTheFileOfANameInTheCommonThenTheLicenseRoot) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, const char16_t*>> files;  // path, primary address
    const char16_t* display;
    bool found;
    std::string expected;
  };
  // Lookup order shown by the rows: common/SRV-<name>.QRV first, then a license file with that
  // name, then a license file whose primary address names the server (SRV01 matches srv01), with
  // the file pattern matched in any case. When nothing is found, File() names the path a new file
  // would take in the common root.
  const Row rows[] = {
      {"CommonByName",
       {{"common/SRV-srv01.QRV", u"x"}, {"license/SRV-srv01.QRV", u"x"}},
       u"srv01",
       true,
       "common/SRV-srv01.QRV"},
      {"LicenseByAddress",
       {{"license/SRV-old.QRV", u"SRV01"}},
       u"srv01",
       true,
       "license/SRV-old.QRV"},
      {"LicenseByName",
       {{"license/SRV-srv01.QRV", u"other"}},
       u"srv01",
       true,
       "license/SRV-srv01.QRV"},
      {"AnyCaseOfThePattern",
       {{"license/srv-a.qrv", u"srv01"}},
       u"srv01",
       true,
       "license/srv-a.qrv"},
      {"NoneYet", {{"license/SRV-x.QRV", u"srv02"}}, u"srv01", false, "common/SRV-srv01.QRV"},
  };
  for (const Row& row : rows) {
    // Both roots are cleared so each row sees only its own files.
    std::filesystem::remove_all(dir_.str() + "/common");
    std::filesystem::remove_all(dir_.str() + "/license");
    for (const auto& [relative, primary] : row.files) Write(relative, primary);
    CServerFile server(row.display);
    EXPECT_EQ(server.FindServerFile(), row.found) << row.name;
    EXPECT_EQ(server.File().GetFullPath(), Path(row.expected)) << row.name;
  }
}

// Environment variables and the current directory of one test, put back at its end.
class ScopedProcessState {
 public:
  ScopedProcessState() : directory_(std::filesystem::current_path()) {}
  ~ScopedProcessState() {
    // Each variable gets back the value it had before its first Set, or is unset if it had none.
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::filesystem::current_path(directory_);
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first Set of a name saves the old value, so a later Set cannot replace the saved
    // original.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::filesystem::path directory_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(ServerFileDataFolderTest, WithoutTheInstallationsRootsTheUsersDataFolderIsUsed) {
  test::TempDir dir;
  // This test does not use the fixture, so neither data root is registered.
  platform::MemoryRegistry registry;  // no data roots configured
  test::ScopedSystemRegistry scoped(registry);
  ScopedProcessState state;
  // Stray files in the current directory redirect no name.
  ASSERT_EQ(CServerFile::WriteServerFile(FromUtf8(dir.str() + "/cwd/SRV-srv01.QRV"), u"stray",
                                         nullptr, u"", u""),
            0);
  ASSERT_EQ(CServerFile::WriteServerFile(FromUtf8(dir.str() + "/cwd/SRV-x.QRV"), u"srv02", nullptr,
                                         u"", u""),
            0);
  std::filesystem::current_path(dir.path() / "cwd");
  state.Set("HOME", dir.str() + "/home");

  struct Row {
    const char* name;
    std::optional<std::string> xdg;
    std::string folder;
  };
  // An absolute XDG_DATA_HOME is used with talvo appended; an unset or relative one falls back to
  // HOME/.local/share/talvo, as the XDG base-directory rules prescribe.
  const Row rows[] = {
      {"XDG data home", dir.str() + "/xdg", dir.str() + "/xdg/talvo"},
      {"unset", std::nullopt, dir.str() + "/home/.local/share/talvo"},
      {"relative, so not used", std::string("xdg"), dir.str() + "/home/.local/share/talvo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state.Set("XDG_DATA_HOME", row.xdg);
    std::filesystem::remove_all(row.folder);
    CServerFile srv01(u"srv01");
    EXPECT_FALSE(srv01.FindServerFile());
    // Nothing was found, yet File() still names the would-be path in the folder's OVK subfolder.
    EXPECT_EQ(srv01.File().GetFullPath(), FromUtf8(row.folder + "/OVK/SRV-srv01.QRV"));
    CServerFile srv02(u"srv02");
    EXPECT_FALSE(srv02.FindServerFile());

    // What the refresh writes there is found the next time; so is a file of the user's license
    // folder that names the server.
    ASSERT_EQ(CServerFile::WriteServerFile(srv01.File().GetFullPath(), u"srv01", nullptr, u"", u""),
              0);
    EXPECT_TRUE(srv01.FindServerFile());
    // A file in the License subfolder whose primary address SRV02 matches srv02 ignoring case,
    // under a name unrelated to the server.
    ASSERT_EQ(CServerFile::WriteServerFile(FromUtf8(row.folder + "/License/SRV-old.QRV"), u"SRV02",
                                           nullptr, u"", u""),
              0);
    EXPECT_TRUE(srv02.FindServerFile());
    EXPECT_EQ(srv02.File().GetFullPath(), FromUtf8(row.folder + "/License/SRV-old.QRV"));
  }
}

// A server file rewritten with any one of its file calls failed, or every call from one on: the
// write succeeds or fails with its status, the file holds the old addresses or the new ones
// whole, and no temporary file stays behind (but one whose removal itself failed).
TEST_F(ServerFileFixture, ARewriteWithAFailedFileCallKeepsTheOldFileOrTheNew) {
  const String last = u"srv02";
  auto rewrite = [&](const String& path) {
    return CServerFile::WriteServerFile(path, u"new", &last, u"srv02", u"10.0.0.2");
  };
  Write("old/SRV-srv01.QRV", u"old");
  // Reference bytes of the old and the new content, both written outside the common folder that
  // the sweep rebuilds.
  const std::string oldText = test::TempDir::Read(dir_.path() / "old/SRV-srv01.QRV");
  ASSERT_EQ(rewrite(Path("new/SRV-srv01.QRV")), 0);
  const std::string newText = test::TempDir::Read(dir_.path() / "new/SRV-srv01.QRV");

  const String path = Path("common/SRV-srv01.QRV");
  const auto file = dir_.path() / "common/SRV-srv01.QRV";
  // false fails one call only; true fails every call from that one on.
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::int32_t status = 0;
    // Run is given a setup that puts the read-only old file back, the rewrite itself, and a check
    // run after each injected fault.
    const int calls = sweep.Run(
        persistent,
        [&] {
          std::filesystem::remove_all(dir_.path() / "common");
          dir_.Write("common/SRV-srv01.QRV", oldText);
          // Read-only, as an administrator may leave it: the write clears that first.
          ::chmod(file.c_str(), 0444);
        },
        [&] { status = rewrite(path); },
        [&](const test::FileFault& fault) {
          const std::string now = test::TempDir::Read(file);
          // Success must leave the new content whole. A failure must come from a reached fault and
          // leave the old content byte for byte.
          if (status == 0) {
            EXPECT_EQ(now, newText);
          } else {
            EXPECT_TRUE(fault.reached) << "failed with no failure: " << status;
            EXPECT_EQ(now, oldText);
          }
          int files = 0;
          for ([[maybe_unused]] const auto& entry :
               std::filesystem::directory_iterator(dir_.path() / "common")) {
            ++files;
          }
          // A second file may remain only when a Remove call was among those failed.
          if (files != 1) {
            EXPECT_TRUE(fault.Failed("Remove")) << files << " files";
          }
        });
    EXPECT_GT(calls, 10) << "each step of the rewrite is a call of its own";
  }
}

}  // namespace
}  // namespace zor
