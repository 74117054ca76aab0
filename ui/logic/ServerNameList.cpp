/*
 * Keeps the names of the server box. NormaliseServerName strips leading backslashes, AddUnique
 * appends only names not yet present ignoring case, and WithoutEntry filters by exact match.
 */
#include "ui/logic/ServerNameList.h"

namespace zor {

String NormaliseServerName(StringView text) {
  // A text shorter than three characters keeps its backslashes, so "\\" and "\A" stay as given.
  if (text.size() >= 3 && text[0] == u'\\') {
    text.remove_prefix(text[1] == u'\\' ? 2 : 1);
  }
  return String(text);
}

int AddUnique(std::vector<String>& entries, StringView text, int& index) {
  const String name = NormaliseServerName(text);
  int found = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The loop does not stop at a match, so with several entries equal ignoring case the last one
    // is reported. For example, entries {"a", "A"} and text "a" give index 1.
    if (EqualsNoCase(entries[i], name)) found = static_cast<int>(i);
  }
  if (found >= 0) {
    index = found;
    return -1;
  }
  entries.push_back(name);
  index = static_cast<int>(entries.size()) - 1;
  return index;
}

std::vector<String> WithoutEntry(const std::vector<String>& entries, StringView text) {
  std::vector<String> kept;
  for (const String& entry : entries) {
    if (entry != text) kept.push_back(entry);
  }
  return kept;
}

}  // namespace zor
