// A small text file read whole, with values looked up by section and key as in an initialisation
// file; written whole as UTF-16LE with the byte-order mark FF FE.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"

namespace zor {

class CBOMLittleEndianFile {
 public:
  static constexpr std::int32_t kOk = 0;

  explicit CBOMLittleEndianFile(String fileName);
  virtual ~CBOMLittleEndianFile();
  CBOMLittleEndianFile(const CBOMLittleEndianFile&) = delete;
  CBOMLittleEndianFile& operator=(const CBOMLittleEndianFile&) = delete;

  // Reading opens the existing file, a regular file only (anything else gives EINVAL, at once).
  // Writing prepares a replacement of the file (created when missing) that takes its place on
  // Close, so a failed write never leaves a half-written file; a symbolic link of that name is
  // replaced itself, its target never written.
  // 0, or the platform error in result-code form (0x8007xxxx with the errno).
  std::int32_t Open(bool forReading);
  // Reads the whole file once: UTF-16LE or UTF-16BE behind a byte-order mark, else 8-bit text of
  // the installation's code page. 0, also when already loaded or not open; 12 when no memory is
  // available; the platform error of a failed read (then nothing is loaded).
  std::int32_t Load();
  // The value of `key` in `section`; `out` is left unchanged when there is none.
  void GetValue(StringView section, StringView key, String& out);
  // Writes the text, behind the byte-order mark when at the start. Always 0; a failed write keeps
  // the old file on Close.
  std::int32_t Write(StringView text);
  // Closes the file; after writing, puts the new content in place. 0, or the platform error of
  // putting it in place.
  std::int32_t Close();

  const String& Content() const { return content_; }
  const String& FileName() const { return fileName_; }

 private:
  String fileName_;
  platform::FileHandle reading_;
  platform::FileReplacement writing_;
  bool atStart_ = false;  // nothing written yet
  String content_;
};

}  // namespace zor
