/*
 * Wraps another FileSystem and forwards each operation to it unless this call is the one chosen to
 * fail. Every operation first goes through Injected, which under the mutex bumps calls_, appends
 * the operation's name to log_, and returns error_ when the count reaches failAt_, or passes it
 * while failOn_ is set. A failed call does not reach real_, except Close, which always closes.
 * Open, Read, ReadAt, Status, List and CreateUnique reset their out parameters before the check,
 * so a failed call leaves fd at -1, done at 0, names empty or status default.
 */
#include "platform/FaultyFileSystem.h"

namespace zor::platform {

void FaultyFileSystem::FailNthCall(int n, int error) {
  const std::lock_guard lock(mutex_);
  // Counts from the calls already made: with 5 made, n = 2 fails call 7 only; n = 0 sets failAt_
  // to a number already passed, so nothing fails.
  failAt_ = calls_ + n;
  failOn_ = false;
  error_ = error;
}

void FaultyFileSystem::FailFromCall(int n, int error) {
  const std::lock_guard lock(mutex_);
  // Same numbering, but failOn_ makes every later call fail too: with 3 calls made and n = 1,
  // calls 4, 5, 6 and on all fail.
  failAt_ = calls_ + n;
  failOn_ = true;
  error_ = error;
}

void FaultyFileSystem::ClearFailures() {
  const std::lock_guard lock(mutex_);
  // A failAt_ of 0 is the mark Injected checks for no failure; calls_ and log_ are kept.
  failAt_ = 0;
  failOn_ = false;
  error_ = 0;
}

int FaultyFileSystem::Calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FaultyFileSystem::Log() const {
  const std::lock_guard lock(mutex_);
  return log_;
}

int FaultyFileSystem::Injected(const char* name) {
  const std::lock_guard lock(mutex_);
  // Counted and logged before deciding, so Calls and Log include the calls that fail.
  ++calls_;
  log_.emplace_back(name);
  if (failAt_ == 0) return 0;
  if (calls_ == failAt_ || (failOn_ && calls_ > failAt_)) return error_;
  return 0;
}

int FaultyFileSystem::Open(const std::string& path, unsigned flags, unsigned mode, int& fd) {
  // Set before the check so an injected failure hands back -1 rather than a stale descriptor.
  fd = -1;
  if (const int rc = Injected("Open")) return rc;
  return real_.Open(path, flags, mode, fd);
}

int FaultyFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& done) {
  done = 0;
  if (const int rc = Injected("Read")) return rc;
  return real_.Read(fd, buffer, size, done);
}

int FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset,
                             std::size_t& done) {
  done = 0;
  if (const int rc = Injected("ReadAt")) return rc;
  return real_.ReadAt(fd, buffer, size, offset, done);
}

int FaultyFileSystem::Write(int fd, const void* data, std::size_t size) {
  if (const int rc = Injected("Write")) return rc;
  return real_.Write(fd, data, size);
}

int FaultyFileSystem::Seek(int fd, std::int64_t offset, int whence, std::uint64_t& position) {
  if (const int rc = Injected("Seek")) return rc;
  return real_.Seek(fd, offset, whence, position);
}

int FaultyFileSystem::Truncate(int fd, std::uint64_t size) {
  if (const int rc = Injected("Truncate")) return rc;
  return real_.Truncate(fd, size);
}

int FaultyFileSystem::Sync(int fd) {
  if (const int rc = Injected("Sync")) return rc;
  return real_.Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  // Injected is still consulted, but real_.Close runs regardless so the descriptor is released; an
  // injected error takes precedence over the real result.
  const int rc = Injected("Close");
  const int closed = real_.Close(fd);
  return rc != 0 ? rc : closed;
}

int FaultyFileSystem::StatusOf(int fd, FileStatus& status) {
  if (const int rc = Injected("StatusOf")) return rc;
  return real_.StatusOf(fd, status);
}

int FaultyFileSystem::Status(const std::string& path, bool followLinks, FileStatus& status) {
  status = FileStatus();
  if (const int rc = Injected("Status")) return rc;
  return real_.Status(path, followLinks, status);
}

int FaultyFileSystem::Lock(int fd, bool exclusive) {
  if (const int rc = Injected("Lock")) return rc;
  return real_.Lock(fd, exclusive);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int rc = Injected("Rename")) return rc;
  return real_.Rename(from, to);
}

int FaultyFileSystem::Remove(const std::string& path) {
  if (const int rc = Injected("Remove")) return rc;
  return real_.Remove(path);
}

int FaultyFileSystem::MakeDirectory(const std::string& path, unsigned mode) {
  if (const int rc = Injected("MakeDirectory")) return rc;
  return real_.MakeDirectory(path, mode);
}

int FaultyFileSystem::ChangeMode(const std::string& path, unsigned mode) {
  if (const int rc = Injected("ChangeMode")) return rc;
  return real_.ChangeMode(path, mode);
}

int FaultyFileSystem::List(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  if (const int rc = Injected("List")) return rc;
  return real_.List(folder, names);
}

int FaultyFileSystem::CheckWritable(const std::string& path) {
  if (const int rc = Injected("CheckWritable")) return rc;
  return real_.CheckWritable(path);
}

int FaultyFileSystem::CreateUnique(std::string& pattern, unsigned mode, int& fd) {
  fd = -1;
  if (const int rc = Injected("CreateUnique")) return rc;
  return real_.CreateUnique(pattern, mode, fd);
}

int FaultyFileSystem::LinkOpenFile(int fd, const std::string& path) {
  if (const int rc = Injected("LinkOpenFile")) return rc;
  return real_.LinkOpenFile(fd, path);
}

int FaultyFileSystem::RemoveDirectory(const std::string& path) {
  if (const int rc = Injected("RemoveDirectory")) return rc;
  return real_.RemoveDirectory(path);
}

int FaultyFileSystem::Exchange(const std::string& first, const std::string& second) {
  if (const int rc = Injected("Exchange")) return rc;
  return real_.Exchange(first, second);
}

}  // namespace zor::platform
