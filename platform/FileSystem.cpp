/*
 * Implements the FileSystem interface over POSIX calls and builds the program's file helpers on
 * top of it. HostFileSystem turns the interface's flags into open flags, retries after EINTR and
 * returns errno values. A process-wide pointer picks the FileSystem every helper goes through, so
 * an installed fake sees each call. FileHandle owns descriptors, FileReplacement runs the Begin,
 * Write, Commit sequence of a write-then-rename replacement, and FolderWriteLock with
 * RemoveStaleTemporaries lets writers of a shared folder clear what a killed writer left.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace zor::platform {
namespace {

// Runs a host call again while a signal interrupts it; the errno of a failure, else 0.
template <typename Call>
int Retry(Call call) {
  // call returns a negative value on failure; errno is read straight after, before anything else
  // can change it.
  for (;;) {
    if (call() >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Anything that is not a file, folder or link (a FIFO, device or socket) counts as Other.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

void Fill(const struct stat& st, FileStatus& status) {
  status.kind = KindOf(st.st_mode);
  status.size = static_cast<std::uint64_t>(st.st_size);
  // Keeps setuid, setgid and sticky along with the rwx bits; FileRegistry masks them off itself.
  status.mode = static_cast<unsigned>(st.st_mode & 07777);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
}

class HostFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, unsigned flags, unsigned mode, int& fd) override {
    fd = -1;
    int host = O_CLOEXEC | O_NOCTTY;
    const bool write = (flags & kOpenWrite) != 0;
    // kOpenRead alone, or no access flag at all, opens read-only; kOpenWrite with kOpenRead opens
    // read-write.
    host |= write ? ((flags & kOpenRead) != 0 ? O_RDWR : O_WRONLY) : O_RDONLY;
    if ((flags & kOpenCreate) != 0) host |= O_CREAT;
    if ((flags & kOpenTruncate) != 0) host |= O_TRUNC;
    if ((flags & kOpenAppend) != 0) host |= O_APPEND;
    if ((flags & kOpenExclusive) != 0) host |= O_EXCL;
    if ((flags & kOpenNoFollow) != 0) host |= O_NOFOLLOW;
    if ((flags & kOpenDirectory) != 0) host |= O_DIRECTORY;
    if ((flags & kOpenUnnamed) != 0) {
      // Naming the file later goes through /proc; without it an unnamed file could never be kept.
      if (::access("/proc/self/fd", X_OK) != 0) return EOPNOTSUPP;
      host |= O_TMPFILE;
    }
    // A FIFO opened for reading blocks until a writer comes; without blocking the type is seen
    // first.
    if ((flags & kOpenRegularOnly) != 0) host |= O_NONBLOCK;
    const int rc =
        Retry([&] { return fd = ::open(path.c_str(), host, static_cast<mode_t>(mode)); });
    if (rc != 0) return rc;
    if ((flags & kOpenRegularOnly) != 0) {
      struct stat st;
      // error stays 0 only for a regular file whose non-blocking flag was cleared; a folder gives
      // EISDIR and any other type gives kNotRegularFile, and then the descriptor is closed.
      int error = ::fstat(fd, &st) != 0 ? errno : 0;
      if (error == 0 && !S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
      // Reads of a regular file never block; the flag is taken back for the caller's later calls.
      if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
      if (error != 0) {
        ::close(fd);
        fd = -1;
        return error;
      }
    }
    return 0;
  }

  int Read(int fd, void* buffer, std::size_t size, std::size_t& done) override {
    ssize_t n = 0;
    const int rc = Retry([&] { return n = ::read(fd, buffer, size); });
    // done is 0 both on an error and at the end of the file; callers tell the two apart by the
    // return value.
    done = rc == 0 ? static_cast<std::size_t>(n) : 0;
    return rc;
  }

  int ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset,
             std::size_t& done) override {
    ssize_t n = 0;
    const int rc = Retry([&] { return n = ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
    done = rc == 0 ? static_cast<std::size_t>(n) : 0;
    return rc;
  }

  int Write(int fd, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = 0;
      const int rc = Retry([&] { return n = ::write(fd, bytes, size); });
      if (rc != 0) return rc;
      // A write that accepts zero bytes would make the loop spin, so it is reported as EIO.
      if (n == 0) return EIO;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }

  int Seek(int fd, std::int64_t offset, int whence, std::uint64_t& position) override {
    // lseek is not retried because it does not block.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0) return errno;
    position = static_cast<std::uint64_t>(at);
    return 0;
  }

  int Truncate(int fd, std::uint64_t size) override {
    return Retry([&] { return ::ftruncate(fd, static_cast<off_t>(size)); });
  }

  int Sync(int fd) override {
    return Retry([&] { return ::fsync(fd); });
  }

  int Close(int fd) override {
    // Linux frees the descriptor even when close reports EINTR: never close it twice.
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
  }

  int StatusOf(int fd, FileStatus& status) override {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    Fill(st, status);
    return 0;
  }

  int Status(const std::string& path, bool followLinks, FileStatus& status) override {
    struct stat st;
    status = FileStatus();
    // lstat describes a link itself; stat describes what it leads to.
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return errno;
    Fill(st, status);
    return 0;
  }

  int Lock(int fd, bool exclusive) override {
    return Retry([&] { return ::flock(fd, exclusive ? LOCK_EX : LOCK_SH); });
  }

  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int RemoveDirectory(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
  }

  int Exchange(const std::string& first, const std::string& second) override {
    // RENAME_EXCHANGE swaps both names in one step; hosts without it fail with the errno values
    // the interface lists.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
  }

  int MakeDirectory(const std::string& path, unsigned mode) override {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  int ChangeMode(const std::string& path, unsigned mode) override {
    // AT_SYMLINK_NOFOLLOW makes a call on a link fail instead of changing its target.
    return ::fchmodat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW) == 0
               ? 0
               : errno;
  }

  int CheckWritable(const std::string& path) override {
    return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }

  int List(const std::string& folder, std::vector<std::string>& names) override {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return errno;
    // readdir returns null both at the end and on an error, so errno is cleared first to tell them
    // apart; a failed listing returns no names.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) names.clear();
    return error;
  }

  int CreateUnique(std::string& pattern, unsigned mode, int& fd) override {
    fd = -1;
    if (const int rc = Retry([&] { return fd = ::mkostemp(pattern.data(), O_CLOEXEC); }); rc != 0)
      return rc;
    // fchmod sets exactly mode, so the umask does not narrow it; if it fails, the new file is
    // closed and removed, so no temporary remains.
    if (::fchmod(fd, static_cast<mode_t>(mode)) == 0) return 0;
    const int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    fd = -1;
    return error;
  }

  int LinkOpenFile(int fd, const std::string& path) override {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Linking the /proc entry with AT_SYMLINK_FOLLOW names the open file itself rather than the
    // /proc link; an existing name fails with EEXIST.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
  }
};

HostFileSystem g_host;
// Starts at the host file system; SetSystemFileSystem swaps it for the whole process.
FileSystem* g_current = &g_host;

}  // namespace

FileSystem& SystemFileSystem() {
  return *g_current;
}

FileSystem& HostFileSystem() {
  return g_host;
}

void SetSystemFileSystem(FileSystem* files) {
  g_current = files != nullptr ? files : &g_host;
}

std::string FileErrorText(int error) {
  if (error == kNotRegularFile) return "Not a regular file";
  return std::strerror(error);
}

// Moving onto itself does nothing; otherwise the current descriptor is closed before the other's
// is taken over.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int FileHandle::Close() {
  if (fd_ < 0) return 0;
  // Release empties the handle before closing, so a second Close returns 0 without closing again.
  return SystemFileSystem().Close(Release());
}

int ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit) {
  FileSystem& files = SystemFileSystem();
  bytes.clear();
  int fd = -1;
  int rc = files.Open(path, kOpenRead | kOpenRegularOnly, 0, fd);
  if (rc != 0) return rc;
  FileHandle handle(fd);
  FileStatus status;
  if ((rc = files.StatusOf(fd, status)) != 0) return rc;
  // A file already larger than limit is refused before anything is read.
  if (status.size > limit) return EFBIG;
  std::string data;
  data.resize(static_cast<std::size_t>(status.size));
  std::size_t have = 0;
  // A file may grow while it is read: read on until the end, within the limit.
  for (;;) {
    if (have == data.size()) {
      // Nearly every file ends where its size said: a small read tells so before the buffer
      // grows (and is filled) for more.
      char probe[4096];
      std::size_t got = 0;
      if ((rc = files.Read(fd, probe, sizeof probe, got)) != 0) return rc;
      if (got == 0) break;
      // have never exceeds data.size(), which is capped at limit, so limit - have cannot wrap
      // around.
      if (got > limit - have) return EFBIG;
      // The buffer at least doubles, fits the probe and holds at least 4096 bytes, capped at
      // limit: with size 0 and a 100-byte probe it grows to min(limit, 4096).
      data.resize(std::min(limit, std::max<std::size_t>({data.size() * 2, have + got, 4096})));
      std::memcpy(data.data() + have, probe, got);
      have += got;
      continue;
    }
    std::size_t got = 0;
    if ((rc = files.Read(fd, data.data() + have, data.size() - have, got)) != 0) return rc;
    if (got == 0) break;
    have += got;
  }
  data.resize(have);
  // The close error is returned too, and bytes is filled only after every step has succeeded.
  if ((rc = handle.Close()) != 0) return rc;
  bytes = std::move(data);
  return 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads the umask by setting and restoring it: 0666 under umask 022 gives 0644.
unsigned NewFileMode(unsigned mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~static_cast<unsigned>(mask) & 07777;
}

int FileReplacement::Begin(const std::string& path, unsigned mode) {
  // Any earlier uncommitted temporary is removed first, so one object owns at most one temporary
  // file.
  Abandon();
  error_ = 0;
  // "/a/HKCU.reg" becomes "/a/HKCU.reg.tmp-XXXXXX", and CreateUnique fills in the X's.
  std::string temporary = path + std::string(kTemporarySuffix) + "XXXXXX";
  int fd = -1;
  if (const int rc = SystemFileSystem().CreateUnique(temporary, mode, fd); rc != 0) return rc;
  file_ = FileHandle(fd);
  path_ = path;
  temporary_ = std::move(temporary);
  return 0;
}

int FileReplacement::Write(std::string_view bytes) {
  if (!Active()) return error_ != 0 ? error_ : EBADF;
  // After the first failure, later writes are skipped and return the same error.
  if (error_ == 0) error_ = SystemFileSystem().Write(file_.Get(), bytes.data(), bytes.size());
  return error_;
}

int FileReplacement::Commit() {
  if (!Active()) return error_ != 0 ? error_ : EBADF;
  FileSystem& files = SystemFileSystem();
  int rc = error_;
  // The sync comes before the rename, so the new content is on disk before its name replaces the
  // old file.
  if (rc == 0) rc = files.Sync(file_.Get());
  // A write that failed late shows when the file is closed.
  if (const int closed = file_.Close(); rc == 0) rc = closed;
  // rename acts on the name at path, so a link there is replaced and its target is left alone.
  if (rc == 0) rc = files.Rename(temporary_, path_);
  if (rc != 0) {
    error_ = rc;
    Abandon();
    return rc;
  }
  // Cleared so that a later Abandon, including the one in the destructor, has nothing left to
  // remove.
  temporary_.clear();
  // The rename reaches the disk with the folder. The content is in place already, so a failed
  // sync of the folder is no failure of the replacement.
  int dirFd = -1;
  if (files.Open(FolderOf(path_), kOpenRead | kOpenDirectory, 0, dirFd) == 0) {
    (void)files.Sync(dirFd);
    (void)files.Close(dirFd);
  }
  return 0;
}

void FileReplacement::Abandon() {
  file_.Reset();
  // Errors from removing the temporary are ignored.
  if (!temporary_.empty()) (void)SystemFileSystem().Remove(temporary_);
  temporary_.clear();
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                          std::string& error) {
  FileReplacement replacement;
  int rc = replacement.Begin(path, mode);
  if (rc == 0) rc = replacement.Write(bytes);
  if (rc == 0) rc = replacement.Commit();
  // error is set only on failure, for example "/a/HKCU.reg: Permission denied".
  if (rc != 0) error = path + ": " + FileErrorText(rc);
  return rc;
}

FolderWriteLock::FolderWriteLock(const std::string& folder) {
  FileSystem& files = SystemFileSystem();
  int fd = -1;
  if (files.Open(folder.empty() ? "." : folder, kOpenRead | kOpenDirectory, 0, fd) != 0) return;
  FileHandle lock(fd);
  // The descriptor is kept only when flock succeeds; otherwise the local handle closes it and Held
  // stays false.
  if (files.Lock(fd, true) == 0) lock_ = std::move(lock);
}

void RemoveStaleTemporaries(const std::string& path) {
  FileSystem& files = SystemFileSystem();
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  // For "/a/HKCU.reg" the prefix is "HKCU.reg.tmp-", and only that prefix followed by exactly six
  // letters or digits is removed.
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporarySuffix);
  std::vector<std::string> names;
  if (files.List(folder, names) != 0) return;
  constexpr std::size_t kLetters = 6;  // the XXXXXX of CreateUnique
  for (const std::string& name : names) {
    if (name.size() != prefix.size() + kLetters || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const bool letters = std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
    // For the root folder the name becomes "/name" rather than "//name"; for a bare path the
    // folder is ".", giving "./name".
    if (letters) (void)files.Remove(folder == "/" ? "/" + name : folder + "/" + name);
  }
}

int ReplaceSharedFile(const std::string& path, std::string_view bytes, std::string& error) {
  const FolderWriteLock lock(FolderOf(path));
  if (lock.Held()) RemoveStaleTemporaries(path);
  // Shared files get 0666 narrowed by the umask, whatever mode the replaced file had.
  return ReplaceFileAtomically(path, bytes, NewFileMode(0666), error);
}

int MakeDirectories(const std::string& path) {
  // Visits each prefix that ends before a slash, searching from the second character so that a
  // leading "/" is not an empty level: "/a/b" checks "/a" and then "/a/b". Each missing level is
  // made with 0777 narrowed by the umask, and EEXIST from another process making it first is
  // accepted.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string level = path.substr(0, end);
    if (!level.empty() && !IsDirectory(level)) {
      const int rc = SystemFileSystem().MakeDirectory(level, 0777);
      if (rc != 0 && rc != EEXIST) return rc;
    }
    if (end == std::string::npos) return 0;
  }
}

bool IsDirectory(const std::string& path) {
  FileStatus status;
  // Follows links, so a link to a folder counts as a folder.
  return SystemFileSystem().Status(path, true, status) == 0 && status.kind == FileKind::Directory;
}

int CheckReadableFolder(const std::string& path) {
  FileSystem& files = SystemFileSystem();
  // "name/" of a file fails with ENOTDIR: the name itself says what is there.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  FileStatus status;
  // ENOTDIR here means a part of the path above the last is not a folder, which is reported as
  // nothing being there.
  if (const int rc = files.Status(name, true, status); rc != 0) return rc == ENOTDIR ? ENOENT : rc;
  if (status.kind != FileKind::Directory) return ENOTDIR;
  // Opening the folder needs the right to read it; reaching "." inside it the right to search it.
  int fd = -1;
  // The descriptor only proves the folder can be opened; it is closed at once and the close error
  // is ignored.
  if (const int rc = files.Open(name + "/.", kOpenRead | kOpenDirectory, 0, fd); rc != 0) return rc;
  (void)files.Close(fd);
  return 0;
}

}  // namespace zor::platform
