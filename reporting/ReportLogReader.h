// Reads the lines of a report log file as fast as the file can be read: UTF-16LE behind the
// byte-order mark FF FE, else 8-bit text of the process locale, as the line file reads them.
// One buffer serves every file and line; a line is handed out in a string the caller reuses.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/String.h"

namespace zor {

class CReportLogReader {
 public:
  static constexpr std::size_t kChunkBytes = 1 << 18;

  CReportLogReader();
  ~CReportLogReader();
  CReportLogReader(const CReportLogReader&) = delete;
  CReportLogReader& operator=(const CReportLogReader&) = delete;

  // False when the file cannot be opened for reading (or is a directory).
  bool Open(const String& path);
  void Close();

  // The next line without its terminator (LF, or CR LF). False at the end of the file and on a
  // read error; text behind the last line feed is not a line.
  bool ReadLine(String& out);
  // The same without a copy where the file's text can be handed out as it is: the view stays
  // valid until the next call.
  bool ReadLine(StringView& out);

 private:
  // Keeps the unread text, reads more behind it; false when nothing more came.
  bool Fill();
  bool FindLineFeed(std::size_t from, std::size_t& at) const;
  // Finds the next line: its bytes [first, stop) without the terminator; begin_ moves behind it.
  bool NextLine(std::size_t& first, std::size_t& stop);
  void Convert(std::size_t first, std::size_t stop, String& out) const;

  int fd_ = -1;
  // Bytes as read, held as code units so that UTF-16LE lines can be handed out in place.
  unsigned char* Bytes() const { return reinterpret_cast<unsigned char*>(buffer_.get()); }
  std::unique_ptr<char16_t[]> buffer_;
  std::size_t capacity_ = 0;  // bytes
  std::size_t begin_ = 0;     // first unread byte
  std::size_t end_ = 0;       // behind the last byte read
  bool utf16_ = false;
  bool atEnd_ = false;
  String converted_;  // the line handed out when it could not be a view
};

}  // namespace zor
