/*
 * Parses zor-exporter's switches into ExporterSwitches and checks each value's range as it goes.
 * Every switch takes a value, written either as "--name=value" or as the next argument. A server
 * is required, and the poll period is raised to the minimum at the end.
 */
#include "app/zorexporter/ExporterSwitches.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zor {

namespace {

bool ParseNumber(const std::string& text, long low, long high, int& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

std::optional<ExporterSwitches> ParseExporterSwitches(const std::vector<std::string>& arguments,
                                                      std::string& error) {
  ExporterSwitches switches;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    // '=' splits only names that start with "--", so "-H=x" ends as an unknown switch.
    if (const auto equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      // A last argument with no value is reported this way even when it is no switch at all.
      error = "'" + name + "' needs a value or is unknown";
      return std::nullopt;
    }
    bool ok = true;
    if (name == "-H" || name == "--server") {
      switches.server = value;
      ok = !value.empty();
    } else if (name == "--listen") {
      switches.listenAddress = value;
      ok = !value.empty();
    } else if (name == "--port") {
      ok = ParseNumber(value, 0, 65535, switches.port);
    } else if (name == "--poll-period") {
      ok = ParseNumber(value, 1, 86400, switches.pollSeconds);
    } else if (name == "--min-poll-period") {
      ok = ParseNumber(value, 1, 86400, switches.minPollSeconds);
    } else {
      error = "unknown switch '" + name + "'";
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value '" + value + "' of " + name;
      return std::nullopt;
    }
  }
  if (switches.server.empty()) {
    error = "no server given (-H SERVER)";
    return std::nullopt;
  }
  // Done after all switches, so their order does not matter: "--poll-period 5 --min-poll-period
  // 20" gives 20.
  switches.pollSeconds = std::max(switches.pollSeconds, switches.minPollSeconds);
  return switches;
}

}  // namespace zor
