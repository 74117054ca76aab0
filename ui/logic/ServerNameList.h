// The entries of the server box: names normalised and kept unique without regard to case.
#pragma once

#include <vector>

#include "foundation/String.h"

namespace zor {

// A text of three characters or more loses one leading backslash, or two when it starts with two,
// so "\\HOST", "\HOST" and "HOST" name the same server.
String NormaliseServerName(StringView text);

// Adds the normalised text unless an entry equal to it ignoring case is present. Returns the new
// entry's index (also in index), or -1 with index the last equal entry.
int AddUnique(std::vector<String>& entries, StringView text, int& index);

// The entries that differ from text (exact comparison), in their order.
std::vector<String> WithoutEntry(const std::vector<String>& entries, StringView text);

}  // namespace zor
