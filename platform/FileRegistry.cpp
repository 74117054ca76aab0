/*
 * Stores registry hives as text files on disk, one file per hive. Reads load the whole file afresh
 * through ReadHive, which opens only a regular file, and parse it into a RegistryHiveFile; a
 * missing, unreadable or damaged file reads as an empty hive. Writes go through Modify: it makes
 * the folder, takes an exclusive lock on path + ".lock", clears stale temporaries, rereads the
 * hive, applies the change and puts the serialized result in place with ReplaceFileAtomically.
 * Each public call turns std::bad_alloc into kRegOutOfMemory, and ErrnoToReg maps errno values to
 * registry codes.
 */
#include "platform/FileRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Diagnostics.h"
#include "platform/FileSystem.h"

namespace zor::platform {
namespace {

// A value outside the three enumerators falls through the switch to the final return and gets the
// current-user file name.
const char* HiveFileName(Hive hive) {
  switch (hive) {
    case Hive::CurrentUser:
      return "HKCU.reg";
    case Hive::LocalMachine:
      return "HKLM.reg";
    case Hive::ClassesRoot:
      return "HKCR.reg";
  }
  return "HKCU.reg";
}

// Puts exactly one slash between the parts unless dir already ends in one: "a" + "b" and "a/" +
// "b" both give "a/b", and an empty dir gives just the name.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// HOME wins when it is set and non-empty; otherwise the password entry of the real user id is
// looked up, with a 16384-byte buffer for its strings. An empty result means no home folder was
// found, which EnvironmentHivePath turns into an empty path.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

// Permission and read-only-file-system errors become kRegAccessDenied and ENOMEM becomes
// kRegOutOfMemory. Every other value, kNotRegularFile included, becomes kRegWriteFault.
long ErrnoToReg(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return kRegAccessDenied;
    case ENOMEM:
      return kRegOutOfMemory;
    default:
      return kRegWriteFault;
  }
}

// The set is static and process-wide, so each path is reported at most once per process however
// often it is read or written; insert returns false for a path already in it.
void ReportDamaged(const std::string& path, const HiveParseError& error) {
  static std::set<std::string> reported;
  if (!reported.insert(path).second) return;
  WriteDiagnostic("Settings file " + path + " is damaged at line " + std::to_string(error.line) +
                  ": " + error.reason +
                  ". It is left as it is; its settings are not used and no setting is saved to "
                  "it.");
}

// Result of ReadHive: Missing only for ENOENT, Damaged for a parse failure, Failed for any other
// error, whose errno is left in the error argument.
enum class LoadState { Ok, Missing, Damaged, Failed };

// Reads and parses a hive file. `mode` receives the file's permission bits when it exists.
LoadState ReadHive(const std::string& path, RegistryHiveFile& hive, int& error, unsigned* mode) {
  // Reset first, so every return other than Ok leaves an empty hive in the caller's object.
  hive = RegistryHiveFile();
  FileSystem& files = SystemFileSystem();
  // Only a regular file: a FIFO planted in place of the file cannot hang the program.
  int fd = -1;
  if (const int rc = files.Open(path, kOpenRead | kOpenRegularOnly, 0, fd); rc != 0) {
    // A folder or a non-regular file at the path is reported as EACCES, so ErrnoToReg later maps
    // it to kRegAccessDenied rather than to a write fault.
    error = rc == EISDIR || rc == kNotRegularFile ? EACCES : rc;
    return error == ENOENT ? LoadState::Missing : LoadState::Failed;
  }
  FileHandle file(fd);
  FileStatus status;
  if (const int rc = files.StatusOf(fd, status); rc != 0) {
    error = rc;
    return LoadState::Failed;
  }
  // Only the nine rwx bits are kept, dropping setuid, setgid and sticky, so Modify hands a plain
  // permission mode to the replacement.
  if (mode != nullptr) *mode = status.mode & 0777;
  std::string bytes;
  char buf[65536];
  // Reads in 64 KiB chunks until Read reports zero bytes; no size limit applies, so the whole file
  // is held in memory before parsing.
  for (;;) {
    std::size_t got = 0;
    if (const int rc = files.Read(fd, buf, sizeof buf, got); rc != 0) {
      error = rc;
      return LoadState::Failed;
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  HiveParseError parseError;
  long rc = RegistryHiveFile::Parse(bytes, hive, &parseError);
  // Running out of memory while parsing is a failure of this process, not damage in the file, so
  // it is not reported and does not count as Damaged.
  if (rc == kRegOutOfMemory) {
    error = ENOMEM;
    return LoadState::Failed;
  }
  if (rc != kRegOk) {
    ReportDamaged(path, parseError);
    return LoadState::Damaged;
  }
  return LoadState::Ok;
}

}  // namespace

FileRegistry::FileRegistry(std::string directory) : directory_(std::move(directory)) {}

// Resolved again on every call, so a change to the environment takes effect at the next operation.
// With ZOR_REGISTRY_DIR=/tmp/r, CurrentUser gives /tmp/r/HKCU.reg; with it unset, LocalMachine
// gives /etc/talvo/registry/HKLM.reg, and CurrentUser with XDG_CONFIG_HOME=/x gives
// /x/talvo/registry/HKCU.reg.
std::string FileRegistry::EnvironmentHivePath(Hive hive) {
  const char* dir = std::getenv("ZOR_REGISTRY_DIR");
  if (dir != nullptr && *dir != '\0') return Join(dir, HiveFileName(hive));
  if (hive != Hive::CurrentUser) return Join("/etc/talvo/registry", HiveFileName(hive));
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored: only a value that starts with '/' is used, otherwise
  // the home folder's .config is used.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    base = Join(home, ".config");
  }
  return Join(Join(base, "talvo/registry"), HiveFileName(hive));
}

std::string FileRegistry::HivePath(Hive hive) const {
  // A folder given to the constructor overrides the environment completely.
  return directory_ ? Join(*directory_, HiveFileName(hive)) : EnvironmentHivePath(hive);
}

RegistryHiveFile FileRegistry::LoadForReading(Hive hive) const {
  RegistryHiveFile data;
  std::string path = HivePath(hive);
  // Without a path the hive reads as empty, so lookups answer as they would for a hive with no
  // keys.
  if (path.empty()) return data;
  int error = 0;
  // Every outcome other than Ok yields an empty hive and the error code is dropped, so a read
  // never reports an I/O failure, only what the empty hive answers.
  if (ReadHive(path, data, error, nullptr) != LoadState::Ok) data = RegistryHiveFile();
  return data;
}

template <typename Change>
long FileRegistry::Modify(Hive hive, Change change) {
  std::string path = HivePath(hive);
  if (path.empty()) return kRegAccessDenied;
  // The folder is made first because the lock file lives beside the hive and cannot be opened
  // without it.
  if (const int rc = MakeDirectories(FolderOf(path)); rc != 0) return ErrnoToReg(rc);

  FileSystem& files = SystemFileSystem();
  int lockFd = -1;
  // The lock file is created when missing and is never removed; it only carries the flock, and its
  // contents are never read.
  if (const int rc = files.Open(path + ".lock", kOpenRead | kOpenCreate, 0644, lockFd); rc != 0)
    return ErrnoToReg(rc);
  const FileHandle lock(lockFd);  // closing the descriptor releases the lock
  // Blocks until every other writer holding the exclusive flock on the lock file has let it go.
  if (files.Lock(lockFd, true) != 0) return kRegLockFailed;
  // Under the write lock no other writer is busy, so any temporary file left beside the hive is
  // what a killed writer left behind.
  RemoveStaleTemporaries(path);

  RegistryHiveFile data;
  int error = 0;
  // The mode for a hive file that does not exist yet: 0600 for the current user's hive, 0644 for
  // the shared ones. ReadHive overwrites it with an existing file's rwx bits, so a hive at 0640
  // stays 0640 after a write.
  unsigned mode = hive == Hive::CurrentUser ? 0600 : 0644;
  switch (ReadHive(path, data, error, &mode)) {
    case LoadState::Ok:
    case LoadState::Missing:
      break;
    // A damaged file is never overwritten; ReadHive has already reported it.
    case LoadState::Damaged:
      return kRegBadDb;
    case LoadState::Failed:
      return ErrnoToReg(error);
  }
  bool changed = false;
  long rc = change(data, changed);
  // A change that fails or leaves the hive as it was returns before the file is touched, so
  // CreateKey on an existing key causes no rewrite.
  if (rc != kRegOk || !changed) return rc;
  std::string failure;
  // The new file keeps the permissions of the one it replaces.
  if (const int replaced = ReplaceFileAtomically(path, data.Serialize(), mode, failure);
      replaced != 0)
    return ErrnoToReg(replaced);
  return kRegOk;
}

long FileRegistry::OpenKey(Hive hive, std::u16string_view path) {
  // Reads take no lock and rely on writers replacing the file by rename, so a reader gets either
  // the whole old file or the whole new one.
  try {
    return LoadForReading(hive).OpenKey(path);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::CreateKey(Hive hive, std::u16string_view path) {
  try {
    // The hive's CreateKey reports through changed whether the key was new.
    return Modify(hive, [&](RegistryHiveFile& data, bool& changed) {
      return data.CreateKey(path, &changed);
    });
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::QueryValue(Hive hive, std::u16string_view path, std::u16string_view name,
                              RegValue& out) {
  try {
    return LoadForReading(hive).QueryValue(path, name, out);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::SetValue(Hive hive, std::u16string_view path, std::u16string_view name,
                            const RegValue& value) {
  try {
    return Modify(hive, [&](RegistryHiveFile& data, bool& changed) {
      long rc = data.SetValue(path, name, value);
      // Every successful set counts as a change, so the file is rewritten after it.
      changed = rc == kRegOk;
      return rc;
    });
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::DeleteValue(Hive hive, std::u16string_view path, std::u16string_view name) {
  try {
    return Modify(hive, [&](RegistryHiveFile& data, bool& changed) {
      long rc = data.DeleteValue(path, name);
      // A delete that does not return kRegOk leaves the file untouched.
      changed = rc == kRegOk;
      return rc;
    });
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::EnumValue(Hive hive, std::u16string_view path, std::uint32_t index,
                             std::u16string& name) {
  try {
    // Each call reloads the hive, so a write that lands between two calls can shift which value an
    // index names.
    return LoadForReading(hive).EnumValue(path, index, name);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

}  // namespace zor::platform
