/*
 * Tests a registry kept as one text file per hive. The tests cover where the files are found from
 * the environment, how the process-wide registry is swapped, and that damaged, unwritable,
 * concurrently written, killed or fault-injected saves leave each hive file either as it was or as
 * one finished write left it. Small helpers build string and dword values, set environment
 * variables for one scope, spot leftover temporaries by their ".tmp-" mark, and run a check in a
 * forked child whose exit status carries the result. Parent and child share the temp folder, so
 * what one writes the other sees only through the file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/FileRegistry.h"
#include "platform/MemoryRegistry.h"
#include "support/FileFaultSweep.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

// Builds a string-typed value; only type and text are set, the rest stay as a default-constructed
// RegValue has them.
RegValue Text(std::u16string text) {
  RegValue v;
  v.type = RegType::String;
  v.text = std::move(text);
  return v;
}

RegValue Dword(std::uint32_t d) {
  RegValue v;
  v.type = RegType::Dword;
  v.dword = d;
  return v;
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
 public:
  // Saves the current value before changing it, so the destructor can put it back. A null value
  // unsets the variable rather than setting it empty.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable when it had none before. name_ points at the
  // caller's string, so that string must outlive this object.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was unset at construction, which tells the destructor to unset rather
  // than restore.
  std::optional<std::string> old_;
};

// Scans only the top level of dir; a missing dir makes directory_iterator throw.
bool HasTemporaries(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
  }
  return false;
}

// Runs body in a child process and waits for it; true when it ended with status 0.
template <typename Body>
bool RunInChild(Body body) {
  // The child leaves through _exit, so it skips exit handlers and static destructors copied from
  // the parent. An expectation failing inside body is not reported by the parent; only the
  // returned bool counts.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal counts as failure, as does one ending with a nonzero code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileRegistryTest, FindsItsFilesFromTheEnvironment) {
  struct Row {
    const char* registryDir;
    const char* xdg;
    const char* home;
    Hive hive;
    const char* path;
  };
  // A non-empty ZOR_REGISTRY_DIR wins, and its trailing slash is not doubled. Otherwise the user
  // hive goes under an absolute XDG_CONFIG_HOME, or under HOME/.config, while machine-wide hives
  // go under /etc whatever XDG and HOME hold.
  const Row rows[] = {
      {"/tmp/reg", "/x", "/home/u", Hive::CurrentUser, "/tmp/reg/HKCU.reg"},
      {"/tmp/reg/", nullptr, "/home/u", Hive::LocalMachine, "/tmp/reg/HKLM.reg"},
      {"/tmp/reg", nullptr, "/home/u", Hive::ClassesRoot, "/tmp/reg/HKCR.reg"},
      {nullptr, "/xdg", "/home/u", Hive::CurrentUser, "/xdg/talvo/registry/HKCU.reg"},
      {"", "/xdg", "/home/u", Hive::CurrentUser, "/xdg/talvo/registry/HKCU.reg"},
      {nullptr, nullptr, "/home/u", Hive::CurrentUser, "/home/u/.config/talvo/registry/HKCU.reg"},
      // A relative XDG_CONFIG_HOME is ignored, as the base directory rules ask.
      {nullptr, "rel", "/home/u", Hive::CurrentUser, "/home/u/.config/talvo/registry/HKCU.reg"},
      {nullptr, "/xdg", "/home/u", Hive::LocalMachine, "/etc/talvo/registry/HKLM.reg"},
      {nullptr, "/xdg", "/home/u", Hive::ClassesRoot, "/etc/talvo/registry/HKCR.reg"},
  };
  // The three ScopedEnv objects end with each iteration, so no row sees the previous row's
  // variables.
  for (const Row& row : rows) {
    ScopedEnv dir("ZOR_REGISTRY_DIR", row.registryDir);
    ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
    ScopedEnv home("HOME", row.home);
    EXPECT_EQ(FileRegistry().HivePath(row.hive), row.path) << row.path;
  }
  // A folder given to the constructor is used as is, with the hive's file name appended.
  EXPECT_EQ(FileRegistry("/explicit").HivePath(Hive::CurrentUser), "/explicit/HKCU.reg");
}

TEST(FileRegistryTest, SystemRegistryFollowsTheEnvironmentUntilReplaced) {
  test::TempDir dir;
  ScopedEnv env("ZOR_REGISTRY_DIR", (dir.str() + "/nested/reg").c_str());
  // The folder named in the environment does not exist yet; the first write creates it, nested
  // parents included.
  ASSERT_EQ(SystemRegistry().CreateKey(Hive::CurrentUser, u"Software\\TALVO"), kRegOk);
  const auto file = dir.path() / "nested/reg/HKCU.reg";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(test::TempDir::Read(file),
            "Windows Registry Editor Version 5.00\n\n[Software\\TALVO]\n\n");
  // Masks off file type and special bits, so 0600 is what must remain.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  MemoryRegistry memory;
  // Every SystemRegistry() caller now gets the memory registry, which is empty, so the key made on
  // disk is not found. Passing null brings back the file registry, which still sees the key.
  SetSystemRegistry(&memory);
  EXPECT_EQ(&SystemRegistry(), &memory);
  EXPECT_EQ(SystemRegistry().OpenKey(Hive::CurrentUser, u"Software\\TALVO"), kRegNotFound);
  SetSystemRegistry(nullptr);
  EXPECT_EQ(SystemRegistry().OpenKey(Hive::CurrentUser, u"Software\\TALVO"), kRegOk);
}

TEST(FileRegistryTest, DamagedHiveIsLeftAloneAndReported) {
  test::TempDir dir;
  const std::string damaged =
      "Windows Registry Editor Version 5.00\n\n[Software\\TALVO]\n\"Server\"=\"alpha\"\n"
      "\"Bad\"=\"C:\\dir\"\n";
  // The fifth line, the Bad value, is the one the error message must name.
  const auto file = dir.Write("HKCU.reg", damaged);
  ::chmod(file.c_str(), 0640);
  FileRegistry reg(dir.str());

  testing::internal::CaptureStderr();
  RegValue v;
  // Reads find nothing, not even the Server value that comes before the damaged line. Writes
  // answer kRegBadDb, and the file keeps its bytes, its 0640 mode and no temporary beside it.
  EXPECT_EQ(reg.OpenKey(Hive::CurrentUser, u"Software\\TALVO"), kRegNotFound);
  EXPECT_EQ(reg.QueryValue(Hive::CurrentUser, u"Software\\TALVO", u"Server", v), kRegNotFound);
  EXPECT_EQ(reg.CreateKey(Hive::CurrentUser, u"Software\\Other"), kRegBadDb);
  EXPECT_EQ(reg.SetValue(Hive::CurrentUser, u"Software\\TALVO", u"Server", Text(u"beta")),
            kRegBadDb);
  EXPECT_EQ(reg.DeleteValue(Hive::CurrentUser, u"Software\\TALVO", u"Server"), kRegBadDb);
  const std::string message = testing::internal::GetCapturedStderr();

  EXPECT_NE(message.find(file.string()), std::string::npos) << message;
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
  // First and last match coincide: five calls met the damage, yet it was reported once.
  EXPECT_EQ(message.find(file.string()), message.rfind(file.string())) << "reported more than once";
  EXPECT_EQ(test::TempDir::Read(file), damaged);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
  EXPECT_FALSE(HasTemporaries(dir.path()));
  // The other hives are not affected.
  EXPECT_EQ(reg.CreateKey(Hive::LocalMachine, u"Software"), kRegOk);
}

// Rewriting keeps an existing file's 0644 mode instead of the 0600 a new hive gets. In a folder
// the process may not write to, both a rewrite and a new hive are refused.
TEST(FileRegistryTest, KeepsTheModeOfAnExistingFileAndRefusesAnUnwritableFolder) {
  test::TempDir dir;
  const auto file = dir.Write("HKLM.reg", "Windows Registry Editor Version 5.00\n\n[Software]\n");
  ::chmod(file.c_str(), 0644);
  FileRegistry reg(dir.str());
  ASSERT_EQ(reg.SetValue(Hive::LocalMachine, u"Software", u"v", Dword(7)), kRegOk);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));

  // A folder this user may not write to; root is everyone's owner, so its child becomes nobody.
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_TRUE(RunInChild([&] {
    // Root would pass the permission check, so the child drops its uid first. A failed drop
    // returns false, so the test cannot pass by accident.
    if (::geteuid() == 0 && ::setuid(65534) != 0) return false;
    return reg.SetValue(Hive::LocalMachine, u"Software", u"v", Dword(8)) == kRegAccessDenied &&
           reg.CreateKey(Hive::CurrentUser, u"Software") == kRegAccessDenied;
  }));
  ::chmod(dir.path().c_str(), 0755);
  // The refused write in the child left the parent's value 7 in place.
  RegValue v;
  ASSERT_EQ(reg.QueryValue(Hive::LocalMachine, u"Software", u"v", v), kRegOk);
  EXPECT_EQ(v.dword, 7u);
}

TEST(FileRegistryTest, AnotherProcessSeesWhatOneWrote) {
  test::TempDir dir;
  FileRegistry reader(dir.str());
  const auto key = u"Software\\TALVO\\ZorTools\\ZorMonitor";
  EXPECT_EQ(reader.OpenKey(Hive::CurrentUser, key), kRegNotFound);

  // The texts hold quotes and backslashes, characters outside ASCII, one beyond the 16-bit range,
  // a CRLF and the empty string. Each must come back unchanged through the file.
  const std::u16string texts[] = {u"alpha", u"say \"hi\" to C:\\dir\\",
                                  u"gr\u00fc\u00df \U0001F600", u"two\r\nlines", u""};
  ASSERT_TRUE(RunInChild([&] {
    FileRegistry writer(dir.str());
    bool ok = writer.CreateKey(Hive::CurrentUser, key) == kRegOk;
    int n = 0;
    for (const auto& text : texts) {
      // The names are Server0 to Server4, since u'0' + n gives one digit per text.
      ok = ok && writer.SetValue(Hive::CurrentUser, key, u"Server" + std::u16string(1, u'0' + n++),
                                 Text(text)) == kRegOk;
    }
    return ok &&
           writer.SetValue(Hive::CurrentUser, key, u"RefreshTime", Dword(0xFFFFFFF6)) == kRegOk;
  }));

  // The same object, made before the write, reads the new state: nothing is cached.
  int n = 0;
  for (const auto& text : texts) {
    RegValue v;
    // The names are read back in lower case, so lookups ignore the case of value names.
    ASSERT_EQ(
        reader.QueryValue(Hive::CurrentUser, key, u"server" + std::u16string(1, u'0' + n++), v),
        kRegOk);
    EXPECT_EQ(v.type, RegType::String);
    EXPECT_EQ(v.text, text);
  }
  RegValue v;
  ASSERT_EQ(reader.QueryValue(Hive::CurrentUser, key, u"RefreshTime", v), kRegOk);
  EXPECT_EQ(v.dword, 0xFFFFFFF6u);

  // And the other way round.
  ASSERT_EQ(reader.DeleteValue(Hive::CurrentUser, key, u"Server0"), kRegOk);
  // A fresh registry in another process sees Server0 gone, and enumeration index 0 now yields
  // Server1, the next one written.
  EXPECT_TRUE(RunInChild([&] {
    FileRegistry other(dir.str());
    RegValue gone;
    std::u16string first;
    return other.QueryValue(Hive::CurrentUser, key, u"Server0", gone) == kRegNotFound &&
           other.EnumValue(Hive::CurrentUser, key, 0, first) == kRegOk && first == u"Server1";
  }));
}

TEST(FileRegistryTest, AKilledWriterLeavesTheHiveWhole) {
  test::TempDir dir;
  FileRegistry reg(dir.str());
  const auto key = u"Software\\TALVO\\ZorTools\\ZorMonitor";
  ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, key), kRegOk);
  ASSERT_EQ(reg.SetValue(Hive::CurrentUser, key, u"Server", Text(u"kept")), kRegOk);
  constexpr std::size_t kLength = 100000;
  // Every round has the same length and one repeated letter: rounds 0 and 26 both give 'a', and
  // round 27 gives 'b'.
  auto big = [](int round) {
    return std::u16string(kLength, static_cast<char16_t>(u'a' + round % 26));
  };
  ASSERT_EQ(reg.SetValue(Hive::CurrentUser, key, u"Big", Text(big(0))), kRegOk);

  const auto hiveFile = dir.path() / "HKCU.reg";
  auto HiveSize = [&] {
    std::error_code ec;
    return std::filesystem::file_size(hiveFile, ec);
  };
  // Size with the round-0 value. Every round's text has the same length, so a different size, or
  // the error value a missing file returns, shows a write under way.
  const auto fullSize = HiveSize();
  // A fixed seed makes the chosen counts repeat from run to run.
  std::mt19937 random(20240305);
  for (int kill = 0; kill < 8; ++kill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    // The child reports each finished SetValue with one byte on the pipe and loops until killed. A
    // failed write ends it with status 1, which the signal check below reports.
    if (pid == 0) {
      ::close(pipeFds[0]);
      FileRegistry writer(dir.str());
      for (int round = 1;; ++round) {
        if (writer.SetValue(Hive::CurrentUser, key, u"Big", Text(big(round))) != kRegOk) ::_exit(1);
        unsigned char done = static_cast<unsigned char>(round);
        if (::write(pipeFds[1], &done, 1) != 1) ::_exit(1);
      }
    }
    ::close(pipeFds[1]);
    // Kill after a few finished writes, half of the times while a temporary file is being written.
    const int writes = 1 + static_cast<int>(random() % 3);
    const bool midWrite = random() % 2 == 0;
    int acknowledged = 0;
    unsigned char done = 0;
    while (acknowledged < writes && ::read(pipeFds[0], &done, 1) == 1) ++acknowledged;
    if (midWrite) {
      // Wait until the writer is seen at work (a temporary file, or the hive not at its full
      // size), or give up after a few more writes without a sign.
      ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
      // The loop does not sleep. It spins until a temporary file or a changed size shows, or until
      // three more acknowledgements arrive; the nonblocking read keeps it from stalling between
      // signs.
      for (int more = 0; more < 3 && !HasTemporaries(dir.path()) && HiveSize() == fullSize;) {
        if (::read(pipeFds[0], &done, 1) == 1) {
          ++acknowledged;
          ++more;
        }
      }
      ::fcntl(pipeFds[0], F_SETFL, 0);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Being killed is the only expected end, since the child otherwise never stops.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
    while (::read(pipeFds[0], &done, 1) == 1) ++acknowledged;
    ::close(pipeFds[0]);

    // The pipe was drained after the kill, so acknowledged counts every write the child reported
    // finished.
    RegistryHiveFile hive;
    HiveParseError error;
    ASSERT_EQ(RegistryHiveFile::Parse(test::TempDir::Read(hiveFile), hive, &error), kRegOk)
        << "line " << error.line << ": " << error.reason;
    RegValue v;
    ASSERT_EQ(hive.QueryValue(key, u"Server", v), kRegOk);
    EXPECT_EQ(v.text, u"kept");
    ASSERT_EQ(hive.QueryValue(key, u"Big", v), kRegOk);
    // The last acknowledged write, or the one after it when only the acknowledgement was lost.
    EXPECT_TRUE(v.text == big(acknowledged) || v.text == big(acknowledged + 1))
        << "after " << acknowledged << " writes the value starts with "
        << static_cast<char>(v.text.empty() ? '?' : v.text[0]) << ", length " << v.text.size();

    // Start the next round from the content that is there.
    ASSERT_EQ(reg.SetValue(Hive::CurrentUser, key, u"Big", Text(big(0))), kRegOk);
  }
  // The next write clears what the killed writers left behind.
  EXPECT_FALSE(HasTemporaries(dir.path()));
}

// A settings save with any one of its file calls failed, or every call from one on: the save
// succeeds or fails with a status, the hive holds the old settings or the new ones whole, and no
// temporary file stays behind (but one whose removal itself failed).
TEST(FileRegistryTest, ASaveWithAFailedFileCallKeepsTheOldSettingsOrTheNew) {
  const auto key = u"Software\\TALVO\\ZorTools\\ZorMonitor";
  auto fill = [&](FileRegistry& reg) {
    ASSERT_EQ(reg.CreateKey(Hive::CurrentUser, key), kRegOk);
    ASSERT_EQ(reg.SetValue(Hive::CurrentUser, key, u"Server", Text(u"srv01")), kRegOk);
    ASSERT_EQ(reg.SetValue(Hive::CurrentUser, key, u"Window", Text(std::u16string(5000, u'w'))),
              kRegOk);
  };
  // Each save runs once in a clean folder to record the old and new hive text, then again in a
  // second folder under each injected failure.
  struct Save {
    const char* name;
    std::function<long(FileRegistry&)> run;
  };
  const Save saves[] = {
      {"a value",
       [&](FileRegistry& reg) {
         return reg.SetValue(Hive::CurrentUser, key, u"RefreshTime", Dword(45));
       }},
      // A new key: a hive read as empty would lose every other setting with it.
      {"a key",
       [&](FileRegistry& reg) {
         return reg.CreateKey(Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\ZorMonitor\\Layout");
       }},
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.name);
    test::TempDir expectedDir;
    FileRegistry expectedReg(expectedDir.str());
    fill(expectedReg);
    const std::string oldText = test::TempDir::Read(expectedDir.path() / "HKCU.reg");
    ASSERT_EQ(save.run(expectedReg), kRegOk);
    const std::string newText = test::TempDir::Read(expectedDir.path() / "HKCU.reg");
    ASSERT_NE(oldText, newText);

    test::TempDir dir;
    FileRegistry reg(dir.str());
    const auto hive = dir.path() / "HKCU.reg";
    // Only the hive and its lock file may remain; any other name is a leftover temporary.
    const std::set<std::string> files{"HKCU.reg", "HKCU.reg.lock"};
    for (const bool persistent : {false, true}) {
      test::FileFaultSweep sweep;
      long rc = kRegOk;
      const int calls = sweep.Run(
          persistent,
          [&] {
            // Runs before each faulted save: a fresh folder with the old hive and an empty lock
            // file, so every run starts from the same bytes.
            std::filesystem::remove_all(dir.path());
            std::filesystem::create_directories(dir.path());
            dir.Write("HKCU.reg", oldText);
            dir.Write("HKCU.reg.lock", "");
          },
          [&] { rc = save.run(reg); },
          [&](const test::FileFault& fault) {
            const std::string now = test::TempDir::Read(hive);
            // rc holds the status of the save just made. Success requires the exact new text, and
            // failure the exact old text.
            if (rc == kRegOk) {
              EXPECT_EQ(now, newText);
            } else {
              EXPECT_TRUE(fault.reached) << "failed with no failure: " << rc;
              EXPECT_NE(rc, kRegBadDb) << "a failed read is no damaged file";
              EXPECT_EQ(now, oldText);
            }
            std::set<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
              left.insert(entry.path().filename().string());
            }
            if (left != files) {
              // An extra or missing file is accepted only when a Remove call was among those
              // failed.
              EXPECT_TRUE(fault.Failed("Remove")) << left.size() << " files";
            }
          });
      EXPECT_GT(calls, 10) << "the save makes a call of its own for each step";
    }
  }
}

}  // namespace
}  // namespace zor::platform
