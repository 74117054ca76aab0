// The figures as one self-contained HTML page: inline style, charts as inline SVG, a few lines
// of inline script for the hover read-out; nothing is fetched.
#pragma once

#include <string>

#include "usage/UsageFigures.h"

namespace zor::usage {

std::string UsageHtml(const UsageFigures& figures);

}  // namespace zor::usage
