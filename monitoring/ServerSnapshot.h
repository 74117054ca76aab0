// What one poll learned of a server: whether it answered, which member of a pair did, its
// licenses, connections and license end. Plain data, rendered by checks and metrics alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::monitoring {

enum class ServerRole { Standalone, Primary, Standby };

const char* RoleName(ServerRole role);

// One license item of one packet with its counters.
struct ItemUsage {
  bool isSystem = true;  // else a module
  std::uint16_t itemId = 0;
  std::string name;  // display name, UTF-8
  std::uint16_t packetId = 0;
  std::string packetName;
  bool isPool = false;
  std::int64_t inUse = 0;
  std::int64_t total = 0;
  std::int64_t borrowed = 0;
  std::int64_t borrowLimit = 0;
};

// Connection kinds in the order of the server's connection records.
enum class ConnectionKind { Client, ThisMonitor, OtherMonitor, BorrowingClient, MarkedClient };
inline constexpr std::size_t kConnectionKinds = 5;
const char* ConnectionKindName(ConnectionKind kind);

struct ServerSnapshot {
  std::string serverName;  // as asked for
  bool up = false;
  std::int32_t status = 0;  // the failure when not up
  std::string failure;      // its text, for status lines and logs
  std::string address;      // of the member that answered
  ServerRole role = ServerRole::Standalone;
  bool reachedPartner = false;  // the answer came from the partner the server file names
  bool licenseUnlimited = true;
  std::int64_t licenseEndUnix = 0;  // UTC, when limited
  std::vector<ItemUsage> items;     // by kind, item number, packet number
  std::array<std::int64_t, kConnectionKinds> connections{};
  std::int64_t polledAtUnix = 0;
  double pollSeconds = 0;
};

}  // namespace zor::monitoring
