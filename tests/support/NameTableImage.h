// Name table files built in memory, well-formed or damaged on purpose, for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zor::test {

struct NameTableSpec {
  std::vector<std::pair<std::uint16_t, std::string>> systems;
  std::vector<std::pair<std::uint16_t, std::string>> modules;
  // Entry counts the header announces; -1 for the real count.
  int announcedSystems = -1;
  int announcedModules = -1;
};

inline void PutLE(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline std::uint32_t NameTableSum(const std::string& bytes) {
  std::uint32_t sum = 0;
  for (unsigned char b : bytes) {
    sum = ((sum & 0x3FFFFFFFu) << 1) | ((sum & 0xC0000000u) != 0 ? 1u : 0u);
    sum += b;
  }
  return sum;
}

// The bytes before the checksum: a 430-byte header, the system table, the module table.
inline std::string NameTableBody(const NameTableSpec& spec) {
  std::string bytes(430, '\0');
  auto table = [&](const auto& entries, std::size_t offsetField, std::size_t countField,
                   int announced) {
    PutLE(bytes, offsetField, static_cast<std::uint32_t>(bytes.size()), 4);
    PutLE(bytes, countField,
          announced < 0 ? static_cast<std::uint32_t>(entries.size())
                        : static_cast<std::uint32_t>(announced),
          2);
    for (const auto& [number, name] : entries) {
      bytes += static_cast<char>(number & 0xFF);
      bytes += static_cast<char>(number >> 8);
      bytes += name;
      bytes += '\0';
    }
    bytes += "\xFF\xFF";
  };
  table(spec.systems, 388, 396, spec.announcedSystems);
  table(spec.modules, 404, 412, spec.announcedModules);
  return bytes;
}

// body followed by its checksum.
inline std::string WithChecksum(std::string body) {
  const std::uint32_t sum = NameTableSum(body);
  body.append(4, '\0');
  PutLE(body, body.size() - 4, sum, 4);
  return body;
}

inline std::string NameTableFile(const NameTableSpec& spec) {
  return WithChecksum(NameTableBody(spec));
}

}  // namespace zor::test
