// One hive of the settings store: its keys and values in memory, and its file in the
// registry-export text format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace zor::platform {

// Where and why a hive file could not be read.
struct HiveParseError {
  std::size_t line = 0;  // 1-based
  std::string reason;
};

// The file format (UTF-8, lines ending in LF; CR LF is read too):
//
//   Windows Registry Editor Version 5.00
//
//   [Software\TALVO\ZorTools\ZorMonitor]
//   "Server"="alpha"
//   @="default value"
//   "RefreshTime"=dword:0000001e
//   "Multi line"=hex(1):41,00,0a,00,42,00,00,00
//
// A section names a key by its full path below the hive. Inside quotes only \\ and \" are escapes.
// A text that the quoted form cannot carry (a control character other than tab, or a lone UTF-16
// surrogate) is written as hex(1): its UTF-16LE code units with a terminating zero, the export
// format's own form for a string value, so every text round-trips exactly. Names (keys and values)
// have no such form: a name with those characters is refused (kRegInvalidParameter). Lines starting
// with ";" are comments; they are not kept when the hive is written again.
//
// Keys and value names match without regard to case (the same way in every locale) and keep the
// case they were stored with; values keep their order. A key exists when it has a section or a
// section lies below it.
class RegistryHiveFile {
 public:
  struct Value {
    std::u16string name;  // empty for the default value
    RegValue value;
  };
  struct Key {
    std::vector<std::u16string> parts;  // path components below the hive
    std::vector<Value> values;
  };

  static constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

  // kRegOk and the hive in `out`, or kRegBadDb with the first bad line in `error` (out is then
  // left empty). An empty input is an empty hive.
  static long Parse(std::string_view bytes, RegistryHiveFile& out, HiveParseError* error = nullptr);
  std::string Serialize() const;

  const std::vector<Key>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

  // The operations of Registry on this hive. A path may use runs of backslashes and end in one.
  long OpenKey(std::u16string_view path) const;
  // `changed` tells whether a section had to be added.
  long CreateKey(std::u16string_view path, bool* changed = nullptr);
  long QueryValue(std::u16string_view path, std::u16string_view name, RegValue& out) const;
  long SetValue(std::u16string_view path, std::u16string_view name, const RegValue& value);
  long DeleteValue(std::u16string_view path, std::u16string_view name);
  long EnumValue(std::u16string_view path, std::uint32_t index, std::u16string& name) const;

  // Whether two names are the same for the store.
  static bool SameName(std::u16string_view a, std::u16string_view b);

 private:
  const Key* FindSection(const std::vector<std::u16string_view>& parts) const;
  Key* FindSection(const std::vector<std::u16string_view>& parts);
  bool Exists(const std::vector<std::u16string_view>& parts) const;
  Key& AddSection(const std::vector<std::u16string_view>& parts);

  std::vector<Key> keys_;
};

}  // namespace zor::platform
