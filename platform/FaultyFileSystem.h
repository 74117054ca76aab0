// A file system for tests that passes every call to the host's and fails the ones asked for: the
// nth call once, or every call from the nth on (a full disk, a pulled drive).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace zor::platform {

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // Counting starts again from the next call (1: the next one). Close still closes the
  // descriptor when it is failed, as the host's close does.
  void FailNthCall(int n, int error);
  void FailFromCall(int n, int error);
  void ClearFailures();
  int Calls() const;
  // The calls made, by name ("Open", "Read", ...), for a test's message.
  std::vector<std::string> Log() const;

  int Open(const std::string& path, unsigned flags, unsigned mode, int& fd) override;
  int Read(int fd, void* buffer, std::size_t size, std::size_t& done) override;
  int ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset,
             std::size_t& done) override;
  int Write(int fd, const void* data, std::size_t size) override;
  int Seek(int fd, std::int64_t offset, int whence, std::uint64_t& position) override;
  int Truncate(int fd, std::uint64_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int StatusOf(int fd, FileStatus& status) override;
  int Status(const std::string& path, bool followLinks, FileStatus& status) override;
  int Lock(int fd, bool exclusive) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int MakeDirectory(const std::string& path, unsigned mode) override;
  int ChangeMode(const std::string& path, unsigned mode) override;
  int List(const std::string& folder, std::vector<std::string>& names) override;
  int CheckWritable(const std::string& path) override;
  int CreateUnique(std::string& pattern, unsigned mode, int& fd) override;
  int LinkOpenFile(int fd, const std::string& path) override;
  int RemoveDirectory(const std::string& path) override;
  int Exchange(const std::string& first, const std::string& second) override;

 private:
  // Counts the call; the error to fail it with, or 0.
  int Injected(const char* name);

  FileSystem& real_;
  // The report engine reads ahead on a thread of its own: the count and the log are shared.
  mutable std::mutex mutex_;
  int calls_ = 0;
  int failAt_ = 0;  // call number that fails; 0 for none
  bool failOn_ = false;
  int error_ = 0;
  std::vector<std::string> log_;
};

}  // namespace zor::platform
