// The report file: UTF-16LE text without a byte-order mark, every line ending in CR LF. Written
// through a buffer into a file of its own in the report's folder, which takes the report's place
// only when the run is done: a run that fails leaves an earlier report as it was, and a link in
// the report's place is replaced, never written through. The first failure is kept and reported.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/String.h"

namespace zor {

class CReportWriter {
 public:
  static constexpr std::size_t kBufferBytes = 1 << 16;

  CReportWriter();
  // Drops an unfinished file.
  ~CReportWriter();
  CReportWriter(const CReportWriter&) = delete;
  CReportWriter& operator=(const CReportWriter&) = delete;

  // Makes the file the report is written to; the report's own path is not touched yet. 0 or the
  // errno (EISDIR when the path names a folder).
  int Create(const String& path);
  bool IsOpen() const { return fd_ >= 0; }

  void Write(StringView text);
  // The text and CR LF.
  void WriteLine(StringView text);

  // Writes what is buffered, makes it durable and puts it in the report's place. 0, or the errno
  // of the first failure since Create; the report's path is then as it was.
  int Close();
  // Drops what was written; the report's path stays as it was and no file is left behind.
  void Discard();

 private:
  void Flush();
  // Gives the unnamed file a name beside the report: 0 and the name, or the errno.
  int LinkUnnamed(std::string& name);
  void Release();

  int fd_ = -1;
  std::string target_;     // the report's path
  std::string temporary_;  // the named file written to, or empty for an unnamed one
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace zor
