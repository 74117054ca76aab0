// The string table of a language module: texts by numeric id, kept in the module as UTF-8 text
// with one "id<TAB>text" line per text.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "foundation/String.h"

namespace zor::platform {

class StringTable {
 public:
  // Ids are 16-bit, as string resources are numbered.
  static constexpr std::uint32_t kMaxId = 0xFFFF;

  // Reads the table text, replacing the content. Lines are "id<TAB>text" with a decimal id from
  // 1 to kMaxId; in the text "\n", "\t" and "\\" stand for a line break, a tab and a backslash.
  // Empty lines and lines starting with "#" are passed over; a leading UTF-8 byte-order mark and
  // CR LF line ends are accepted.
  // 0, or ENOEXEC with the 1-based number of the first faulty line (a malformed id, a missing
  // tab, an unknown escape, an id given twice) in badLine; ENOMEM when memory runs out.
  int Parse(std::string_view text, int* badLine = nullptr);

  // The text of id, or nullptr when the table has none.
  const String* Find(std::uint32_t id) const;
  const std::map<std::uint32_t, String>& Texts() const { return texts_; }

 private:
  std::map<std::uint32_t, String> texts_;
};

}  // namespace zor::platform
