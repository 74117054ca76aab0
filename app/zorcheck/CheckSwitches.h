// The switches of zor-check, written as monitoring plugins write them: "-H NAME" or
// "--server=NAME", "-w 10:" and so on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "monitoring/CheckEvaluation.h"

namespace zor {

struct CheckSwitches {
  std::string server;
  int timeoutSeconds = 10;
  monitoring::CheckRequest request;
};

// The switches of `arguments` (without the program's name); nullopt with `error` set when one
// is unknown, lacks its value or has a value that does not parse.
std::optional<CheckSwitches> ParseCheckSwitches(const std::vector<std::string>& arguments,
                                                std::string& error);

}  // namespace zor
