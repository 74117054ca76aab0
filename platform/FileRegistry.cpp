#include "platform/FileRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Diagnostics.h"

namespace zor::platform {
namespace {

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

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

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

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

void ReportDamaged(const std::string& path, const HiveParseError& error) {
  static std::set<std::string> reported;
  if (!reported.insert(path).second) return;
  WriteDiagnostic("Settings file " + path + " is damaged at line " + std::to_string(error.line) +
                  ": " + error.reason +
                  ". It is left as it is; its settings are not used and no setting is saved to "
                  "it.");
}

enum class LoadState { Ok, Missing, Damaged, Failed };

// Reads and parses a hive file. `mode` receives the file's permission bits when it exists.
LoadState ReadHive(const std::string& path, RegistryHiveFile& hive, int& error, mode_t* mode) {
  hive = RegistryHiveFile();
  // Non-blocking so that a FIFO planted in place of the file cannot hang the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? LoadState::Missing : LoadState::Failed;
  }
  FdCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    return LoadState::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = EACCES;
    return LoadState::Failed;
  }
  if (mode != nullptr) *mode = st.st_mode & 0777;
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return LoadState::Failed;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  HiveParseError parseError;
  long rc = RegistryHiveFile::Parse(bytes, hive, &parseError);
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

long WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoToReg(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return kRegOk;
}

std::string TempPrefix(const std::string& path) {
  return path + ".tmp-";
}

// Under the write lock no other writer is busy, so any temporary file left beside the hive is
// what a killed writer left behind.
void RemoveStaleTemporaries(const std::string& dir, const std::string& path) {
  std::string prefix = std::filesystem::path(TempPrefix(path)).filename().string();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
  }
  ::closedir(d);
}

// Writes data to a temporary file beside path, syncs it and renames it over path.
long ReplaceFile(const std::string& dir, const std::string& path, const std::string& data,
                 mode_t mode) {
  std::string name = TempPrefix(path) + "XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoToReg(errno);
  long rc = kRegOk;
  if (::fchmod(fd, mode) != 0) rc = ErrnoToReg(errno);
  if (rc == kRegOk) rc = WriteAll(fd, data);
  if (rc == kRegOk && ::fsync(fd) != 0) rc = ErrnoToReg(errno);
  if (::close(fd) != 0 && rc == kRegOk) rc = ErrnoToReg(errno);
  if (rc == kRegOk && ::rename(buf.data(), path.c_str()) != 0) rc = ErrnoToReg(errno);
  if (rc != kRegOk) {
    ::unlink(buf.data());
    return rc;
  }
  // The rename itself reaches the disk with the folder; the new content is in place already, so a
  // failure here is not reported as a failed write.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return kRegOk;
}

}  // namespace

FileRegistry::FileRegistry(std::string directory) : directory_(std::move(directory)) {}

std::string FileRegistry::EnvironmentHivePath(Hive hive) {
  const char* dir = std::getenv("ZOR_REGISTRY_DIR");
  if (dir != nullptr && *dir != '\0') return Join(dir, HiveFileName(hive));
  if (hive != Hive::CurrentUser) return Join("/etc/talvo/registry", HiveFileName(hive));
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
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
  return directory_ ? Join(*directory_, HiveFileName(hive)) : EnvironmentHivePath(hive);
}

RegistryHiveFile FileRegistry::LoadForReading(Hive hive) const {
  RegistryHiveFile data;
  std::string path = HivePath(hive);
  if (path.empty()) return data;
  int error = 0;
  if (ReadHive(path, data, error, nullptr) != LoadState::Ok) data = RegistryHiveFile();
  return data;
}

template <typename Change>
long FileRegistry::Modify(Hive hive, Change change) {
  std::string path = HivePath(hive);
  if (path.empty()) return kRegAccessDenied;
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ErrnoToReg(ec.value());

  int lockFd = ::open((path + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (lockFd < 0) return ErrnoToReg(errno);
  FdCloser closer(lockFd);  // closing the descriptor releases the lock
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) return kRegLockFailed;
  }
  RemoveStaleTemporaries(dir, path);

  RegistryHiveFile data;
  int error = 0;
  mode_t mode = hive == Hive::CurrentUser ? 0600 : 0644;
  switch (ReadHive(path, data, error, &mode)) {
    case LoadState::Ok:
    case LoadState::Missing:
      break;
    case LoadState::Damaged:
      return kRegBadDb;
    case LoadState::Failed:
      return ErrnoToReg(error);
  }
  bool changed = false;
  long rc = change(data, changed);
  if (rc != kRegOk || !changed) return rc;
  return ReplaceFile(dir, path, data.Serialize(), mode);
}

long FileRegistry::OpenKey(Hive hive, std::u16string_view path) {
  try {
    return LoadForReading(hive).OpenKey(path);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long FileRegistry::CreateKey(Hive hive, std::u16string_view path) {
  try {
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
    return LoadForReading(hive).EnumValue(path, index, name);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

}  // namespace zor::platform
