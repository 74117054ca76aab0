#include "reporting/ReportLogReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "foundation/BaseLineFile.h"
#include "platform/FileSystem.h"

namespace zor {

CReportLogReader::CReportLogReader(std::size_t chunkBytes)
    : chunk_(std::max<std::size_t>(chunkBytes, 1)) {}

CReportLogReader::~CReportLogReader() {
  Close();
}

int CReportLogReader::Open(const String& path) {
  Close();
  failure_ = 0;
  try {
    if (const int error = file_.Open(ToUtf8(path), kNotRegularFile); error != 0) return error;
    if (!buffer_) {
      const std::size_t units = (chunk_ + 1) / 2;
      buffer_.reset(new char16_t[units]);
      capacity_ = units * 2;
    }
  } catch (const std::bad_alloc&) {
    file_.Close();
    return ENOMEM;
  }
  begin_ = end_ = 0;
  atEnd_ = false;
  utf16_ = false;
  // The byte-order mark decides the encoding of the whole file.
  while (end_ < 2 && Fill()) {
  }
  if (end_ >= 2 && Bytes()[0] == 0xFF && Bytes()[1] == 0xFE) {
    utf16_ = true;
    begin_ = 2;
  }
  return 0;
}

void CReportLogReader::Close() {
  file_.Close();
  begin_ = end_ = 0;
}

bool CReportLogReader::Fill() {
  if (!file_.IsOpen() || atEnd_ || failure_ != 0) return false;
  if (begin_ > 0) {
    std::memmove(Bytes(), Bytes() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // One line longer than the buffer: make room for it.
    std::unique_ptr<char16_t[]> larger(new char16_t[capacity_]);
    std::memcpy(larger.get(), Bytes(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  std::size_t got = 0;
  failure_ = file_.Read(Bytes() + end_, std::min(capacity_ - end_, chunk_), got);
  if (failure_ != 0 || got == 0) {
    atEnd_ = true;
    // The line file stores two zero bytes behind the data, so an odd last byte of a UTF-16LE
    // file is the low byte of a unit: 0A ends the last line. There is room: the buffer grew
    // above when it was full.
    if (failure_ == 0 && utf16_ && ((end_ - begin_) & 1) != 0) {
      Bytes()[end_++] = 0;
      return true;
    }
    return false;
  }
  end_ += got;
  return true;
}

bool CReportLogReader::FindLineFeed(std::size_t from, std::size_t& at) const {
  const unsigned char* data = Bytes();
  if (!utf16_) {
    const void* hit = std::memchr(data + from, '\n', end_ - from);
    if (hit == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
    return true;
  }
  // Code units start at begin_; a byte 10 counts only as the low byte of the unit 0x000A.
  std::size_t pos = from;
  while (pos + 1 < end_) {
    const void* hit = std::memchr(data + pos, '\n', end_ - 1 - pos);
    if (hit == nullptr) return false;
    std::size_t i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
    if (((i - begin_) & 1) != 0) {
      pos = i + 1;
      continue;
    }
    if (data[i + 1] == 0) {
      at = i;
      return true;
    }
    pos = i + 2;
  }
  return false;
}

bool CReportLogReader::NextLine(std::size_t& first, std::size_t& stop) {
  if (!file_.IsOpen() || failure_ != 0) return false;
  const std::size_t unit = utf16_ ? 2 : 1;
  // Far above any real line; a file without line feeds would otherwise fill the memory.
  const std::size_t longest = std::size_t{kMaxLineUnits} * unit;
  std::size_t searched = begin_;
  std::size_t at = 0;
  while (!FindLineFeed(searched, at)) {
    // Go on after what was looked at, keeping the code-unit alignment.
    const std::size_t seen = end_ - begin_;
    if (seen > longest) {
      failure_ = kLineTooLong;
      return false;
    }
    const std::size_t keep = utf16_ ? (seen & ~std::size_t{1}) : seen;
    if (!Fill()) return false;
    searched = begin_ + keep;
  }
  if (at - begin_ > longest) {
    failure_ = kLineTooLong;
    return false;
  }
  const unsigned char* data = Bytes();
  first = begin_;
  stop = at;
  // Every carriage return before the line feed belongs to the terminator.
  if (utf16_) {
    while (stop >= first + 2 && data[stop - 2] == '\r' && data[stop - 1] == 0) stop -= 2;
  } else {
    while (stop > first && data[stop - 1] == '\r') --stop;
  }
  begin_ = at + unit;
  return true;
}

void CReportLogReader::Convert(std::size_t first, std::size_t stop, String& out) const {
  const unsigned char* p = Bytes() + first;
  const std::size_t length = stop - first;
  if (utf16_) {
    const std::size_t units = length / 2;
    out.resize(units);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data(), p, units * 2);
    } else {
      for (std::size_t i = 0; i < units; ++i) {
        out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      }
    }
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (p[i] >= 0x80) {
      out = FromEightBit(std::string_view(reinterpret_cast<const char*>(p), length));
      return;
    }
  }
  out.resize(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = p[i];
}

bool CReportLogReader::ReadLine(String& out) {
  try {
    std::size_t first = 0;
    std::size_t stop = 0;
    if (!NextLine(first, stop)) return false;
    Convert(first, stop, out);
    return true;
  } catch (const std::bad_alloc&) {
    failure_ = ENOMEM;
    return false;
  }
}

bool CReportLogReader::ReadLine(StringView& out) {
  try {
    std::size_t first = 0;
    std::size_t stop = 0;
    if (!NextLine(first, stop)) return false;
    // UTF-16LE text starts at an even offset (the mark is two bytes, and the unread text always
    // moves to the start), so its code units can be read where they are.
    if (utf16_ && std::endian::native == std::endian::little) {
      out = StringView(buffer_.get() + first / 2, (stop - first) / 2);
      return true;
    }
    Convert(first, stop, converted_);
    out = converted_;
    return true;
  } catch (const std::bad_alloc&) {
    failure_ = ENOMEM;
    return false;
  }
}

std::string CReportLogReader::ErrorText(int error) {
  if (error == kNotRegularFile) return platform::FileErrorText(platform::kNotRegularFile);
  if (error == kLineTooLong) return "a line longer than any log holds";
  return platform::FileErrorText(error);
}

bool CReportLogReader::ReadUnits(char16_t* out, std::size_t capacity, std::size_t& units) {
  units = 0;
  if (!file_.IsOpen() || failure_ != 0 || capacity == 0) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  // What the buffer holds still (the start of the file, read to find the mark) goes first.
  if (end_ - begin_ >= 2) {
    const std::size_t take = std::min((end_ - begin_) / 2, capacity) * 2;
    std::memcpy(bytes, Bytes() + begin_, take);
    begin_ += take;
    units = take / 2;
    return true;
  }
  while (units == 0) {
    if (atEnd_) return false;
    // A byte left over from the read before begins the first unit.
    std::size_t have = 0;
    if (end_ > begin_) {
      bytes[0] = Bytes()[begin_];
      have = 1;
    }
    begin_ = end_ = 0;
    std::size_t got = 0;
    failure_ = file_.Read(bytes + have, capacity * 2 - have, got);
    if (failure_ != 0 || got == 0) {
      atEnd_ = true;
      // An odd last byte is the low byte of a unit whose high byte is 0, as in ReadLine.
      if (failure_ != 0 || have == 0) return false;
      bytes[1] = 0;
      units = 1;
      return true;
    }
    have += got;
    if ((have & 1) != 0) {
      Bytes()[0] = bytes[have - 1];
      end_ = 1;
    }
    units = have / 2;
  }
  return true;
}

}  // namespace zor
