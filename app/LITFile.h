// The common name table file of the installed ZOR software: the display names of system and
// module numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/FileName.h"
#include "foundation/MapEx.h"
#include "foundation/StatusCodes.h"
#include "foundation/String.h"

namespace zor {

class CLITFile {
 public:
  static constexpr char16_t kFileName[] = u"TalvoCommon.LIT";

  // Status codes of Load, which double as message ids.
  static constexpr int kCannotOpen = 1110;
  // Checksum wrong, or a file shorter than its header or with tables outside it or unended.
  static constexpr int kDamaged = 1111;

  // Header fields: file offset (32 bits) and announced entry count (16 bits) of each table.
  static constexpr std::size_t kSystemTableOffset = 388;
  static constexpr std::size_t kSystemTableCount = 396;
  static constexpr std::size_t kModuleTableOffset = 404;
  static constexpr std::size_t kModuleTableCount = 412;
  static constexpr std::size_t kThirdTableOffset = 420;
  static constexpr std::size_t kThirdTableCount = 428;
  static constexpr std::size_t kHeaderSize = 430;
  static constexpr std::uint16_t kTableEnd = 0xFFFF;

  CLITFile() = default;
  CLITFile(const CLITFile&) = delete;
  CLITFile& operator=(const CLITFile&) = delete;
  virtual ~CLITFile();

  // Reads "TalvoCommon.LIT" in the directory of the location id, once per object: when names are
  // loaded already it answers 0 at once. 0, kCannotOpen, kDamaged or kStatusOutOfMemory; on failure
  // the tables stay as they were.
  int Load(int location);
  // Reads a whole file image (names, checksum and all). The same codes as Load but kCannotOpen.
  int LoadImage(std::span<const std::uint8_t> image);

  // The path Load looked at; empty before.
  const String& FilePath() const { return filePath_; }

  // The name from the first or second table, or "<System %d>" / "<Module %d>" with the number.
  String SystemName(int number) const;
  String ModuleName(int number) const;

  bool IsLoaded() const { return !systemNames_.IsEmpty() || !moduleNames_.IsEmpty(); }

  // The checksum the file ends with: for each byte the sum is shifted left by one, either of its
  // top two bits set carries 1 into bit 0, and the byte is added.
  static std::uint32_t Checksum(std::span<const std::uint8_t> bytes);

 private:
  using NameMap = CMapEx<std::uint16_t, String>;

  String filePath_;
  NameMap systemNames_;
  NameMap moduleNames_;
};

}  // namespace zor
