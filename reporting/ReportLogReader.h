// Reads the lines of a report log file as fast as the file can be read: UTF-16LE behind the
// byte-order mark FF FE, else 8-bit text of the installation's code page, with the line rules of
// the line file (CBaseLineFile). One buffer serves every file and line; a line is handed out in a
// string the caller reuses.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/String.h"
#include "platform/RegularFile.h"

namespace zor {

class CReportLogReader {
 public:
  static constexpr std::size_t kChunkBytes = 1 << 18;

  // chunkBytes: the most one read asks for (tests read in small pieces to put chunk boundaries
  // everywhere).
  explicit CReportLogReader(std::size_t chunkBytes = kChunkBytes);
  ~CReportLogReader();
  CReportLogReader(const CReportLogReader&) = delete;
  CReportLogReader& operator=(const CReportLogReader&) = delete;

  // 0; the errno when the file cannot be opened (EISDIR for a directory); kNotRegularFile for a
  // FIFO, device or socket, which is refused without waiting.
  int Open(const String& path);
  void Close();

  // The next line without its terminator (the line feed and every carriage return before it).
  // False at the end of the file (text behind the last line feed is not a line) and once reading
  // failed: then Failure tells why, and reading stays failed until the next Open.
  bool ReadLine(String& out);
  // The same without a copy where the file's text can be handed out as it is: the view stays
  // valid until the next call.
  bool ReadLine(StringView& out);
  // 0 while reading goes well and at the end of the file; kLineTooLong for a line beyond
  // kMaxLineUnits; else the errno of the failed read (ENOMEM when memory ran out).
  int Failure() const { return failure_; }
  // The text of an error of Open or Failure, as a person reads it.
  static std::string ErrorText(int error);

  // For a reader that splits the lines itself: whether the file is UTF-16LE (behind its mark).
  bool IsUtf16() const { return utf16_; }
  // The next code units of a UTF-16LE file as they are, up to `capacity` (at least 1), read
  // straight into `out`; a unit a read split waits for its second byte. False at the end of the
  // file (an odd last byte is no unit) and once reading failed (Failure tells why).
  bool ReadUnits(char16_t* out, std::size_t capacity, std::size_t& units);

 private:
  // Keeps the unread text, reads more behind it; false when nothing more came.
  bool Fill();
  bool FindLineFeed(std::size_t from, std::size_t& at) const;
  // Finds the next line: its bytes [first, stop) without the terminator; begin_ moves behind it.
  bool NextLine(std::size_t& first, std::size_t& stop);
  void Convert(std::size_t first, std::size_t stop, String& out) const;

  platform::RegularFile file_;
  std::size_t chunk_;
  // Bytes as read, held as code units so that UTF-16LE lines can be handed out in place.
  unsigned char* Bytes() const { return reinterpret_cast<unsigned char*>(buffer_.get()); }
  std::unique_ptr<char16_t[]> buffer_;
  std::size_t capacity_ = 0;  // bytes
  std::size_t begin_ = 0;     // first unread byte
  std::size_t end_ = 0;       // behind the last byte read
  bool utf16_ = false;
  bool atEnd_ = false;
  int failure_ = 0;
  String converted_;  // the line handed out when it could not be a view
};

}  // namespace zor
