// Where the fields of a log line end.
#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/String.h"

namespace zor {

// The positions of the first `count` TABs of the line (fewer when it has fewer), sixteen code
// units or bytes at a time where the processor allows.
int FindTabs(StringView line, std::size_t* tabs, int count);
int FindTabs(std::string_view line, std::size_t* tabs, int count);

}  // namespace zor
