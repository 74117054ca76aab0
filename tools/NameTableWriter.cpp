/*
 * Turns tab-separated name lines into three tables and lays them out as one binary file: a zeroed
 * fixed-size header, then each table as little-endian entries closed by an end marker, then a
 * checksum. ParseNameTableText fills a NameTables only when every line is good. BuildNameTableFile
 * writes each table's offset and count fields into the header just before that table's entries are
 * appended, so each offset is the file size at that moment. The checksum covers every byte written
 * before it and is appended last.
 */
#include "tools/NameTableWriter.h"

#include <charconv>
#include <set>

#include "foundation/String.h"

namespace zor::tools {
namespace {

// The header is written as zeros first and table data starts right after it, so the first table's
// offset is this size.
constexpr std::size_t kHeaderSize = 430;
// For each table, in the order systems, modules, third: the header position of its 32-bit offset
// field and of its 16-bit entry count field.
constexpr std::size_t kTableFields[3][2] = {{388, 396}, {404, 412}, {420, 428}};
// Closes every table; parsing refuses this number, so no entry can look like the end.
constexpr std::uint16_t kTableEnd = 0xFFFF;

// Little-endian writes into bytes that already exist; out must already hold at + 2 bytes (Put32:
// at + 4).
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

// For each byte, the low 30 bits move up one place, bit 31 is cleared and bit 0 is set if either
// top bit was set; then the byte is added, wrapping at 2^32. Example: a sum of 0x40000000 becomes
// 0x00000001 before the add. Empty input gives 0.
std::uint32_t NameTableChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    sum = ((sum & 0x3FFFFFFFu) << 1) | ((sum & 0xC0000000u) != 0 ? 1u : 0u);
    sum += data[i];
  }
  return sum;
}

// Parses into a local NameTables and assigns out only after the last line, so out is untouched on
// any error; error is written only on failure.
bool ParseNameTableText(std::string_view text, NameTables& out, std::string& error) {
  NameTables tables;
  std::set<std::uint16_t> seen[3];
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no newline: when none is left, text becomes empty and the loop ends
    // after this line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Only one trailing CR is removed, before the empty and comment checks, so a line holding just
    // CR is skipped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // Exactly two tabs split the fields; any further tab stays inside the name.
    if (tab2 == std::string_view::npos) return fail("expected kind<TAB>number<TAB>name");
    const std::string_view kind = line.substr(0, tab1);
    const std::string_view digits = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string_view name = line.substr(tab2 + 1);

    int table = -1;
    if (kind == "system") table = 0;
    if (kind == "module") table = 1;
    if (kind == "other") table = 2;
    if (table < 0) return fail("unknown kind \"" + std::string(kind) + "\"");

    unsigned number = 0;
    // The end-pointer check refuses trailing characters such as "12a", and the range check refuses
    // 65535, the end marker.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() ||
        number >= kTableEnd) {
      return fail("number must be 0 to 65534");
    }
    if (name.empty()) return fail("missing name");
    if (name.find('\0') != std::string_view::npos) return fail("name holds a zero byte");
    // Duplicates are checked per table, so one number may appear once in each kind.
    if (!seen[table].insert(static_cast<std::uint16_t>(number)).second) {
      return fail("number " + std::to_string(number) + " given twice");
    }
    auto& entries = table == 0 ? tables.systems : table == 1 ? tables.modules : tables.third;
    entries.push_back({static_cast<std::uint16_t>(number), ToEightBit(FromUtf8(name))});
  }
  out = std::move(tables);
  return true;
}

std::vector<std::uint8_t> BuildNameTableFile(const NameTables& tables) {
  std::vector<std::uint8_t> file(kHeaderSize, 0);
  const std::vector<NameTableEntry>* lists[3] = {&tables.systems, &tables.modules, &tables.third};
  for (int t = 0; t < 3; ++t) {
    // The current size is where this table's first entry will go.
    Put32(file, kTableFields[t][0], static_cast<std::uint32_t>(file.size()));
    const std::size_t count = lists[t]->size();
    // The count saturates at 0xFFFF, but every entry is still written.
    Put16(file, kTableFields[t][1], static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count));
    for (const NameTableEntry& entry : *lists[t]) {
      Append16(file, entry.number);
      file.insert(file.end(), entry.name.begin(), entry.name.end());
      file.push_back(0);
    }
    Append16(file, kTableEnd);
  }
  // Computed before the vector grows, then stored little-endian in the four bytes added last.
  const std::uint32_t sum = NameTableChecksum(file.data(), file.size());
  file.resize(file.size() + 4);
  Put32(file, file.size() - 4, sum);
  return file;
}

}  // namespace zor::tools
