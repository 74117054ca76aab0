#include "reporting/ReportWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace zor {

CReportWriter::CReportWriter() : buffer_(new unsigned char[kBufferBytes]) {}

CReportWriter::~CReportWriter() {
  Close();
}

int CReportWriter::Create(const String& path) {
  Close();
  error_ = 0;
  used_ = 0;
  const std::string native = ToUtf8(path);
  fd_ = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ < 0 ? errno : 0;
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

int CReportWriter::Close() {
  if (fd_ < 0) return error_;
  Flush();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

}  // namespace zor
