// The figures as JSON (schema "zorusage/1", written down in the README): times as UTC text,
// durations in seconds, a cell the period does not cover as null.
#pragma once

#include <string>

#include "usage/UsageFigures.h"

namespace zor::usage {

std::string UsageJson(const UsageFigures& figures);

// "ZORSTART" and the other names of server events.
const char* ServerEventName(std::int32_t action);

}  // namespace zor::usage
