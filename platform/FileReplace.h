// Writing whole files so that a reader never sees half of one, and clearing away what a writer
// that was killed half-way left behind.
#pragma once

#include <string>
#include <string_view>

namespace zor::platform {

// Writes all bytes to an open descriptor, going on after interruptions; false on a failed write.
bool WriteAll(int fd, std::string_view bytes);

// Holds an exclusive lock on a folder while a file in it is replaced. Every writer of these
// files takes it, so under it a temporary file beside the file is one a killed writer left
// behind. Not held when the folder cannot be locked (then nothing may be cleared away).
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& folder);
  ~FolderWriteLock();
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// Creates a new, private temporary file beside path ("<path>.tmp-XXXXXX"); its descriptor, or
// -1 with errno set.
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath);

// Removes the temporary files of path that CreateTemporaryBeside makes; only under the
// FolderWriteLock of its folder.
void RemoveStaleTemporaries(const std::string& path);

// Writes the bytes to a temporary file beside path, flushes it to disk and renames it over path,
// readable by every user (within the umask). On failure path is unchanged, no temporary file
// stays behind, and error names the file and the system's reason. Under the folder's lock it
// first clears away the temporary files of path that a killed writer left.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace zor::platform
