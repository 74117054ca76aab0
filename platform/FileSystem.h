// Every file and folder the program touches is reached through this interface: one place for the
// rules of the host's file calls (interruptions, close-on-exec, no blocking on a FIFO, links) and
// one place where tests can make any call fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor::platform {

enum class FileKind { Missing, Regular, Directory, Link, Other };

struct FileStatus {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;
  unsigned mode = 0;  // permission bits
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// How Open opens a file. Every file is opened close-on-exec and without becoming a terminal.
enum OpenFlags : unsigned {
  kOpenRead = 0x01,
  kOpenWrite = 0x02,
  kOpenCreate = 0x04,
  kOpenTruncate = 0x08,
  kOpenAppend = 0x10,
  kOpenExclusive = 0x20,  // with kOpenCreate: fails when the name exists (also as a link)
  kOpenNoFollow = 0x40,   // a link as the last part of the path fails with ELOOP
  kOpenRegularOnly =
      0x80,                // opened without blocking; anything but a regular file fails (see below)
  kOpenDirectory = 0x100,  // anything but a folder fails with ENOTDIR
  // With kOpenWrite: path is a folder, and the file made in it has no name until LinkOpenFile
  // gives it one. EOPNOTSUPP where the host cannot do that.
  kOpenUnnamed = 0x200,
};

// Errors are the host's errno values; 0 is success. A file that kOpenRegularOnly refuses fails
// with EISDIR for a folder and kNotRegularFile for anything else (FIFO, device, socket).
inline constexpr int kNotRegularFile = 1000001;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Each call counts once for fault injection, whatever it does inside; interruptions (EINTR) are
  // retried and never reach the caller.
  virtual int Open(const std::string& path, unsigned flags, unsigned mode, int& fd) = 0;
  // Up to size bytes; done is 0 at the end of the file.
  virtual int Read(int fd, void* buffer, std::size_t size, std::size_t& done) = 0;
  virtual int ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset,
                     std::size_t& done) = 0;
  // All of the bytes, or an error.
  virtual int Write(int fd, const void* data, std::size_t size) = 0;
  // whence as lseek's; the new position in `position`.
  virtual int Seek(int fd, std::int64_t offset, int whence, std::uint64_t& position) = 0;
  virtual int Truncate(int fd, std::uint64_t size) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int StatusOf(int fd, FileStatus& status) = 0;
  // The status of path itself when it is a link and followLinks is false.
  virtual int Status(const std::string& path, bool followLinks, FileStatus& status) = 0;
  // Blocks until the lock (shared or exclusive) on the open file is held.
  virtual int Lock(int fd, bool exclusive) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int MakeDirectory(const std::string& path, unsigned mode) = 0;
  // The mode of the name itself: a link is never followed (it fails with EOPNOTSUPP).
  virtual int ChangeMode(const std::string& path, unsigned mode) = 0;
  // 0 when this process may write to the file at path, else the errno that says why not.
  virtual int CheckWritable(const std::string& path) = 0;
  // The names in a folder, without "." and "..", in no particular order.
  virtual int List(const std::string& folder, std::vector<std::string>& names) = 0;
  // Creates a new file named after `pattern` (ending in XXXXXX, replaced) with exactly `mode` and
  // opens it for writing.
  virtual int CreateUnique(std::string& pattern, unsigned mode, int& fd) = 0;
  // Gives a file opened with kOpenUnnamed the name path; EEXIST when the name is taken.
  virtual int LinkOpenFile(int fd, const std::string& path) = 0;
  // Removes an empty folder.
  virtual int RemoveDirectory(const std::string& path) = 0;
  // Swaps two names in one step, whatever each is (file, folder, link); both must exist. EINVAL
  // (or ENOSYS, EOPNOTSUPP) where the host's file system cannot.
  virtual int Exchange(const std::string& first, const std::string& second) = 0;
};

// The file system the program uses: the host's, unless a test installed another.
FileSystem& SystemFileSystem();
// The host's own, whatever is installed (for fakes that pass calls on).
FileSystem& HostFileSystem();
// Installs a file system for the whole process (tests); nullptr restores the host's.
void SetSystemFileSystem(FileSystem* files);

// The host's text for an error of this interface (strerror, or the text for kNotRegularFile).
std::string FileErrorText(int error);

// Helpers built on the calls above, so that a failure of any call inside shows in their result.

// Closes the descriptor when it goes out of scope.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { Reset(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; the error of closing (a write that failed late shows here).
  int Close();
  void Reset() { (void)Close(); }

 private:
  int fd_ = -1;
};

// Opens path with kOpenRead | kOpenRegularOnly and reads it whole. A file longer than limit fails
// with EFBIG and leaves `bytes` empty.
int ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit);

// The folder of a path ("." for a bare name, "/" for a name at the root).
std::string FolderOf(const std::string& path);

// The mode a file made with `mode` gets under the process's umask.
unsigned NewFileMode(unsigned mode);

// A file whose content is replaced whole, so that a reader sees the old or the new content, never
// a mix: written to a new file beside it (close-on-exec, never through a link), synced, renamed
// over path, the folder synced. A link at path is replaced, not its target. Until Commit the
// file at path is untouched; an abandoned replacement leaves no temporary file behind.
class FileReplacement {
 public:
  FileReplacement() = default;
  // Abandons a replacement that was not committed.
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Makes the new file beside path with exactly `mode`: path + kTemporarySuffix + six letters.
  int Begin(const std::string& path, unsigned mode);
  bool Active() const { return file_.IsOpen(); }
  // Appends the bytes; the first failure is kept, and Commit reports it.
  int Write(std::string_view bytes);
  // Marks the replacement failed when the caller could not make its bytes; Commit reports error.
  void Fail(int error) {
    if (error_ == 0) error_ = error;
  }
  // Puts the new content in place. 0, or the error of the first failed step; then path is
  // unchanged and the new file removed.
  int Commit();
  // Drops the new file; path is unchanged.
  void Abandon();

 private:
  std::string path_;
  std::string temporary_;
  FileHandle file_;
  int error_ = 0;
};

// A FileReplacement written whole. On failure error names the file and the reason.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                          std::string& error);

// The suffix of a replacement's temporary files: path + kTemporarySuffix + six characters.
inline constexpr std::string_view kTemporarySuffix = ".tmp-";

// Holds an exclusive lock on a folder while a file in it is replaced. Every writer of such files
// takes it, so under it a temporary file beside the file is one a killed writer left behind. Not
// held when the folder cannot be locked (then nothing may be cleared away).
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& folder);
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

  bool Held() const { return lock_.IsOpen(); }

 private:
  FileHandle lock_;  // closing releases the lock
};

// Removes the temporary files of path that a FileReplacement makes; only under a lock that keeps
// every other writer of path away.
void RemoveStaleTemporaries(const std::string& path);

// ReplaceFileAtomically for a file of a folder that several programs write to: under the folder's
// write lock, after clearing away the temporaries of path that a killed writer left; the new file
// is readable by every user (within the umask).
int ReplaceSharedFile(const std::string& path, std::string_view bytes, std::string& error);

// Makes the folder and every missing folder above it; a folder that is there already is no
// error.
int MakeDirectories(const std::string& path);

bool IsDirectory(const std::string& path);

// Whether the files of a folder can be listed and reached: 0; ENOENT when there is nothing at
// path (or a link leads nowhere); ENOTDIR when it is something else than a folder (a file, a
// FIFO); else the errno that keeps the folder closed (EACCES when it may not be read or
// searched, ELOOP, EIO). A FIFO is never opened, so nothing waits for a writer.
int CheckReadableFolder(const std::string& path);

}  // namespace zor::platform
