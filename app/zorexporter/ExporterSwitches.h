// The switches of zor-exporter.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zor {

struct ExporterSwitches {
  std::string server;
  std::string listenAddress = "127.0.0.1";  // loopback unless told otherwise
  int port = 9477;                          // 0 picks a free one
  int pollSeconds = 60;
  int minPollSeconds = 10;  // the server is never asked more often, whatever is configured
};

// nullopt with `error` set when a switch is unknown, lacks its value or has a bad one. The poll
// period is raised to the minimum.
std::optional<ExporterSwitches> ParseExporterSwitches(const std::vector<std::string>& arguments,
                                                      std::string& error);

}  // namespace zor
