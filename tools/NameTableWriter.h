// Writes name table files ("TalvoCommon.LIT") as the monitor reads them, for tests and the demo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor::tools {

struct NameTableEntry {
  std::uint16_t number = 0;
  std::string name;  // 8-bit text of the process's 8-bit code page, as the monitor reads it
};

struct NameTables {
  std::vector<NameTableEntry> systems;
  std::vector<NameTableEntry> modules;
  std::vector<NameTableEntry> third;  // the file's third table; the monitor does not read it
};

// Reads "kind<TAB>number<TAB>name" lines of UTF-8 text, kind "system", "module" or "other", number
// decimal from 0 to 65534; names are kept in the process's 8-bit code page ('?' for a character
// it has no form for). Empty lines and lines starting with "#" are passed over; CR LF line ends are
// accepted. False with a message naming the line on the first faulty line (an unknown kind, a bad
// number, a number given twice in one table, a missing name).
bool ParseNameTableText(std::string_view text, NameTables& out, std::string& error);

// The whole file: the header with each table's offset and entry count, the tables (number, name,
// zero byte; 0xFFFF at the end) and the checksum of everything before it.
std::vector<std::uint8_t> BuildNameTableFile(const NameTables& tables);

// The checksum the file ends with (the reader's rule).
std::uint32_t NameTableChecksum(const std::uint8_t* data, std::size_t size);

}  // namespace zor::tools
