/*
 * Parses zor-check's command line against a table of options, each with an optional short name, a
 * long name and whether a value follows. Each argument is matched to one option, takes its value
 * from itself or from the next argument, and lands in CheckSwitches or in held threshold text.
 * Afterwards a server is required and its port is checked, license-end checks get default
 * thresholds, and only then are the threshold texts parsed, so an empty text leaves its range
 * unchanged.
 */
#include "app/zorcheck/CheckSwitches.h"

#include <cerrno>
#include <cstdlib>

namespace zor {

namespace {

struct Option {
  const char* shortName;  // nullptr: none
  const char* longName;
  bool takesValue;
};

// The first matching entry wins, and --percent takes no value, so only its exact form matches.
constexpr Option kOptions[] = {
    {"-H", "--server", true},      {"-w", "--warning", true},  {"-c", "--critical", true},
    {"-t", "--timeout", true},     {nullptr, "--check", true}, {nullptr, "--item", true},
    {nullptr, "--percent", false},
};

bool ParseSeconds(const std::string& text, int& seconds) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // For example "30" gives 30, while "30s", "0", "" and "5000" are refused; an overflow in strtol
  // sets errno and is refused too.
  if (text.empty() || errno != 0 || *end != '\0' || value < 1 || value > 3600) return false;
  seconds = static_cast<int>(value);
  return true;
}

// A server given as an address whose port is no port ("host:99999", "[::1]:0", ":47110"): the
// command line is wrong, which is no verdict on any server.
bool BadAddressPort(const std::string& server) {
  std::size_t colon = std::string::npos;
  if (!server.empty() && server.front() == '[') {
    const auto close = server.find(']');
    if (close != std::string::npos && close + 1 < server.size() && server[close + 1] == ':') {
      colon = close + 1;
    }
  } else if (server.find(':') == server.rfind(':')) {
    colon = server.find(':');
  }
  if (colon == std::string::npos) return false;
  const std::string digits = server.substr(colon + 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // With brackets, a colon at index 2 means "[]" held no host. "[::1]:0" gives the digits "0" and
  // fails the range, and "host:99999" fails it too.
  const bool noHost = colon == 0 || (server.front() == '[' && colon <= 2);
  // The length test comes first, so stol never sees more than five digits and cannot overflow.
  return noHost || digits.size() > 5 || std::stol(digits) < 1 || std::stol(digits) > 65535;
}

}  // namespace

std::optional<CheckSwitches> ParseCheckSwitches(const std::vector<std::string>& arguments,
                                                std::string& error) {
  CheckSwitches switches;
  std::string warning;
  std::string critical;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const Option* option = nullptr;
    std::optional<std::string> value;
    for (const Option& candidate : kOptions) {
      const std::string longName = candidate.longName;
      if (argument == longName ||
          (candidate.shortName != nullptr && argument == candidate.shortName)) {
        option = &candidate;
      } else if (candidate.takesValue && argument.rfind(longName + "=", 0) == 0) {
        option = &candidate;
        value = argument.substr(longName.size() + 1);
      } else if (candidate.takesValue && candidate.shortName != nullptr && argument.size() > 2 &&
                 argument.rfind(candidate.shortName, 0) == 0) {
        option = &candidate;
        value = argument.substr(2);
      }
      if (option != nullptr) break;
    }
    if (option == nullptr) {
      error = "unknown switch '" + argument + "'";
      return std::nullopt;
    }
    const std::string name = option->longName;
    if (option->takesValue && !value) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = arguments[++i];
    }
    if (name == "--server") {
      switches.server = *value;
    } else if (name == "--warning") {
      warning = *value;
    } else if (name == "--critical") {
      critical = *value;
    } else if (name == "--timeout") {
      if (!ParseSeconds(*value, switches.timeoutSeconds)) {
        error = "the timeout '" + *value + "' is no number of seconds from 1 to 3600";
        return std::nullopt;
      }
    } else if (name == "--check") {
      const auto mode = monitoring::ParseCheckMode(*value);
      if (!mode) {
        error = "unknown check '" + *value + "' (server, license-end, usage or borrow)";
        return std::nullopt;
      }
      switches.request.mode = *mode;
    } else if (name == "--item") {
      switches.request.item = *value;
    } else {
      switches.request.percent = true;
    }
  }
  if (switches.server.empty()) {
    error = "no server given (-H SERVER)";
    return std::nullopt;
  }
  if (BadAddressPort(switches.server)) {
    error = "the server address '" + switches.server + "' has no port from 1 to 65535";
    return std::nullopt;
  }
  // The defaults only fill empty texts, so a -w or -c given by the user still wins.
  if (switches.request.mode == monitoring::CheckMode::LicenseEnd) {
    if (warning.empty()) warning = monitoring::kLicenseEndWarning;
    if (critical.empty()) critical = monitoring::kLicenseEndCritical;
  }
  for (auto [text, range] : {std::pair{&warning, &switches.request.warning},
                             std::pair{&critical, &switches.request.critical}}) {
    if (text->empty()) continue;
    *range = monitoring::ParseThresholdRange(*text, error);
    if (!*range) return std::nullopt;
  }
  return switches;
}

}  // namespace zor
