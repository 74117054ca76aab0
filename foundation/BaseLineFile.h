// A sequential text file: reads lines in fixed-size chunks whatever the file's size, and appends
// lines. The text is UTF-16LE when the file starts with the byte-order mark FF FE, else 8-bit text
// of the installation's code page.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "platform/FileSystem.h"

namespace zor {

// No log line comes near this many code units (bytes of 8-bit text, 16-bit units of UTF-16)
// before its line feed; a file with a longer one is damaged, or no log at all (a file without line
// feeds).
inline constexpr std::uint32_t kMaxLineUnits = 1u << 20;

// Why line reading stopped, besides the errno of a failed read: a line beyond kMaxLineUnits, and
// a file that is not a regular file (a FIFO, a device), which is never opened.
inline constexpr int kLineTooLong = -1;
inline constexpr int kNotRegularFile = -2;

// How Open reaches the file.
enum class LineFileMode {
  Read,               // read access; the file must exist
  ReadWriteExisting,  // read and write access; the file must exist; positioned at its start
  WriteCreateAlways,  // write access; the file is created or emptied
};

class CBaseLineFile {
 public:
  static constexpr unsigned kOk = 0;
  static constexpr unsigned kOpenFailed = 13;
  static constexpr unsigned kNoFileName = 20;

  static constexpr std::uint16_t kEightBit = 0;
  static constexpr std::uint16_t kUtf16Le = 1;

  static constexpr std::uint32_t kStartCapacity = 2048;  // bytes of the read buffer

  CBaseLineFile();
  virtual ~CBaseLineFile();
  CBaseLineFile(const CBaseLineFile&) = delete;
  CBaseLineFile& operator=(const CBaseLineFile&) = delete;

  void SetFileName(const String& name) { name_ = name; }
  const String& GetFileName() const { return name_; }

  // 0 when open; 20 for an empty file name (nothing tried); 13 when the file cannot be opened or
  // is not a regular file (OpenError tells which). Nothing waits: a FIFO is refused at once.
  unsigned Open(LineFileMode mode);
  // Why the last Open failed: the errno, or kNotRegularFile.
  int OpenError() const { return openError_; }
  // Moves to the end of the file, for appending; false without an open file.
  bool SeekToEnd();
  // The next line without its terminator: the line feed and every carriage return before it. False
  // at the end of the file, for text behind the last LF (which is not a line), and once reading
  // failed (ReadFailure tells why; reading stays failed until the next Open).
  bool ReadLine(String& out);
  // 0 when the last false of ReadLine was the end of the file; else kLineTooLong, or the errno of
  // the failed read (ENOMEM when memory ran out).
  int ReadFailure() const { return readFailure_; }
  // Writes the line and CR LF. At position 0 the byte-order mark goes first and the file becomes
  // UTF-16LE; further on the line is written in the file's encoding.
  bool WriteLine(StringView line);
  void Close();

  bool IsOpen() const { return file_.IsOpen(); }
  std::uint16_t EncodingMode() const { return mode_; }

  // Makes the read buffer hold at least n bytes plus two; a grown buffer loses its content.
  virtual bool ReserveBuffer(std::uint32_t n);

 protected:
  std::uint32_t BufferCapacity() const { return capacity_; }

 private:
  bool ReadChunk();
  void ResetReading();

  platform::FileHandle file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::uint32_t capacity_ = 0;
  String name_;
  std::uint32_t readPos_ = 0;        // byte index of the unread text in the buffer
  std::uint32_t bytesInBuffer_ = 0;  // bytes delivered by the last read
  std::uint64_t nextOffset_ = 0;     // file offset of the next chunk
  std::uint16_t mode_ = kEightBit;
  bool encodingKnown_ = false;  // the mark was looked at, or written, for this file
  int openError_ = 0;
  int readFailure_ = 0;
};

}  // namespace zor
