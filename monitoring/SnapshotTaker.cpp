/*
 * Polls one server through the monitor manager and records what it answers as a ServerSnapshot.
 * TakeSnapshot connects by the server's file, lets AskConnected read the address, failover role,
 * license items, connection counts and license end, and then closes the server on every path, out
 * of memory included. Each failure goes through Fail, which clears up, sets the status and builds
 * a one-line failure text from the monitor's own message. After closing, ImplausibleAnswer can
 * still turn an answer into a failure, and the poll's times are taken last so that they cover the
 * whole poll.
 */
#include "monitoring/SnapshotTaker.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "foundation/DateTime.h"
#include "foundation/StatusCodes.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "server/ServerFile.h"
#include "serverdata/ConnectionLoader.h"
#include "serverdata/LicenseDataLoader.h"
#include "serverdata/RdsServerQuestions.h"

namespace zor::monitoring {
namespace {

// The question asked for the failover role, and the two role codes it can answer; any other code
// counts as standalone.
constexpr std::int32_t kFailoverQuestion = 3016;
constexpr std::int32_t kRolePrimary = 100;
constexpr std::int32_t kRoleStandby = 201;

// Declared ahead so that Fail, defined next, can call it.
void FailureText(ServerSnapshot& snapshot, std::int32_t status, const CMonitorManagerCL& manager,
                 const String& serverName, const String& serverFile);

// The monitor's own message for the failure, on one line, with its number.
void Fail(ServerSnapshot& snapshot, std::int32_t status, const CMonitorManagerCL& manager,
          const String& serverName, const String& serverFile = String()) {
  snapshot.up = false;
  snapshot.status = status;
  // Set before the text is built, so that a bad_alloc while building it still leaves this text
  // beside the status.
  snapshot.failure = "out of memory";
  try {
    FailureText(snapshot, status, manager, serverName, serverFile);
  } catch (const std::bad_alloc&) {
    // The status still tells the failure.
  }
}

void FailureText(ServerSnapshot& snapshot, std::int32_t status, const CMonitorManagerCL& manager,
                 const String& serverName, const String& serverFile) {
  // This status gets its own text instead of the monitor's message, and names the server file only
  // when one was found.
  if (status == kStatusNotActiveServer) {
    // Only a standby that is not serving answered: what to look at is the primary, and the file
    // that says where it is.
    snapshot.failure =
        "only the standby server answered, and it is not active: the primary did not answer. "
        "Check that the primary's license service runs and is reachable" +
        (serverFile.empty() ? std::string()
                            : ", and that " + ToUtf8(serverFile) +
                                  " names the primary's address and port under [RdsServer]") +
        " (" + ToUtf8(CLicenseMessageBase::MessageNumber(status)) + ")";
    return;
  }
  CMonitorLicenseMessage message(manager.ResourceModule());
  message.Build(status, kCaptionServer, {serverName, std::nullopt, std::nullopt, std::nullopt});
  std::string text;
  // Runs of CR, LF and tab become one space and trailing spaces are dropped: "no server x\r\n\tat
  // port\r\n" gives "no server x at port".
  for (const char c : ToUtf8(message.Text())) {
    if (c == '\r' || c == '\n' || c == '\t') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += c;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The message number follows in parentheses.
  snapshot.failure = text + " (" + ToUtf8(CLicenseMessageBase::MessageNumber(status)) + ")";
}

// Copies each map entry into a row with UTF-8 texts, in the map's order; the caller sorts
// afterwards.
void AddItems(const CMapLicenseItemData& map, std::vector<ItemUsage>& items) {
  for (const auto& [key, item] : map) {
    ItemUsage usage;
    usage.isSystem = item->isSystem;
    usage.itemId = item->itemId;
    usage.name = ToUtf8(item->name);
    usage.packetId = item->packetId;
    usage.packetName = ToUtf8(item->packetName);
    usage.isPool = item->isPool;
    usage.inUse = item->inUse;
    usage.total = item->total;
    usage.borrowed = item->borrowed;
    usage.borrowLimit = item->borrowLimit;
    items.push_back(std::move(usage));
  }
}

void AskConnected(CMonitorRdsServer& server, const NameSource* names, const MonitorIdentity& self,
                  ServerSnapshot& snapshot) {
  if (const CConnectionData* record = server.CurrentRecord()) {
    snapshot.address = ToUtf8(record->address);
  }
  // True only when a current record exists and it is the partner record.
  snapshot.reachedPartner =
      server.CurrentRecord() != nullptr && server.CurrentRecord() == server.PartnerRecord();
  // Generation 3 servers are asked the failover question and answer the bulk loaders; older ones
  // are asked item by item, and for connections those also need the monitor's own identity.
  const bool newest = server.Generation() == 3;
  if (newest) {
    std::int32_t role = -1;
    String partner;
    // The role is set only when the question returns 0; otherwise it stays Standalone, and a code
    // that is neither primary nor standby also gives Standalone.
    if (server.QueryText(kFailoverQuestion, partner, 260, 0, 0, &role) == 0) {
      snapshot.role = role == kRoleStandby   ? ServerRole::Standby
                      : role == kRolePrimary ? ServerRole::Primary
                                             : ServerRole::Standalone;
    }
  }

  CRdsServerQuestions questions(server);
  std::vector<CPacketData> packets;
  LoadPackets(questions, packets);
  CMapLicensePoolData pools;
  CMapLicenseItemData systems;
  CMapLicenseItemData modules;
  if (newest) {
    LoadLicenseData(questions, names, packets, pools, systems, modules);
  } else {
    LoadLicenseDataItemwise(questions, names, packets, pools, systems, modules);
  }
  AddItems(systems, snapshot.items);
  AddItems(modules, snapshot.items);
  // Systems first, then item number, then packet number, which is the order ServerSnapshot::items
  // states.
  std::sort(snapshot.items.begin(), snapshot.items.end(), [](const auto& a, const auto& b) {
    if (a.isSystem != b.isSystem) return a.isSystem;
    if (a.itemId != b.itemId) return a.itemId < b.itemId;
    return a.packetId < b.packetId;
  });

  std::vector<_zoruserdata> connections;
  if (newest) {
    LoadConnections(questions, connections);
  } else {
    LoadConnectionsItemwise(questions, self, connections);
  }
  for (const _zoruserdata& connection : connections) {
    // Records whose kind lies outside the five counted kinds are skipped.
    if (connection.kind >= 0 && connection.kind < static_cast<std::int32_t>(kConnectionKinds)) {
      ++snapshot.connections[static_cast<std::size_t>(connection.kind)];
    }
  }

  // The server answers the end in its local time; no answer means the license does not end.
  DateTimeValue end;
  server.QueryStartTime(end);
  // An invalid time means no end; a valid one is converted from the server's local time to UTC.
  snapshot.licenseUnlimited = !end.IsValid();
  if (end.IsValid()) snapshot.licenseEndUnix = end.LocalToUtc().ToUnixSeconds();
}

}  // namespace

// Any value not listed gives "standalone"; these words are the role label values in the metrics
// and the role in status lines.
const char* RoleName(ServerRole role) {
  switch (role) {
    case ServerRole::Primary:
      return "primary";
    case ServerRole::Standby:
      return "standby";
    case ServerRole::Standalone:
      break;
  }
  return "standalone";
}

// These words are the kind label values of the connection metrics; any value not listed gives
// "marked_client".
const char* ConnectionKindName(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::Client:
      return "client";
    case ConnectionKind::ThisMonitor:
      return "this_monitor";
    case ConnectionKind::OtherMonitor:
      return "other_monitor";
    case ConnectionKind::BorrowingClient:
      return "borrowing_client";
    case ConnectionKind::MarkedClient:
      break;
  }
  return "marked_client";
}

ServerSnapshot TakeSnapshot(CMonitorManagerCL& manager, const String& serverName,
                            const NameSource* names) {
  ServerSnapshot snapshot;
  const auto started = std::chrono::steady_clock::now();
  try {
    snapshot.serverName = ToUtf8(serverName);
    CMonitorRdsServer* server = manager.NewServer();
    // No server object is reported as out of memory.
    if (server == nullptr) {
      Fail(snapshot, kStatusOutOfMemory, manager, serverName);
    } else {
      // Unattended: kept credentials only, no prompt, no countdown for a lost server.
      server->SetSilent(true);
      CServerFile description(serverName);
      description.FindServerFile();
      const std::int32_t connected = server->ConnectServerFile(description);
      // The file's path is kept for the failure text, which can tell the user to check it.
      const String serverFile = description.File().GetFullPath();
      if (connected != 0) {
        Fail(snapshot, connected, manager, serverName, serverFile);
      } else {
        const MonitorIdentity self{manager.ApplicationName(), manager.ProgramVersion()};
        AskConnected(*server, names, self, snapshot);
        // Connecting can succeed and a later question still abort; the abort status then makes the
        // poll a failure.
        if (server->AbortState() != 0) {
          Fail(snapshot, server->AbortState(), manager, serverName, serverFile);
        } else {
          snapshot.up = true;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // A bad_alloc anywhere in the try is reported as out of memory; fields filled before it keep
    // their values.
    Fail(snapshot, kStatusOutOfMemory, manager, serverName);
  }
  // Logged off on every way out.
  manager.CloseServer();
  // Checked after closing: this failure has status 0 since it is no server status, and its items
  // are dropped so no counters from it are reported.
  if (snapshot.up) {
    if (std::string odd = ImplausibleAnswer(snapshot); !odd.empty()) {
      snapshot.up = false;
      snapshot.status = 0;
      snapshot.failure = std::move(odd);
      snapshot.items.clear();
    }
  }
  // The wall-clock end of the poll feeds the last-success metric; the duration uses the steady
  // clock so that clock changes do not distort it.
  snapshot.polledAtUnix = SystemClock().NowUnixSeconds();
  snapshot.pollSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return snapshot;
}

// Returns a text naming the first item that has any negative counter, or an empty string when
// every counter is zero or more.
std::string ImplausibleAnswer(const ServerSnapshot& snapshot) {
  for (const ItemUsage& item : snapshot.items) {
    if (item.inUse < 0 || item.total < 0 || item.borrowed < 0 || item.borrowLimit < 0) {
      return "the server gave negative counters for " + item.name;
    }
  }
  return std::string();
}

}  // namespace zor::monitoring
