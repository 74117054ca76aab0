#include "foundation/BOMLittleEndianFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "foundation/Format.h"
#include "platform/FileReplace.h"
#include "platform/RegularFile.h"

namespace zor {
namespace {

// The platform's result-code form of a system error (facility 7, as for Win32 errors).
std::int32_t ResultFromErrno(int error) {
  if (error == 0) return 0;
  return static_cast<std::int32_t>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

CBOMLittleEndianFile::CBOMLittleEndianFile(String fileName) : fileName_(std::move(fileName)) {}

CBOMLittleEndianFile::~CBOMLittleEndianFile() {
  Close();
}

std::int32_t CBOMLittleEndianFile::Open(bool forReading) {
  Close();
  try {
    if (fileName_.empty()) return ResultFromErrno(ENOENT);
    const std::string path = ToUtf8(fileName_);
    if (forReading) {
      // Without waiting: a FIFO or device in the file's place is refused at once.
      platform::RegularFile file;
      if (const int error = file.Open(path, EINVAL); error != 0) return ResultFromErrno(error);
      fd_ = file.Release();
      return kOk;
    }

    // The name is replaced where it stands: a symbolic link gives way to the new file and its
    // target, wherever it lies, is left as it is.
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    if (exists) {
      if (S_ISDIR(st.st_mode)) return ResultFromErrno(EISDIR);
      // A read-only file (no write bits) refuses to be replaced, as it refuses to be emptied.
      if (regular && (st.st_mode & 0222) == 0) return ResultFromErrno(EACCES);
      if (regular && ::access(path.c_str(), W_OK) != 0) return ResultFromErrno(errno);
    }
    std::string temp;
    const int fd = platform::CreateTemporaryBeside(path, temp);
    if (fd < 0) return ResultFromErrno(errno);
    // The replacement keeps the permissions of the file it replaces; a new file gets the usual
    // ones within the umask.
    mode_t mode = st.st_mode & 07777;
    if (!regular) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);
    fd_ = fd;
    tempPath_ = std::move(temp);
    targetPath_ = path;
    writeFailed_ = false;
    return kOk;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

std::int32_t CBOMLittleEndianFile::Close() {
  if (fd_ < 0) return kOk;
  int error = 0;
  if (!tempPath_.empty()) {
    if (!writeFailed_ && ::fsync(fd_) != 0) error = errno;
    if (::close(fd_) != 0 && error == 0 && !writeFailed_) error = errno;
    fd_ = -1;
    if (writeFailed_ && error == 0) error = EIO;
    if (error == 0 && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    targetPath_.clear();
  } else {
    ::close(fd_);
    fd_ = -1;
  }
  return ResultFromErrno(error);
}

std::int32_t CBOMLittleEndianFile::Load() {
  if (!content_.empty() || fd_ < 0) return kOk;
  try {
    struct stat st {};
    std::size_t size = 0;
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) size = static_cast<std::size_t>(st.st_size);
    if (size > SIZE_MAX - 2) return kStatusOutOfMemory;
    // Zeroed, so that a short or failed read leaves only the bytes read.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size + 2]());
    if (!buffer) return kStatusOutOfMemory;
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = ::read(fd_, buffer.get() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }

    const unsigned char* b = buffer.get();
    if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
      // An odd last byte pairs with the zero behind the data.
      const std::size_t units = (got - 2 + 1) / 2;
      for (std::size_t i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
        if (c == 0) break;
        content_.push_back(c);
      }
    } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
      const std::size_t units = (got - 2) / 2;
      for (std::size_t i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>((b[2 + 2 * i] << 8) | b[3 + 2 * i]);
        if (c == 0) break;
        content_.push_back(c);
      }
    } else {
      const char* text = reinterpret_cast<const char*>(b);
      content_ = FromEightBit(std::string_view(text, std::strlen(text)));
    }
    return kOk;
  } catch (const std::bad_alloc&) {
    content_.clear();
    return kStatusOutOfMemory;
  }
}

void CBOMLittleEndianFile::GetValue(StringView section, StringView key, String& out) {
  if (Load() != kOk || content_.empty()) return;
  const String sectionHead = Format(u"[%s]", section);
  const std::size_t head = content_.find(sectionHead);
  if (head == String::npos) return;
  const std::size_t begin = head + sectionHead.size();
  // The next section begins with a "[" at the start of a line; one inside a value (an IPv6
  // address in brackets) is part of the value.
  std::size_t end = content_.find(u'[', begin);
  while (end != String::npos && content_[end - 1] != u'\n' && content_[end - 1] != u'\r') {
    end = content_.find(u'[', end + 1);
  }
  if (end == String::npos) end = content_.size();

  // Neither search is tied to the start of a line: "OtherKey=" answers for "Key" too.
  const String keyText = Format(u"%s=", key);
  const std::size_t at = content_.find(keyText, begin);
  if (at == String::npos || at >= end) return;
  const std::size_t valueBegin = at + keyText.size();
  if (valueBegin > end) {
    out.clear();  // the key text itself runs past the section's end
    return;
  }
  std::size_t valueEnd = content_.find_first_of(u"\r\n", valueBegin);
  if (valueEnd == String::npos || valueEnd > end) valueEnd = end;
  String value = content_.substr(valueBegin, valueEnd - valueBegin);
  const std::size_t last = value.find_last_not_of(u" \r\n");
  value.erase(last == String::npos ? 0 : last + 1);
  out = std::move(value);
}

std::int32_t CBOMLittleEndianFile::Write(StringView text) {
  if (fd_ < 0) return kOk;
  try {
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    std::string bytes;
    bytes.reserve(text.size() * 2 + 2);
    if (position <= 0) bytes.append("\xFF\xFE", 2);
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    if (!WriteAll(fd_, bytes.data(), bytes.size())) writeFailed_ = true;
  } catch (const std::bad_alloc&) {
    writeFailed_ = true;
  }
  return kOk;
}

}  // namespace zor
