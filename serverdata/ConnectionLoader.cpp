/*
 * Fills a vector of connection records from a server in two ways. LoadConnections asks for the
 * client and monitor id lists, then has ReadRecords fetch one packed answer per id and parse it
 * with CZorUserDataIntepreter. LoadConnectionsItemwise asks for one id list only, and has
 * BuildRecord put each record together from single questions, telling monitors from clients by the
 * program name. Both check server.Aborted after every question.
 */
#include "serverdata/ConnectionLoader.h"

#include <new>

#include "foundation/Format.h"
#include "serverdata/ShownComputerName.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace zor {
namespace {

// Entries offered for a list of connection ids; a longer answer is fetched again by the proxy.
constexpr std::uint32_t kIdEntries = 128;

void ReadRecords(ServerQuestions& server, const CHexString& ids, std::int32_t operation,
                 std::uint32_t mask, bool monitors, std::vector<_zoruserdata>& connections) {
  // Whether answers are read as hex text is settled once per operation and passed to each parse.
  const bool hexText = server.SendsWide(operation);
  const std::uint32_t count = ids.Count();
  for (std::uint32_t i = 0; i < count && !server.Aborted(); ++i) {
    const std::uint32_t id = ids.Get(i);
    std::string_view answer;
    std::int32_t value = 0;
    const std::int32_t status =
        server.QueryBytes(operation, 512, answer, &value, static_cast<std::int32_t>(id),
                          static_cast<std::int32_t>(mask));
    // An answer that arrives after an abort is not parsed; the records already appended stay.
    if (server.Aborted()) break;
    // A failed question, an empty answer or one starting with NUL skips only this id.
    if (status != 0 || answer.empty() || answer.front() == '\0') continue;
    try {
      _zoruserdata record;
      CZorUserDataIntepreter reader(answer, mask, hexText);
      if (reader.Parse(record, true) != 0) continue;
      record.connectionId = static_cast<std::int32_t>(id);
      if (monitors) {
        // Only monitors are told apart by connection id; among clients, a loan is checked before
        // the client mark.
        record.kind = id == server.OwnConnectionId() ? _zoruserdata::kThisMonitor
                                                     : _zoruserdata::kOtherMonitor;
      } else if (record.borrowedUntil.IsValid()) {
        record.kind = _zoruserdata::kBorrowingClient;
      } else if (record.clientMark != 0) {
        record.kind = _zoruserdata::kMarkedClient;
      } else {
        record.kind = _zoruserdata::kClient;
      }
      connections.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
      // This connection is left out; the others are still worth showing.
    }
  }
}

// The record of one connection of an older server; false when the connection was aborted
// before it was complete.
bool BuildRecord(ServerQuestions& server, const MonitorIdentity& self, std::uint32_t id,
                 _zoruserdata& record) {
  const auto p1 = static_cast<std::int32_t>(id);
  record.connectionId = p1;
  record.clientVersion = 0;
  String computer;
  // Each question is followed by an abort check; returning false makes the caller stop and drop
  // this half-built record.
  server.QueryText(1151, computer, 64, p1);
  if (server.Aborted()) return false;
  record.computer = ShownComputerName(computer);
  server.QueryText(1152, record.user, 64, p1);
  if (server.Aborted()) return false;
  server.QueryDate(1156, record.loginTime, p1);
  if (server.Aborted()) return false;
  server.QueryDate(1165, record.borrowedUntil, p1);
  if (server.Aborted()) return false;
  // These servers name the last day of a loan; it ends when that day is over.
  if (record.borrowedUntil.IsValid()) {
    record.borrowedUntil = DateTimeValue(record.borrowedUntil.Value() + 1.0);
  }
  // This monitor's own entry is named from self rather than asked, so the program and version
  // questions are skipped.
  if (id == server.OwnConnectionId()) {
    record.program = Format(u"%s x64", self.title);
    record.programVersion = self.version;
    record.kind = _zoruserdata::kThisMonitor;
  } else {
    String program;
    String version;
    server.QueryText(1153, program, 64, p1);
    if (server.Aborted()) return false;
    server.QueryText(1154, version, 64, p1);
    if (server.Aborted()) return false;
    // Another monitor is shown under this monitor's title, with " x64" when the server's program
    // text has it; its programVersion is not set here.
    if (program.find(u"ZorMonitor") != String::npos) {
      record.program =
          program.find(u"x64") != String::npos ? Format(u"%s x64", self.title) : self.title;
      record.kind = _zoruserdata::kOtherMonitor;
    } else {
      record.program = std::move(program);
      record.programVersion = std::move(version);
      if (record.borrowedUntil.IsValid()) {
        record.kind = _zoruserdata::kBorrowingClient;
      } else {
        std::int32_t mark = 0;
        // The mark is only asked for a client without a loan.
        server.QueryNumber(1168, &mark, p1);
        if (server.Aborted()) return false;
        record.kind = mark != 0 ? _zoruserdata::kMarkedClient : _zoruserdata::kClient;
      }
    }
  }
  std::int32_t host = 0;
  server.QueryNumber(1166, &host, p1);
  if (server.Aborted()) return false;
  // Formatted as unsigned, so a host value of -1 shows as 4294967295; 0 leaves hostIdText unset.
  if (host != 0) record.hostIdText = Format(u"%u", static_cast<std::uint32_t>(host));
  return true;
}

}  // namespace

void LoadConnections(ServerQuestions& server, std::vector<_zoruserdata>& connections) {
  CHexString clients(8);
  CHexString monitors(8);
  server.QueryList(1150, clients, kIdEntries);
  // The monitor list is skipped after an abort; ReadRecords then does nothing, because its loop
  // checks the abort first.
  if (!server.Aborted()) server.QueryList(1149, monitors, kIdEntries);
  ReadRecords(server, clients, 1171, CZorUserDataIntepreter::kClientFields, false, connections);
  ReadRecords(server, monitors, 1172, CZorUserDataIntepreter::kMonitorFields, true, connections);
}

void LoadConnectionsItemwise(ServerQuestions& server, const MonitorIdentity& self,
                             std::vector<_zoruserdata>& connections) {
  CHexString ids(8);
  server.QueryList(1150, ids, kIdEntries);
  const std::uint32_t count = ids.Count();
  for (std::uint32_t i = 0; i < count && !server.Aborted(); ++i) {
    try {
      _zoruserdata record;
      // A false answer means an abort, so the loop ends rather than moving on to the next id.
      if (!BuildRecord(server, self, ids.Get(i), record)) break;
      connections.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
      // This connection is left out; the others are still worth showing.
    }
  }
}

}  // namespace zor
