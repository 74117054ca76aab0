// The command-line walk shared by the programs: switches begin with "-" or "/" and carry their
// value after the first ":".
#pragma once

#include "foundation/String.h"

namespace zor {

// Calls take(text, is_switch, is_last) for every argument after the program name, in order; a
// switch loses its "-" or "/". Arguments are 8-bit text of the locale.
template <typename Take>
void WalkCommandLine(int argc, const char* const* argv, Take take) {
  for (int i = 1; i < argc; ++i) {
    String text = FromLocal(argv[i] ? argv[i] : "");
    const bool is_switch = !text.empty() && (text[0] == u'-' || text[0] == u'/');
    if (is_switch) text.erase(0, 1);
    take(StringView(text), is_switch, i == argc - 1);
  }
}

// Splits a value switch into its key, up to and including the first ":", and the rest (which may
// hold further colons); false when the text has no ":".
inline bool SplitSwitch(StringView text, StringView& key, StringView& rest) {
  const std::size_t colon = text.find(u':');
  if (colon == StringView::npos) return false;
  key = text.substr(0, colon + 1);
  rest = text.substr(colon + 1);
  return true;
}

}  // namespace zor
