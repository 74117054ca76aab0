// The report file: UTF-16LE text without a byte-order mark, every line ending in CR LF. Written
// through a buffer; the first failure is kept and reported on Close.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/String.h"

namespace zor {

class CReportWriter {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 16;

  CReportWriter();
  ~CReportWriter();
  CReportWriter(const CReportWriter&) = delete;
  CReportWriter& operator=(const CReportWriter&) = delete;

  // Creates the file anew (an existing one is replaced), for writing only. 0 or the errno.
  int Create(const String& path);
  bool IsOpen() const { return fd_ >= 0; }

  void Write(StringView text);
  // The text and CR LF.
  void WriteLine(StringView text);

  // Writes what is buffered and closes the file. 0, or the errno of the first failure since
  // Create.
  int Close();

 private:
  void Flush();

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace zor
