// The figures as CSV tables, one per kind of row: items, load duration, timeline, heat map,
// episodes, denials, open borrows, server events. Comma-separated, a header row, UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "usage/UsageFigures.h"

namespace zor::usage {

// (file name, content) of every table.
std::vector<std::pair<std::string, std::string>> UsageCsvTables(const UsageFigures& figures);

// The file names of the tables, as UsageCsvTables names them.
const std::vector<std::string>& UsageCsvNames();

}  // namespace zor::usage
