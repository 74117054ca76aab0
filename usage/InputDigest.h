// SHA-256 of the inputs an analysis read: each input's name and size, one line each, so two
// pages can be told to come from the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "usage/UsageFigures.h"

namespace zor::usage {

// Lowercase hex digest of "<path>\t<bytes>\n" for every file, in the order they were read.
std::string InputDigest(const std::vector<UsageInputFile>& files);

}  // namespace zor::usage
