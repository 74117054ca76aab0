/*
 * Replaces a file whole: it writes a mkostemp temporary beside the file, syncs it and renames it
 * over the target, all under an exclusive flock on the containing folder. Every replacement takes
 * that folder lock, so while the lock is held RemoveStaleTemporaries can delete any
 * "<name>.tmp-XXXXXX" left beside the file. The naming rules in CreateTemporaryBeside and
 * RemoveStaleTemporaries must agree, or leftover files would not be recognized.
 */
#include "platform/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zor::platform {
namespace {

constexpr char kTemporaryMarker[] = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;  // the "XXXXXX" of mkostemp

// mkostemp fills its six places only with ASCII letters and digits, so a name with any other
// character there is kept.
bool IsTemporaryLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens the folder itself ("." for an empty name) and blocks on an exclusive flock, retrying after
// EINTR. On any failure the descriptor is closed and fd_ stays -1, so Held is false.
FolderWriteLock::FolderWriteLock(const std::string& folder) {
  const int fd =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return;
    }
  }
  fd_ = fd;
}

FolderWriteLock::~FolderWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
  // Builds "<path>.tmp-XXXXXX" with a terminating NUL in a writable buffer because mkostemp
  // rewrites the X's in place; the chosen name is copied out only when the file was made.
  std::vector<char> name(path.begin(), path.end());
  name.insert(name.end(), kTemporaryMarker, kTemporaryMarker + std::strlen(kTemporaryMarker));
  name.insert(name.end(), kTemporaryLetters, 'X');
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) temporaryPath.assign(name.data());
  return fd;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string prefix = BaseName(path) + kTemporaryMarker;
  DIR* dir = ::opendir(FolderOf(path).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Exact length check: for "HKCU.reg" the prefix "HKCU.reg.tmp-" has 13 characters, so only
    // 19-character names are candidates.
    if (name.size() != prefix.size() + kTemporaryLetters ||
        name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    bool letters = true;
    for (char c : name.substr(prefix.size())) letters = letters && IsTemporaryLetter(c);
    if (letters) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  const FolderWriteLock lock(FolderOf(path));
  if (lock.Held()) RemoveStaleTemporaries(path);
  std::string temp;
  const int fd = CreateTemporaryBeside(path, temp);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is saved before close can overwrite it; the close error is reported only when writing
  // and syncing both succeeded.
  const int write_errno = errno;
  if (::close(fd) != 0 || !written) {
    error = path + ": " + std::strerror(written ? errno : write_errno);
    ::unlink(temp.c_str());
    return false;
  }
  // mkostemp makes the file private; what the tools write is read by every user.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);
  // rename replaces path in one step, so readers see either the old file or the new one.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace zor::platform
