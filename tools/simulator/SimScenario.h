// What a simulated ZOR server holds: its facts, packets, connections, report events and failover
// partner, read from a scenario file (the format is described in tools/simulator/README.md).
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "foundation/StatusCodes.h"
#include "serverdata/LogActions.h"

namespace zor::tools {

struct SimItem {
  bool isSystem = true;
  std::uint16_t number = 0;
  std::int32_t total = 0;
  std::int32_t inUse = -1;     // -1: count the connections that hold it
  std::int32_t borrowed = -1;  // -1: count the connections that borrowed it
  std::int32_t limit = 0;      // borrow limit
  std::int32_t unit = 0;
  std::int32_t issued = -1;        // -1: the total
  std::int32_t borrowIssued = -1;  // -1: the limit
};

struct SimPacket {
  std::uint16_t number = 0;
  bool pool = false;
  std::string name;  // UTF-8, as are all texts here
  std::vector<SimItem> items;
};

struct SimConnection {
  std::int32_t id = 0;
  bool monitor = false;
  std::string computer;
  std::string user;
  std::string domain;
  std::string program;
  std::string text008;
  std::uint32_t clientVersion = 0;
  std::string programVersion;
  std::int64_t login = 0;  // seconds since 1970, UTC; 0: none
  std::string hostId;
  std::int64_t borrowedUntil = 0;  // 0: nothing borrowed
  std::int32_t mark = 0;
  bool flag400 = false;
  std::int32_t hostNumber = 0;
  std::uint16_t packet = 0;
  std::vector<std::uint16_t> systems;
  std::vector<std::uint16_t> modules;
};

struct SimEvent {
  std::int64_t time = 0;  // UTC seconds
  std::int32_t action = 0;
  std::int32_t connection = 0;  // 0 for server events
  std::int32_t status = 0;
  std::string actor;
  bool standby = false;  // goes to the standby server's log
};

enum class SimRole { Standalone, Primary, Standby };

struct SimScenario {
  // [server]
  std::string name = "ZORSIM";
  std::vector<int> generations{1, 2, 3};
  std::uint32_t version3 = 0x7105;  // GetVersion word of generation 3
  std::int32_t version2 = 0x0601;   // operation 3001 on generation 2
  std::int32_t version1 = 0x0503;   // operation 3001 on generation 1
  std::string versionText = "7.1.5";
  std::string serial = "100200-300";
  std::int32_t employee = 0;
  std::string licenseText = "ZOR network license";
  std::string dongle = "D-0001";
  std::string info = "Simulated ZOR server";
  std::int64_t endDate = 0;  // 0: no end date
  std::int32_t reporting = 1;
  std::string password;  // empty: removals need none
  bool acceptIdentity = true;
  std::int32_t busyCalls = 0;
  std::int32_t busyLogOn = 0;
  std::int32_t busyVersion = 0;
  std::int32_t busyCode = kStatusBusy;
  std::int32_t busyOperation = 0;  // the busy calls are calls of this operation; 0: of any
  std::int32_t busyAfter = 0;      // such calls answered before the busy ones begin
  std::int32_t delayOperation = 0;
  std::int32_t delayMilliseconds = 0;
  std::string requireUser;  // "DOMAIN\user"; empty: anyone may activate
  std::string requirePassword;

  // [failover]
  std::string primaryName;
  std::string standbyName;
  std::string standbyIp;
  std::string primaryAddress;          // where a standby looks for its primary
  std::string standbyActive = "auto";  // auto (while the primary is unreachable), yes, no

  // [config]: operation number -> answer
  std::map<std::int32_t, std::string> config;

  std::vector<SimPacket> packets;
  std::vector<SimConnection> connections;
  std::vector<SimEvent> events;

  // [report]
  std::string reportFolder;  // relative to the scenario file
  std::int32_t activityDays = 0;
  std::int64_t activityFrom = 0;  // first day at 00:00 UTC; 0: the last activityDays days

  SimRole role = SimRole::Standalone;

  // Reads a scenario; the [standby] section's keys replace those of [server] when `role` is
  // Standby. Times like "today-1 08:00" count from `now` (UTC seconds). False with the line and
  // the reason in `error`.
  static bool Parse(std::istream& in, SimRole role, std::int64_t now, SimScenario* scenario,
                    std::string* error);
};

// "01.03.2024 08:00:00", "1.3.2024.8.0.0", "today", "today-2 08:30" -> UTC seconds; false when
// the text is none of these.
bool ParseSimTime(const std::string& text, std::int64_t now, std::int64_t* seconds);

}  // namespace zor::tools
