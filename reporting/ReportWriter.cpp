#include "reporting/ReportWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace zor {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the report that nobody uses: the report's name and six random letters.
std::string TemporaryName(const std::string& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name = target + '.';
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

CReportWriter::CReportWriter() : buffer_(new unsigned char[kBufferBytes]) {}

CReportWriter::~CReportWriter() {
  Discard();
}

int CReportWriter::Create(const String& path) {
  Discard();
  error_ = 0;
  used_ = 0;
  target_ = ToUtf8(path);
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;

  // An unnamed file leaves nothing behind when the program is killed while it writes; it is
  // named only to take the report's place.
  const std::string folder = FolderOf(target_);
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  // A file system without unnamed files: a named one, made so that it cannot be a link.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void CReportWriter::Flush() {
  const unsigned char* p = buffer_.get();
  std::size_t left = used_;
  used_ = 0;
  if (fd_ < 0 || error_ != 0) return;
  while (left > 0) {
    const ssize_t put = ::write(fd_, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : EIO;
      return;
    }
    p += put;
    left -= static_cast<std::size_t>(put);
  }
}

void CReportWriter::Write(StringView text) {
  if (fd_ < 0) return;
  while (!text.empty()) {
    if (used_ + 2 > kBufferBytes) Flush();
    const std::size_t units = std::min(text.size(), (kBufferBytes - used_) / 2);
    unsigned char* out = buffer_.get() + used_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, text.data(), units * 2);
    } else {
      for (std::size_t i = 0; i < units; ++i) {
        out[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
      }
    }
    used_ += units * 2;
    text.remove_prefix(units);
  }
}

void CReportWriter::WriteLine(StringView text) {
  Write(text);
  Write(u"\r\n");
}

std::string CReportWriter::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) return std::string();
  }
  errno = EEXIST;
  return std::string();
}

int CReportWriter::Close() {
  if (fd_ < 0) return error_;
  Flush();
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (error_ == 0 && temporary_.empty()) {
    temporary_ = LinkUnnamed();
    if (temporary_.empty()) error_ = errno;
  }
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  // The rename puts the whole report in place at once, over a file or a link alike.
  if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ == 0) {
    temporary_.clear();
    SyncFolder(FolderOf(target_));
  }
  Release();
  return error_;
}

void CReportWriter::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  Release();
}

void CReportWriter::Release() {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  used_ = 0;
}

}  // namespace zor
