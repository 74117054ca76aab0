#include "foundation/BOMLittleEndianFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "foundation/Format.h"

namespace zor {
namespace {

// The platform's result-code form of a system error (facility 7, as for Win32 errors).
std::int32_t ResultFromErrno(int error) {
  if (error == 0) return 0;
  return static_cast<std::int32_t>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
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
    platform::FileSystem& files = platform::SystemFileSystem();
    if (forReading) {
      // Without waiting: a FIFO or device in the file's place is refused at once.
      int fd = -1;
      const int error = files.Open(path, platform::kOpenRead | platform::kOpenRegularOnly, 0, fd);
      if (error != 0) return ResultFromErrno(error == platform::kNotRegularFile ? EINVAL : error);
      reading_ = platform::FileHandle(fd);
      return kOk;
    }

    // The name is replaced where it stands: a symbolic link gives way to the new file and its
    // target, wherever it lies, is left as it is.
    platform::FileStatus st;
    const bool exists = files.Status(path, false, st) == 0;
    const bool regular = exists && st.kind == platform::FileKind::Regular;
    if (exists) {
      if (st.kind == platform::FileKind::Directory) return ResultFromErrno(EISDIR);
      // A read-only file (no write bits) refuses to be replaced, as it refuses to be emptied.
      if (regular && (st.mode & 0222) == 0) return ResultFromErrno(EACCES);
      if (regular) {
        if (const int error = files.CheckWritable(path); error != 0) return ResultFromErrno(error);
      }
    }
    // The replacement keeps the permissions of the file it replaces; a new file gets the usual
    // ones within the umask.
    const unsigned mode = regular ? st.mode & 07777 : platform::NewFileMode(0666);
    if (const int error = writing_.Begin(path, mode); error != 0) return ResultFromErrno(error);
    atStart_ = true;
    return kOk;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

std::int32_t CBOMLittleEndianFile::Close() {
  reading_.Reset();
  if (!writing_.Active()) return kOk;
  return ResultFromErrno(writing_.Commit());
}

std::int32_t CBOMLittleEndianFile::Load() {
  if (!content_.empty() || !reading_.IsOpen()) return kOk;
  try {
    platform::FileSystem& files = platform::SystemFileSystem();
    platform::FileStatus st;
    if (const int error = files.StatusOf(reading_.Get(), st); error != 0) {
      return ResultFromErrno(error);
    }
    if (st.size > SIZE_MAX - 2) return kStatusOutOfMemory;
    const auto size = static_cast<std::size_t>(st.size);
    // Zeroed, so that a short read (a file that shrank) leaves only the bytes read.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size + 2]());
    if (!buffer) return kStatusOutOfMemory;
    std::size_t got = 0;
    while (got < size) {
      std::size_t n = 0;
      if (const int error = files.Read(reading_.Get(), buffer.get() + got, size - got, n);
          error != 0) {
        return ResultFromErrno(error);
      }
      if (n == 0) break;
      got += n;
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
  if (!writing_.Active()) return kOk;
  try {
    std::string bytes;
    bytes.reserve(text.size() * 2 + 2);
    if (atStart_) bytes.append("\xFF\xFE", 2);
    atStart_ = false;
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    (void)writing_.Write(bytes);  // a failure is kept and reported by Close
  } catch (const std::bad_alloc&) {
    writing_.Fail(ENOMEM);
  }
  return kOk;
}

}  // namespace zor
