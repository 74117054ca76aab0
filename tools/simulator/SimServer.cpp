/*
 * Simulates a license server from a parsed scenario: CSimServer keeps all state under one mutex,
 * and each SimObject routes one generation's interface methods into CSimServer's LogOn, LogOff,
 * Call, GetVersion and ReadReportLines. SimHost wraps ZorServerHost activation and writes each
 * activation to the question log. Start must run before serving: it fills the open item counters,
 * adds generated activity and writes the report log days. Every call passes through Call, which
 * applies the delay, runs Dispatch (busy answers, standby gating, renumbering, the operation
 * switch), copies the answer into the caller's buffer and logs the question.
 */
#include "tools/simulator/SimServer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "foundation/HexText.h"
#include "foundation/String.h"
#include "platform/ZorServerHost.h"

namespace zor::tools {
namespace {

using platform::HRESULT;
using platform::S_OK;

// Seconds per UTC day, used both to floor a time to midnight and to step from one day to the next.
constexpr std::int64_t kDay = 86400;

// Operations that have a wide variant (code + 10000). Kept apart from the monitor's table
// (HasWideVariant in server/RdsServer.cpp) on purpose: the simulator stands for the server, so a
// list changed on one side only shows up in the end-to-end tests instead of agreeing silently.
constexpr std::int32_t kWideOperations[] = {1061, 1162, 1163, 1169, 1171, 1172, 1174,
                                            1404, 1500, 1702, 1704, 3012, 3013, 3014,
                                            3015, 3016, 3024, 3025, 3027};

// What a standby that is not the active server still answers: the questions of the connection
// check that come before log-on.
constexpr std::int32_t kStandbyAnswers[] = {3001, 3003, 3015, 3016, 3019};

// Default answers of the configuration questions.
const std::map<std::int32_t, std::string>& DefaultConfig() {
  // Built once, on the first call. Every code that Dispatch passes to its config lambda has an
  // entry here, so the at() there cannot throw; a new config case needs a default added to this
  // map.
  static const std::map<std::int32_t, std::string> config = {
      {3020, ""},   {3013, "ZOR license service"},
      {3014, ""},   {3017, ""},
      {1070, "30"}, {1015, "0"},
      {8030, "60"}, {8031, "30"},
      {8032, "14"}, {1072, "5"},
      {1074, "1"},
  };
  return config;
}

// A linear search of the short table; Dispatch calls it with the code after the wide offset has
// been removed.
bool IsWideOperation(std::int32_t op) {
  return std::find(std::begin(kWideOperations), std::end(kWideOperations), op) !=
         std::end(kWideOperations);
}

// Each number is written as upper-case hex padded to `width` digits, with no separator. For
// example, {5, 0x1A} at width 4 gives "0005001A"; a number needing more digits is printed in full.
std::string HexList(const std::vector<std::uint32_t>& numbers, int width) {
  std::string text;
  char digits[16];
  for (auto n : numbers) {
    std::snprintf(digits, sizeof digits, "%0*X", width, static_cast<unsigned>(n));
    text += digits;
  }
  return text;
}

// A text that must not break the ";"-separated record or a TAB-separated log line, and that
// never leaves an empty token (which the readers would skip, moving later fields up).
std::string Token(std::string text, const char* forbidden) {
  // std::strchr also finds the terminator when c is '\0', so NUL bytes become spaces even when
  // `forbidden` is empty.
  for (auto& c : text) {
    if (std::strchr(forbidden, c) != nullptr) c = ' ';
  }
  // An empty text becomes a single space, so a reader splitting on ';' still sees a field in this
  // position.
  return text.empty() ? " " : text;
}

// Log fields use "-" instead of the placeholder space, so both an empty text and a text of one
// space come out as "-".
std::string Field(const std::string& text) {
  std::string field = Token(text, "\t\r\n");
  return field == " " ? "-" : field;
}

// Stops at the first NUL, because input buffers are C strings. It backslash-escapes quotes and
// backslashes so the text can sit inside the log's quotes, and it turns control bytes into '?'.
// The unsigned cast lets bytes of 0x80 and above pass through unchanged.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\0') break;
    if (c == '"' || c == '\\') text += '\\';
    text += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  }
  return text;
}

// Whether something accepts TCP connections at "host:port" within a short time.
bool TcpReachable(const std::string& address) {
  // Splits at the last colon so that "[::1]:9000" gives the host "[::1]" and the port "9000"; the
  // brackets are then removed. Text with no colon counts as unreachable.
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = address.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // Only the socket type is set, so getaddrinfo may return both IPv4 and IPv6 addresses; each one
  // is tried until one connects.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), address.substr(colon + 1).c_str(), &hints, &found) != 0) {
    return false;
  }
  bool reached = false;
  for (addrinfo* a = found; a != nullptr && !reached; a = a->ai_next) {
    // Non-blocking, so connect returns EINPROGRESS at once instead of waiting for the system
    // timeout.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      reached = true;
    } else if (errno == EINPROGRESS) {
      // Waits up to 300 ms for the socket to become writable, then SO_ERROR tells whether the
      // connection really completed; each address can cost that wait.
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      reached = ::poll(&p, 1, 300) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return reached;
}

// "dd.mm.yyyy hh:mm:ss"
bool ParseRangeTime(const std::string& text, std::int64_t* time) {
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  // All six numbers are required; "01.03.2024 08:00" gives 5 and is rejected.
  if (std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &d, &mo, &y, &h, &mi, &s) != 6) return false;
  if (d < 1 || d > 31 || mo < 1 || mo > 12 || y < 1970 || h > 23 || mi > 59 || s > 59) {
    return false;
  }
  // tm starts zeroed and timegm reads its fields as UTC, so the local time zone plays no part.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  *time = ::timegm(&tm);
  return true;
}

// Each generation's interface on the shared server.
class SimObject final : public platform::IZorLicenseServer {
 public:
  // Holds only a reference: the CSimServer must outlive every object that Host() hands out.
  SimObject(CSimServer& server, int generation) : server_(server), generation_(generation) {}

  HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                std::string_view userName, std::string_view domainName,
                std::string_view applicationName, std::string_view applicationVersion,
                std::uint32_t* sessionId, std::int32_t* status) override {
    // Each method answers E_NOTIMPL when its entry point does not belong to this object's
    // generation. Generation 3 logs on here, while generations 1 and 2 use LogOnGen12.
    if (generation_ != 3) return platform::E_NOTIMPL;
    return server_.LogOn(3, clientKind, clientIdentity, userName, domainName, applicationName,
                         applicationVersion, sessionId, status);
  }
  HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                     std::string_view applicationName, std::string_view applicationVersion,
                     std::uint32_t* sessionId, std::int32_t* status) override {
    if (generation_ == 3) return platform::E_NOTIMPL;
    // The older generations pass client kind 0 and no domain, so CSimServer::LogOn never
    // hex-decodes their texts.
    return server_.LogOn(generation_, 0, clientIdentity, userName, {}, applicationName,
                         applicationVersion, sessionId, status);
  }
  HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status) override {
    return server_.LogOff(sessionId, status);
  }
  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    // Call serves generations 2 and 3; generation 1 comes through CallGen1.
    if (generation_ == 1) return platform::E_NOTIMPL;
    return server_.Call(generation_, sessionId, operation, parameter1, parameter2, value, buffer,
                        size, status);
  }
  HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t,
                   std::int32_t* status) override {
    if (generation_ != 1) return platform::E_NOTIMPL;
    // A null size marks generation 1 in CSimServer::Call, which then trims the answer to fit the
    // buffer. The unnamed length parameter is ignored, and buffer.size() is used instead.
    return server_.Call(1, sessionId, operation, parameter1, 0, value, buffer, nullptr, status);
  }
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    if (generation_ != 3) return platform::E_NOTIMPL;
    return server_.GetVersion(version, status);
  }
  HRESULT ReadReportLines(std::uint32_t sessionId, std::int32_t operation, std::int32_t stream,
                          std::uint32_t size, std::uint32_t maxLines,
                          platform::ReportLineBatch* lines, std::int32_t* status) override {
    // Batched report reading exists for generations 2 and 3 only.
    if (generation_ == 1) return platform::E_NOTIMPL;
    return server_.ReadReportLines(generation_, sessionId, operation, stream, size, maxLines, lines,
                                   status);
  }

 private:
  CSimServer& server_;
  int generation_;
};

// The scenario's activation rules, with every activation written to the question log.
class SimHost final : public platform::IComponentHost {
 public:
  SimHost(std::shared_ptr<platform::ZorServerHost> host, std::function<void(std::string)> log)
      : host_(std::move(host)), log_(std::move(log)) {}

  HRESULT Activate(const platform::ActivationRequest& request,
                   std::shared_ptr<platform::IZorLicenseServer>* object) override {
    // ZorServerHost decides the activation, including the identity check set by RequireIdentity.
    // Its HRESULT is logged as 0x%08X and returned unchanged.
    const HRESULT hr = host_->Activate(request, object);
    char result[16];
    std::snprintf(result, sizeof result, "0x%08X", static_cast<unsigned>(hr));
    std::string line =
        "activate generation=" + std::to_string(platform::GenerationOfClass(request.classId)) +
        " interface=" + request.interfaceId.ToString();
    // Only the domain and user of a supplied identity are logged, never its password.
    if (request.identity) {
      line += " user=" + ToUtf8(request.identity->domain) + "\\" + ToUtf8(request.identity->user);
    }
    log_(line + " -> " + result);
    return hr;
  }

 private:
  std::shared_ptr<platform::ZorServerHost> host_;
  std::function<void(std::string)> log_;
};

}  // namespace

// Hashes byte by byte. Each step folds h's four bytes into one with XOR, XORs that with the
// character, and XORs five shifted copies of the result into h, with shift counts taken from the
// result's bits. An empty password hashes to 0. For "A" from h=0: b=0x41, the shifts are 32, 8,
// -8, 20 and 1, masked to 0, 8, 24, 20 and 1, which gives h=0x451041C3.
std::uint32_t SimPasswordHash(std::string_view password) {
  std::uint32_t h = 0;
  for (char ch : password) {
    const std::uint32_t folded = (h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF;
    const std::uint32_t b = static_cast<unsigned char>(ch) ^ folded;
    // The shift counts are taken modulo 32; the third may be negative before that.
    const int s1 = static_cast<int>((b >> 3) & 15) + 24;
    const int s2 = static_cast<int>((b >> 2) & 15) + 8;
    const int s3 = static_cast<int>((b >> 1) & 15) - 8;
    const int s4 = static_cast<int>(b >> 4) + 16;
    const int s5 = static_cast<int>(b & 15);
    h ^= (b << (s1 & 31)) ^ (b << (s2 & 31)) ^ (b << (s3 & 31)) ^ (b << (s4 & 31)) ^
         (b << (s5 & 31));
  }
  return h;
}

// Tells "no bytes" apart from empty bytes: Call copies only when hasBytes is set, so an empty
// answer still writes a terminating 0 into the caller's buffer.
struct CSimServer::Answer {
  bool hasBytes = false;
  std::string bytes;
  void Set(std::string text) {
    hasBytes = true;
    bytes = std::move(text);
  }
};

// Until SetReachable replaces it, the primary is probed over TCP. The report log is opened as a
// standby log when the scenario's role is Standby.
CSimServer::CSimServer(SimScenario scenario, std::string reportFolder, std::FILE* log, Clock clock)
    : s_(std::move(scenario)),
      log_(std::move(reportFolder), s_.role == SimRole::Standby),
      logFile_(log),
      clock_(std::move(clock)),
      reachable_(TcpReachable) {
  // Sessions created by LogOn take ids past the highest scenario id, so they never collide with a
  // scenario connection.
  for (const auto& c : s_.connections) nextConnection_ = std::max(nextConnection_, c.id + 1);
}

CSimServer::~CSimServer() = default;

bool CSimServer::Start(std::string* error) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  // The time of the last change that operation 1612 reports; Release moves it forward.
  lastChange_ = now;
  // Counters the scenario leaves open follow the connections that hold the items.
  for (auto& packet : s_.packets) {
    for (auto& item : packet.items) {
      std::int32_t holders = 0;
      std::int32_t borrowers = 0;
      for (const auto& c : s_.connections) {
        if (c.monitor || c.packet != packet.number) continue;
        const auto& held = item.isSystem ? c.systems : c.modules;
        if (std::find(held.begin(), held.end(), item.number) == held.end()) continue;
        ++holders;
        if (c.borrowedUntil != 0) ++borrowers;
      }
      if (item.inUse < 0) item.inUse = holders;
      if (item.borrowed < 0) item.borrowed = borrowers;
      if (item.issued < 0) item.issued = item.total;
      if (item.borrowIssued < 0) item.borrowIssued = item.limit;
    }
  }

  // A few days of ordinary activity before now, on top of the scenario's own events.
  std::vector<SimEvent> events = s_.events;
  if (s_.activityDays > 0) {
    // Midnight UTC at or before now. The double modulo keeps a negative now on the earlier
    // midnight. For example, now=90000 gives 90000-3600=86400.
    const std::int64_t today = now - ((now % kDay) + kDay) % kDay;
    // With activityDays=3 and no activityFrom, the days are today-2, today-1 and today.
    const std::int64_t first =
        s_.activityFrom != 0 ? s_.activityFrom : today - (s_.activityDays - 1) * kDay;
    std::vector<const SimConnection*> clients;
    for (const auto& c : s_.connections) {
      if (!c.monitor) clients.push_back(&c);
    }
    for (std::int32_t d = 0; d < s_.activityDays; ++d) {
      const std::int64_t day = first + d * kDay;
      // Events later than now are dropped, so the generated part of today stops at the present
      // moment.
      auto add = [&](std::int64_t time, std::int32_t action, std::int32_t id,
                     std::int32_t status = 0) {
        if (time <= now) events.push_back({time, action, id, status, {}, false});
      };
      // Each day has a start at 07:00, a synchronize at 12:00 on the first day, an update at 10:00
      // on the second day, and a stop at 20:00 on every day except today.
      add(day + 7 * 3600, kActionStart, 0);
      if (d == 0) add(day + 12 * 3600, kActionSynchronize, 0);
      if (d == 1) add(day + 10 * 3600, kActionUpdate, 0);
      for (const SimConnection* c : clients) {
        // Spreads clients by id: the out time falls between 08:00 and 09:29 and the in time
        // between 16:00 and 17:59. For example, id 5 goes out at 08:35 and comes back in at 16:55.
        const std::int64_t out = day + 8 * 3600 + (c->id * 7 % 90) * 60;
        const std::int64_t in = day + 16 * 3600 + (c->id * 11 % 120) * 60;
        // A borrowing client only borrows, once, on the first day, and is never checked back in.
        if (c->borrowedUntil != 0) {
          if (d == 0) add(out, kActionBorrow, c->id);
          continue;
        }
        // A client whose login falls on this day goes out at its login time and stays out,
        // matching its open connection.
        const bool stillHere = c->login != 0 && c->login >= day && c->login < day + kDay;
        add(stillHere ? c->login : out, kActionOut, c->id);
        if (!stillHere) add(in, kActionIn, c->id);
      }
      // One refused check-out per day at 09:15, with kStatusUserLimitReached, for the first
      // client.
      if (!clients.empty())
        add(day + 9 * 3600 + 15 * 60, kActionOut, clients.front()->id, kStatusUserLimitReached);
      if (day != today) add(day + 20 * 3600, kActionStop, 0);
    }
  }
  const bool standby = s_.role == SimRole::Standby;
  // Keeps only the events meant for this server's own log: events marked standby go to a standby,
  // the others to everyone else.
  std::erase_if(events, [&](const SimEvent& e) { return e.standby != standby; });
  // The stable sort keeps the scenario's events ahead of generated ones at equal times, because
  // they were added first.
  std::stable_sort(events.begin(), events.end(),
                   [](const SimEvent& a, const SimEvent& b) { return a.time < b.time; });
  std::vector<SimLogLine> lines;
  // MakeLine numbers the lines through nextEvent_, so it must run after sorting for the numbers to
  // follow time order.
  for (const auto& e : events) lines.push_back(MakeLine(e));
  return log_.WriteDays(lines, error);
}

std::shared_ptr<platform::IComponentHost> CSimServer::Host() {
  // Every activation gets a new SimObject, and all of them share this server through the captured
  // this.
  auto host = std::make_shared<platform::ZorServerHost>(s_.generations, [this](int generation) {
    return std::make_shared<SimObject>(*this, generation);
  });
  if (!s_.requireUser.empty()) {
    const auto slash = s_.requireUser.find('\\');
    host->RequireIdentity(platform::AuthIdentity(FromUtf8(s_.requireUser.substr(slash + 1)),
                                                 FromUtf8(s_.requireUser.substr(0, slash)),
                                                 FromUtf8(s_.requirePassword)));
  }
  return std::make_shared<SimHost>(host, [this](std::string line) { Log(line); });
}

// Lets a running test add more busy answers; Dispatch spends them one call at a time.
void CSimServer::AddBusyCalls(int count) {
  std::lock_guard lock(mutex_);
  s_.busyCalls += count;
}

void CSimServer::SetStandbyActive(const std::string& mode) {
  std::lock_guard lock(mutex_);
  s_.standbyActive = mode;
  // -1 makes the next automatic IsActive check probe again instead of using this second's cached
  // answer.
  activeCheckedAt_ = -1;
}

void CSimServer::SetReachable(Reachable reachable) {
  std::lock_guard lock(mutex_);
  reachable_ = std::move(reachable);
  // Forces a fresh probe with the new function on the next IsActive.
  activeCheckedAt_ = -1;
}

std::vector<std::int32_t> CSimServer::ConnectionIds(bool monitors) const {
  std::lock_guard lock(mutex_);
  std::vector<std::int32_t> ids;
  for (const auto& c : s_.connections) {
    // With monitors=true, these are the sessions opened by LogOn; otherwise they are the
    // scenario's client connections.
    if (c.monitor == monitors) ids.push_back(c.id);
  }
  return ids;
}

void CSimServer::Log(const std::string& line) {
  // Without a log file, questions are not logged. Each line is flushed at once, so a reader of the
  // file sees it while the server keeps running.
  if (logFile_ == nullptr) return;
  std::fprintf(logFile_, "%s\n", line.c_str());
  std::fflush(logFile_);
}

bool CSimServer::WideAccepted() const {
  // The wide forms came with build 5 of the version 7 servers.
  return (s_.version3 & 0xF000) != 0 && (s_.version3 & 0xFF) > 4;
}

// The caller must hold mutex_, because this method updates the cache and wasActive_. Every
// non-standby server is active.
bool CSimServer::IsActive() {
  if (s_.role != SimRole::Standby) return true;
  bool active = true;
  if (s_.standbyActive == "yes") {
    active = true;
  } else if (s_.standbyActive == "no") {
    active = false;
  } else {
    // Auto: the standby serves while its primary is gone. Looked at once a second at most.
    const std::int64_t now = clock_();
    // The probe runs at most once per clock second and happens while the mutex is held, so it can
    // stall other calls for the probe's wait.
    if (activeCheckedAt_ != now) {
      // A standby with no primary address is always active in auto mode.
      activeCache_ = s_.primaryAddress.empty() || !reachable_(s_.primaryAddress);
      activeCheckedAt_ = now;
    }
    active = activeCache_;
  }
  // The event is written on the change from inactive to active, into the standby's log only.
  if (active && !wasActive_) Record({clock_(), kActionStandbyActive, 0, 0, {}, true});
  wasActive_ = active;
  return active;
}

// The pointer points into the vector, so it is only good until the next push_back or erase on the
// connections.
SimConnection* CSimServer::FindConnection(std::int32_t id) {
  for (auto& c : s_.connections) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// An exact packet match wins. Otherwise packet 0 takes the first item in scenario order with that
// number and type; for example, system 7 in packets 2 and 3, asked with packet 0, gives packet 2's
// item.
SimItem* CSimServer::FindItem(std::uint16_t packet, std::uint16_t number, bool system) {
  SimItem* any = nullptr;
  for (auto& p : s_.packets) {
    for (auto& item : p.items) {
      if (item.isSystem != system || item.number != number) continue;
      if (p.number == packet) return &item;
      if (any == nullptr) any = &item;
    }
  }
  // Generation 1 knows no packets and asks with packet 0.
  return packet == 0 ? any : nullptr;
}

// Builds a 15-field log line. nextEvent_ is shared with Record, so the numbers run on from the
// startup lines into live events. Events from the server, or for a connection no longer known,
// carry the server's name and placeholder values.
SimLogLine CSimServer::MakeLine(const SimEvent& e) {
  SimLogLine line;
  line.time = e.time;
  auto& f = line.fields;
  f.resize(15);
  f[0] = "#" + std::to_string(nextEvent_++);
  f[1] = SimDateText(e.time);
  f[2] = SimClockText(e.time);
  f[8] = std::to_string(e.action);
  std::string status = std::to_string(e.status);
  const SimConnection* c = e.connection != 0 ? FindConnection(e.connection) : nullptr;
  if (c == nullptr) {
    f[3] = Field(s_.name);
    f[4] = "-";
    f[5] = Field(s_.name);
    f[6] = "0";
    f[7] = "-";
    f[10] = "0,0";
    f[11] = "-";
    f[12] = "0";
    f[13] = "0";
    f[14] = "0";
  } else {
    const SimPacket* packet = nullptr;
    for (const auto& p : s_.packets) {
      // When several packets share a number, the last one wins.
      if (p.number == c->packet) packet = &p;
    }
    f[3] = Field(c->user);
    f[4] = Field(c->domain);
    f[5] = Field(c->computer);
    f[6] = std::to_string(c->id);
    f[7] = Field(c->hostId);
    f[10] = std::string(packet != nullptr && packet->pool ? "1" : "0") + "," +
            std::to_string(c->packet);
    f[11] = Field(packet != nullptr ? packet->name : "");
    // Each held item is written as "number/issued/inUse/borrowIssued/borrowed", while an item not
    // found is written as its number alone. For example, systems {7, 9} with only 7 known give
    // "7/10/2/1/0,9"; an empty list gives "0".
    auto list = [&](const std::vector<std::uint16_t>& numbers, bool system) {
      std::string text;
      for (auto n : numbers) {
        const SimItem* item = FindItem(c->packet, n, system);
        if (!text.empty()) text += ",";
        text += std::to_string(n);
        if (item != nullptr) {
          text += "/" + std::to_string(item->issued) + "/" + std::to_string(item->inUse) + "/" +
                  std::to_string(item->borrowIssued) + "/" + std::to_string(item->borrowed);
        }
      }
      return text.empty() ? std::string("0") : text;
    };
    f[12] = list(c->systems, true);
    f[13] = list(c->modules, false);
    // A nonzero status is tagged with the first held system, as "N!0/7" for status N and system 7.
    if (e.status != 0 && !c->systems.empty()) status += "!0/" + std::to_string(c->systems[0]);
    // The first part is "1/" for a borrow and "2/" otherwise. Then come the login time, or the
    // event time if the login is missing or later, then the event time, and the loan end for
    // borrowers.
    f[14] = (e.action == kActionBorrow ? "1/" : "2/") +
            SimServerDateTime(c->login != 0 && c->login <= e.time ? c->login : e.time) + "/" +
            SimServerDateTime(e.time) +
            (c->borrowedUntil != 0 ? "/" + SimServerDateTime(c->borrowedUntil) : "");
  }
  // The actor is appended to the status field, for example by Release, which names the releasing
  // session's user.
  if (!e.actor.empty()) status += ";" + Field(e.actor) + ";-;0";
  f[9] = status;
  return line;
}

void CSimServer::Record(const SimEvent& event) {
  // Events for the other role's log are dropped here, as in Start.
  if (event.standby != (s_.role == SimRole::Standby)) return;
  std::string error;
  // A failed append only goes to the question log; the call that caused it still succeeds.
  if (!log_.Append(MakeLine(event), &error)) Log("report log: " + error);
}

std::string CSimServer::UserRecord(const SimConnection& c, std::uint32_t mask, bool wide) const {
  auto text = [&](const std::string& value) {
    // The wide form sends hex-coded UTF-16 texts. The fields passed through plain stay 8-bit text
    // even in the wide form.
    return wide ? Token(EncodeHexUtf16(FromUtf8(value)), "") : Token(value, ";");
  };
  auto plain = [](const std::string& value) { return Token(value, ";"); };
  auto date = [](std::int64_t t) { return t != 0 ? SimServerDateTime(t) : std::string("0"); };
  char version[16];
  std::snprintf(version, sizeof version, "%08X", c.clientVersion);
  // The array order is the bit order of the mask. For example, mask 0x3 gives "computer;user", and
  // mask 0x800 gives the domain alone.
  const std::string values[12] = {
      text(c.computer),
      text(c.user),
      text(c.program),
      text(c.text008),
      version,
      plain(c.programVersion),
      date(c.login),
      plain(c.hostId),
      date(c.borrowedUntil),
      std::to_string(c.mark),
      c.flag400 ? "1" : "0",
      text(c.domain),
  };
  std::string record;
  // Mask bits above 11 are ignored, and mask 0 gives an empty record.
  for (int bit = 0; bit < 12; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if (!record.empty()) record += ';';
    record += values[bit];
  }
  return SimEightBit(record);  // the hex-coded texts are ASCII and stay as they are
}

// Releases the connection with id `id`; `session` is only used to name who released it in the log.
std::int32_t CSimServer::Release(std::uint32_t session, std::int32_t id) {
  auto it = std::find_if(s_.connections.begin(), s_.connections.end(),
                         [&](const SimConnection& c) { return c.id == id; });
  // An unknown id only gives the status; nothing changes.
  if (it == s_.connections.end()) return kSimNoSuchConnection;
  // Only client connections give back their items and leave an event; a monitor session is simply
  // removed.
  if (!it->monitor) {
    for (auto n : it->systems) {
      // inUse never goes below 0, even when the scenario set it lower than the number of holders.
      if (SimItem* item = FindItem(it->packet, n, true); item != nullptr && item->inUse > 0) {
        --item->inUse;
      }
    }
    for (auto n : it->modules) {
      if (SimItem* item = FindItem(it->packet, n, false); item != nullptr && item->inUse > 0) {
        --item->inUse;
      }
    }
    const SimConnection* by = FindConnection(static_cast<std::int32_t>(session));
    Record({clock_(), kActionIn, id, 0, by != nullptr ? by->user : s_.name,
            s_.role == SimRole::Standby});
    it = std::find_if(s_.connections.begin(), s_.connections.end(),
                      [&](const SimConnection& c) { return c.id == id; });
  }
  s_.connections.erase(it);
  // Operation 1612 then reports the time of this release.
  lastChange_ = clock_();
  return 0;
}

// Always returns S_OK; a refusal shows only in `status`, with session 0.
HRESULT CSimServer::LogOn(int generation, std::uint32_t clientKind, std::string_view identity,
                          std::string_view user, std::string_view domain,
                          std::string_view application, std::string_view version,
                          std::uint32_t* session, std::int32_t* status) {
  std::lock_guard lock(mutex_);
  // Kinds 12 and 22 send their texts hex-coded.
  const bool hex = clientKind == 12 || clientKind == 22;
  auto text = [&](std::string_view t) { return hex ? ToUtf8(DecodeHexUtf16(t)) : SimUtf8(t); };
  *session = 0;
  // Pending busy log-ons are spent first, even on a standby that is not active.
  if (s_.busyLogOn > 0) {
    --s_.busyLogOn;
    *status = s_.busyCode;
  } else if (!IsActive()) {
    *status = kStatusNotActiveServer;
  } else {
    // A log-on becomes a monitor connection, and its id doubles as the session number.
    SimConnection c;
    c.id = nextConnection_++;
    c.monitor = true;
    c.computer = text(identity);
    c.user = text(user);
    c.domain = text(domain);
    c.program = text(application);
    c.programVersion = SimUtf8(version);
    c.login = clock_();
    s_.connections.push_back(c);
    *session = static_cast<std::uint32_t>(c.id);
    *status = 0;
  }
  // Logged for every outcome, including refusals, with the texts already decoded.
  std::string line = "logon generation=" + std::to_string(generation);
  if (generation == 3) line += " kind=" + std::to_string(clientKind);
  line += " identity=" + text(identity) + " user=" + text(user);
  if (generation == 3) line += " domain=" + text(domain);
  line += " application=" + text(application) + " version=" + std::string(version) +
          " -> session=" + std::to_string(*session) + " status=" + std::to_string(*status);
  Log(line);
  return S_OK;
}

// Removes only a monitor connection. An unknown session, or a scenario client's id, leaves
// everything unchanged and still answers status 0.
HRESULT CSimServer::LogOff(std::uint32_t session, std::int32_t* status) {
  std::lock_guard lock(mutex_);
  std::erase_if(s_.connections, [&](const SimConnection& c) {
    return c.monitor && c.id == static_cast<std::int32_t>(session);
  });
  *status = 0;
  Log("logoff session=" + std::to_string(session) + " -> status=0");
  return S_OK;
}

HRESULT CSimServer::GetVersion(std::uint32_t* version, std::int32_t* status) {
  std::lock_guard lock(mutex_);
  *version = 0;
  // While busy answers remain, the version word is 0 and the status is the busy code.
  if (s_.busyVersion > 0) {
    --s_.busyVersion;
    *status = s_.busyCode;
  } else {
    *version = s_.version3;
    *status = 0;
  }
  char line[64];
  std::snprintf(line, sizeof line, "version -> word=0x%04X status=%d", *version, *status);
  Log(line);
  return S_OK;
}

void CSimServer::SetReportBatches(bool on) {
  reportBatches_ = on;
}

HRESULT CSimServer::ReadReportLines(int generation, std::uint32_t session, std::int32_t operation,
                                    std::int32_t stream, std::uint32_t size, std::uint32_t maxLines,
                                    platform::ReportLineBatch* lines, std::int32_t* status) {
  // Answering E_NOTIMPL while batches are off makes a client read line by line with Call.
  if (!reportBatches_) return platform::E_NOTIMPL;
  if (lines == nullptr || status == nullptr) return platform::E_POINTER;
  *status = 0;
  // The caller's batch may already hold lines; only the lines added here are counted in the log.
  const std::size_t before = lines->size();
  // The direct path answers the whole batch at once whenever nothing would make the single calls
  // show.
  if (ReadStreamLinesAtOnce(generation, operation, stream, size, maxLines, *lines)) {
    return S_OK;
  }
  // Each line is the answer of one call, with all that goes with a call (busy answers, the
  // question log line).
  std::vector<std::uint8_t> buffer(size);
  auto read = [&]() -> HRESULT {
    // Both the value and parameter 1 carry the stream id, since 1702 looks for the stream in the
    // value first. `answered` starts at `size` so that Call offers the whole buffer.
    for (std::uint32_t i = 0; i < maxLines; ++i) {
      std::int32_t value = stream;
      std::uint32_t answered = size;
      const HRESULT hr =
          Call(generation, session, operation, stream, 0, &value, buffer, &answered, status);
      if (hr != S_OK || *status != 0) return hr;
      // A line larger than the buffer is left for a call that offers more.
      if (answered > size) return S_OK;
      const auto* bytes = reinterpret_cast<const char*>(buffer.data());
      // The end of the stream arrives as an empty answer, which is pushed as an empty line and
      // ends the batch.
      lines->push_back(std::string_view(bytes, answered));
      if (answered == 0 || bytes[0] == 0) return S_OK;
    }
    return S_OK;
  };
  const HRESULT hr = read();
  // Each single call has already logged its own line; this line sums up the batch.
  Log("report lines operation=" + std::to_string(operation) + " stream=" + std::to_string(stream) +
      " -> lines=" + std::to_string(lines->size() - before) + " status=" + std::to_string(*status));
  return hr;
}

bool CSimServer::ReadStreamLinesAtOnce(int generation, std::int32_t operation, std::int32_t stream,
                                       std::uint32_t size, std::uint32_t maxLines,
                                       platform::ReportLineBatch& lines) {
  // Only report stream reads take the direct path.
  const bool wide = operation == 11702;
  if (operation != 1702 && !wide) return false;
  std::lock_guard lock(mutex_);
  // A log file, pending busy answers, or a delay on this operation would each show in single
  // calls, so then the caller falls back to them.
  if (logFile_ != nullptr || s_.busyCalls > 0 ||
      (s_.delayOperation == operation && s_.delayMilliseconds > 0)) {
    return false;
  }
  // An inactive standby falls back too, so that Dispatch answers kStatusNotActiveServer as it
  // would for each call.
  if ((wide && (generation != 3 || !WideAccepted())) || !IsActive()) return false;
  const auto it = streams_.find(stream);
  // An unknown stream falls back, and Dispatch then answers kSimBadRequest.
  if (it == streams_.end()) return false;
  CSimReportRange& range = it->second.lines;
  std::string bytes;
  for (std::uint32_t i = 0; i < maxLines; ++i) {
    StringView line;
    // At the end of the range an empty line is pushed, just as the per-call path pushes its empty
    // answer.
    if (!range.Peek(line)) {
      lines.push_back(std::string_view());
      break;
    }
    // Wide streams get hex-coded texts, as in Dispatch's 1702.
    CSimReportLog::StreamText(line, wide, bytes);
    // A line larger than the buffer is left for a call that offers more.
    if (bytes.size() > size) break;
    range.Advance();
    lines.push_back(bytes);
  }
  return true;
}

HRESULT CSimServer::Call(int generation, std::uint32_t session, std::int32_t operation,
                         std::int32_t parameter1, std::int32_t parameter2, std::int32_t* value,
                         std::span<std::uint8_t> buffer, std::uint32_t* size,
                         std::int32_t* status) {
  std::int32_t delay = 0;
  {
    std::lock_guard lock(mutex_);
    // Only the delay is read under the lock; the sleep below runs without it, so other calls
    // proceed while this one waits.
    if (s_.delayOperation != 0 && operation == s_.delayOperation) delay = s_.delayMilliseconds;
  }
  // A slow answer, so that a test can lose the server while a call is under way; the log tells
  // when the call has arrived.
  if (delay > 0) {
    Log("delaying operation=" + std::to_string(operation));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }

  std::lock_guard lock(mutex_);
  // Generation 1 passes no size and offers its whole buffer.
  const std::size_t offered =
      size != nullptr ? std::min<std::size_t>(*size, buffer.size()) : buffer.size();
  // Kept for the log, because Dispatch may overwrite *value.
  const std::int32_t valueIn = *value;
  // The question's input is read from the same buffer that the answer overwrites later, after
  // Dispatch has finished reading it.
  std::span<const std::uint8_t> input(buffer.data(), offered);
  Answer answer;
  *status = Dispatch(generation, session, operation, parameter1, parameter2, value, input, &answer);

  std::uint32_t answerSize = 0;
  if (*status == 0 && answer.hasBytes) {
    answerSize = static_cast<std::uint32_t>(answer.bytes.size());
    // Too small a buffer gets nothing but the size it needs (generation 1, which cannot ask
    // again, gets what fits).
    std::size_t n = answer.bytes.size();
    // Generation 1 gets at most offered-1 bytes, so there is room for the terminator; with an
    // empty buffer it gets nothing.
    if (size == nullptr) n = std::min(n, offered > 0 ? offered - 1 : 0);
    // A larger answer copies nothing, and *size tells the length needed. For example, with 10
    // answer bytes: offered 8 gets nothing and size 10, offered 10 gets the bytes with no
    // terminator, and offered 11 gets them plus a 0.
    if (n <= offered) {
      std::copy_n(answer.bytes.begin(), n, buffer.begin());
      if (n < offered) buffer[n] = 0;
    }
  }
  // On an error status the caller's size is left as it was.
  if (size != nullptr && *status == 0) *size = answerSize;

  // The question's line is made only when there is a log to write it to.
  if (logFile_ != nullptr) {
    std::string line = "call generation=" + std::to_string(generation) +
                       " session=" + std::to_string(session) +
                       " operation=" + std::to_string(operation) +
                       " p1=" + std::to_string(parameter1) + " p2=" + std::to_string(parameter2) +
                       " value=" + std::to_string(valueIn) + " size=" + std::to_string(offered);
    // 13169 maps to 1169, so the wide forms 11701, 13015 and 13169 also get their input logged.
    const std::int32_t base = operation == 13169   ? 1169
                              : operation >= 10000 ? operation - 10000
                                                   : operation;
    if (base == 1701 || base == 3015 || base == 1169) {
      const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
      const std::string shown =
          operation >= 10000 ? ToUtf8(DecodeHexUtf16(Printable(bytes))) : SimUtf8(Printable(bytes));
      line += " input=\"" + shown + "\"";
    }
    line += " -> status=" + std::to_string(*status) + " value=" + std::to_string(*value) +
            " size=" + std::to_string(answerSize);
    Log(line);
  }
  // Always S_OK; every failure travels in *status.
  return S_OK;
}

// The caller holds mutex_. The order is fixed: the wide form is mapped, busy answers come next
// (even on an inactive standby), then the standby gate, then the renumbering, and then the switch.
std::int32_t CSimServer::Dispatch(int generation, std::uint32_t session, std::int32_t operation,
                                  std::int32_t p1, std::int32_t p2, std::int32_t* value,
                                  std::span<const std::uint8_t> input, Answer* answer) {
  bool wide = false;
  std::int32_t op = operation;
  if (op >= 10000) {
    // The second identity's wide form is 13169, not 1169 + 10000.
    op = op == 13169 ? 1169 : op - 10000;
    // For example, 11702 becomes 1702 and is accepted with version word 0x7105; any wide code from
    // generation 1 or 2 is unknown.
    if (generation != 3 || !WideAccepted() || !IsWideOperation(op)) return kSimUnknownOperation;
    wide = true;
  }
  // busyOperation 0 matches every call. Example: busyCalls=2, busyAfter=1, busyOperation=1702
  // gives one normal 1702 answer, then two busy answers, then normal answers again; other
  // operations are not affected.
  if (s_.busyCalls > 0 && (s_.busyOperation == 0 || op == s_.busyOperation)) {
    if (s_.busyAfter > 0) {
      --s_.busyAfter;
    } else {
      --s_.busyCalls;
      return s_.busyCode;
    }
  }
  // An inactive standby still answers the questions listed in kStandbyAnswers and refuses
  // everything else.
  if (std::find(std::begin(kStandbyAnswers), std::end(kStandbyAnswers), op) ==
          std::end(kStandbyAnswers) &&
      !IsActive()) {
    return kStatusNotActiveServer;
  }
  // The license list questions of the newer generations come 500 higher.
  if (generation >= 2) {
    // For example, 1547 becomes 1047 and 1659 becomes 1159, so a single case below serves every
    // generation.
    if ((op >= 1541 && op <= 1558) || op == 1659 || op == 1660) op -= 500;
    if (op == 1502) op = 1011;
    if (op == 1504) op = 1014;
    if (op == 1503) op = 1021;
    if (op == 1505) op = 1024;
  }
  auto text = [&](const std::string& utf8) {
    // Sets the answer and gives status 0, so a case can return it directly.
    answer->Set(wide ? EncodeHexUtf16(FromUtf8(utf8)) : SimEightBit(utf8));
    return 0;
  };
  auto number = [&](std::int32_t n) {
    *value = n;
    return 0;
  };
  auto inputText = [&] {
    std::string bytes(reinterpret_cast<const char*>(input.data()), input.size());
    // Reads the input up to its first NUL.
    bytes = bytes.substr(0, bytes.find('\0'));
    return wide ? ToUtf8(DecodeHexUtf16(bytes)) : SimUtf8(bytes);
  };
  auto config = [&](std::int32_t code) {
    auto it = s_.config.find(code);
    // The scenario's [config] answer wins over the default.
    return it != s_.config.end() ? it->second : DefaultConfig().at(code);
  };
  auto date = [&](std::int64_t t) {
    // A missing time gives value 0 and no bytes; otherwise the value is the seconds cut to 32 bits
    // and the answer is the text.
    if (t == 0) return number(0);
    *value = static_cast<std::int32_t>(t);
    answer->Set(SimServerDateTime(t));
    return 0;
  };
  // Parameter 1 is the item number and parameter 2 a packet filter, where 0 means any packet. The
  // answer lists the ids of client connections holding the item, as 8-digit hex.
  auto holders = [&](bool system) {
    std::vector<std::uint32_t> ids;
    for (const auto& c : s_.connections) {
      if (c.monitor || (p2 != 0 && c.packet != p2)) continue;
      const auto& held = system ? c.systems : c.modules;
      if (std::find(held.begin(), held.end(), static_cast<std::uint16_t>(p1)) != held.end()) {
        ids.push_back(static_cast<std::uint32_t>(c.id));
      }
    }
    answer->Set(HexList(ids, 8));
    return 0;
  };

  switch (op) {
    // Facts about the server.
    case 1403:
      return text(s_.serial);
    case 1404:
      return text(s_.licenseText);
    case 1408:
      return text(s_.dongle);
    case 1409:
      return text(s_.info);
    case 1411:
      // Without an end date this question is answered as unknown, while 1410 answers with an empty
      // text.
      if (s_.endDate == 0) return kSimUnknownOperation;
      return text(SimServerDateTime(s_.endDate));
    case 1410: {
      if (s_.endDate == 0) return text("");
      const std::string day = SimDateText(s_.endDate);  // dd.mm.yyyy
      // Rearranges dd.mm.yyyy into yyyy-mm-dd.
      return text(day.substr(6, 4) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2));
    }
    case 1612:
      return text(SimServerDateTime(lastChange_));
    case 1700:
      return number(s_.reporting);
    case 3028:
      return number(s_.employee);
    case 3001: {
      std::int32_t word = generation == 1 ? s_.version1 : generation == 2 ? s_.version2 : 0;
      if (generation == 3) {
        const std::uint32_t v = s_.version3;
        // The top nibble becomes the high byte and the next nibble the low byte, so 0x7105 gives
        // 0x0701. A word with no top nibble is passed on unchanged.
        word = (v & 0xF000) != 0 ? static_cast<std::int32_t>(((v >> 12) << 8) | ((v >> 8) & 0xF))
                                 : static_cast<std::int32_t>(v);
      }
      *value = word;
      // The version as text when the buffer has room for more than the word.
      if (input.size() > 2) {
        // For example, word 0x0701 gives "7.1", and 0x0601 gives "6.1".
        answer->Set(std::to_string((word >> 8) & 0xFF) + "." + std::to_string(word & 0xFF));
      }
      return 0;
    }
    case 3003:
      return text(s_.versionText);
    case 3013:
    case 3014:
    case 3017:
    case 3020:
      return text(config(op));
    case 1015:
    case 1070:
    case 1072:
    case 1074:
    case 8030:
    case 8031:
    case 8032:
      // A configured text that is not a number gives 0.
      return number(static_cast<std::int32_t>(std::strtol(config(op).c_str(), nullptr, 10)));

    // Identities and failover.
    case 3015:
      Log("identity " + inputText());
      // Value 1 accepts the identity and 0 refuses it; the identity itself is only logged.
      return number(s_.acceptIdentity ? 1 : 0);
    case 1169:
      Log("second identity " + inputText());
      return 0;
    case 3016:
      // The value tells the role, and the text names the partner server; a standalone server gives
      // 0 and an empty text.
      if (s_.role == SimRole::Primary) {
        *value = kSimRolePrimary;
        return text(s_.standbyName);
      }
      if (s_.role == SimRole::Standby) {
        *value = kSimRoleStandby;
        return text(s_.primaryName);
      }
      *value = 0;
      return text("");
    case 3019:
      return text(s_.role == SimRole::Primary ? s_.standbyIp : "");

    // Password and user release.
    case 8051:
      // Value 1 means a password is needed for removals.
      return number(s_.password.empty() ? 0 : 1);
    case 8050:
      // Parameter 1 must equal SimPasswordHash of the password. With no password the hash is 0, so
      // parameter 1 of 0 passes.
      if (static_cast<std::uint32_t>(p1) == SimPasswordHash(s_.password)) return 0;
      return kStatusWrongPassword;
    case 1170:
      // Parameter 1 is the connection to remove; the session names who removed it.
      return Release(session, p1);

    // Packets and licences.
    case 1501: {
      // Generation 3 pairs each packet number with its pool flag, and generation 2 gives the
      // numbers alone. For example, packets 2 (pool) and 3 give "0002000100030000" and "00020003".
      if (generation == 1) return kSimUnknownOperation;
      std::vector<std::uint32_t> entries;
      for (const auto& p : s_.packets) {
        entries.push_back(p.number);
        if (generation == 3) entries.push_back(p.pool ? 1 : 0);
      }
      answer->Set(HexList(entries, 4));
      return 0;
    }
    case 1500: {
      // Packet 0 gets an empty name and leaves the value as it was.
      if (p1 == 0) return text("");
      for (const auto& p : s_.packets) {
        if (p.number == p1) {
          *value = p.pool ? 1 : 0;
          return text(p.name);
        }
      }
      return kSimNoSuchPacket;
    }
    case 1605: {
      const SimPacket* packet = nullptr;
      for (const auto& p : s_.packets) {
        // When several packets share a number, the last one wins.
        if (p.number == p1) packet = &p;
      }
      if (packet == nullptr) {
        answer->Set("");
        // A missing packet returns empty bytes, but Call copies them only on status 0, which only
        // packet 0 gets.
        return p1 == 0 ? 0 : kSimNoSuchPacket;
      }
      std::string records;
      char digits[16];
      for (const auto& item : packet->items) {
        // Each record starts with the type flag, a 00 byte and the item number. The counters
        // follow in the order of the bits set in parameter 2, clamped to 0..0xFFFF. For example,
        // system 7 with p2=0x3, issued 10 and inUse 2 gives "01000007000A0002".
        std::snprintf(digits, sizeof digits, "%02X%02X%04X", item.isSystem ? 1 : 0, 0,
                      static_cast<unsigned>(item.number));
        records += digits;
        const std::int32_t values[8] = {item.issued, item.inUse, item.borrowIssued, item.borrowed,
                                        item.unit,   item.total, item.limit,        0};
        for (int bit = 0; bit < 8; ++bit) {
          if ((static_cast<std::uint32_t>(p2) & (1u << bit)) == 0) continue;
          std::snprintf(digits, sizeof digits, "%04X",
                        static_cast<unsigned>(std::clamp(values[bit], 0, 0xFFFF)));
          records += digits;
        }
      }
      answer->Set(records);
      return 0;
    }
    case 1011:
    case 1014:
    case 1021:
    case 1024: {
      // The list format follows the generation. For system 7 in packets 2 and 3: generation 3
      // gives "0007000200070003", generation 2 gives "020007030007" with the packet's low byte
      // first, and generation 1 gives "0007" with duplicates dropped.
      const bool system = op == 1011 || op == 1014;
      std::string list;
      std::vector<std::uint32_t> seen;
      char digits[16];
      for (const auto& p : s_.packets) {
        for (const auto& item : p.items) {
          if (item.isSystem != system) continue;
          if (generation == 3) {
            list += HexList({item.number, p.number}, 4);
          } else if (generation == 2) {
            std::snprintf(digits, sizeof digits, "%02X%04X", p.number & 0xFFu,
                          static_cast<unsigned>(item.number));
            list += digits;
          } else if (std::find(seen.begin(), seen.end(), item.number) == seen.end()) {
            seen.push_back(item.number);
            list += HexList({item.number}, 4);
          }
        }
      }
      answer->Set(list);
      return 0;
    }
    case 1041:
    case 1044:
    case 1046:
    case 1047:
    case 1048:
    case 1051:
    case 1052:
    case 1054:
    case 1056:
    case 1058: {
      // The codes below 1050 ask about systems and the others about modules. Parameter 2 is the
      // packet and parameter 1 the item; an unknown item answers 0 with status 0.
      const bool system = op < 1050;
      const SimItem* item =
          FindItem(static_cast<std::uint16_t>(p2), static_cast<std::uint16_t>(p1), system);
      if (item == nullptr) return number(0);
      switch (op) {
        case 1041:
        case 1051:
          return number(item->total);
        case 1047:
        case 1052:
          return number(item->inUse);
        case 1044:
        case 1054:
          return number(item->limit);
        case 1048:
        case 1058:
          return number(item->borrowed);
        // 1046 and 1056 end up here and answer the unit.
        default:
          return number(item->unit);
      }
    }

    // Connections.
    case 1149:
    case 1150: {
      std::vector<std::uint32_t> ids;
      for (const auto& c : s_.connections) {
        // Generations 1 and 2 ask 1150 for every connection.
        if (op == 1150 ? (!c.monitor || generation < 3) : c.monitor) {
          ids.push_back(static_cast<std::uint32_t>(c.id));
        }
      }
      answer->Set(HexList(ids, 8));
      return 0;
    }
    case 1159:
    case 1160: {
      const SimConnection* c = FindConnection(p1);
      if (c == nullptr) return kSimNoSuchConnection;
      // Generation 2 puts the packet's low byte before each number. The value carries the packet,
      // except on generation 1.
      const auto& held = op == 1159 ? c->systems : c->modules;
      std::string list;
      char digits[16];
      for (auto n : held) {
        if (generation == 2) {
          std::snprintf(digits, sizeof digits, "%02X%04X", c->packet & 0xFFu,
                        static_cast<unsigned>(n));
          list += digits;
        } else {
          list += HexList({n}, 4);
        }
      }
      *value = generation == 1 ? 0 : c->packet;
      answer->Set(list);
      return 0;
    }
    case 1151:
    case 1152:
    case 1153:
    case 1154:
    case 1156:
    case 1165:
    case 1166:
    case 1168:
    case 1171:
    case 1172: {
      const SimConnection* c = FindConnection(p1);
      if (c == nullptr) return kSimNoSuchConnection;
      switch (op) {
        case 1151:
          return text(c->computer);
        case 1152:
          return text(c->user);
        case 1153:
          // A monitor session that sent no program name gets a fixed name.
          return text(c->monitor && c->program.empty() ? "ZorMonitor" : c->program);
        case 1154:
          return text(c->programVersion);
        case 1156:
          return date(c->login);
        // Generations 1 and 2 get the loan end one day earlier.
        case 1165:
          // The older servers name the last day of the loan; the monitor adds one.
          return date(c->borrowedUntil == 0 ? 0 : c->borrowedUntil - (generation < 3 ? kDay : 0));
        case 1166:
          // The text is sent only when a host number is set; the value is always sent.
          if (c->hostNumber != 0) answer->Set(std::to_string(c->hostNumber));
          return number(c->hostNumber);
        case 1168:
          return number(c->mark);
        default:
          // 1171 and 1172, and their wide forms, give the same record, with parameter 2 as the
          // field mask.
          answer->Set(UserRecord(*c, static_cast<std::uint32_t>(p2), wide));
          return 0;
      }
    }
    case 1180:
    case 1603:
      return holders(true);
    case 1181:
    case 1604:
      return holders(false);

    // The report stream.
    case 1608:
      // The value depends only on the role: 95 on a standby and 91 otherwise.
      return number(s_.role == SimRole::Standby ? 95 : 91);
    case 1701: {
      // The input is "from-to", each part in dd.mm.yyyy hh:mm:ss; the search starts after the
      // first character, and anything that does not parse gives kSimBadRequest.
      const std::string range = inputText();
      const auto dash = range.find('-', 1);
      std::int64_t from = 0;
      std::int64_t to = 0;
      if (dash == std::string::npos || !ParseRangeTime(range.substr(0, dash), &from) ||
          !ParseRangeTime(range.substr(dash + 1), &to)) {
        return kSimBadRequest;
      }
      // Ids grow, so the map's first entry is the oldest stream; at most 64 streams are kept.
      if (streams_.size() >= 64) streams_.erase(streams_.begin());  // forgotten streams
      const std::int32_t id = nextStream_++;
      Stream& stream = streams_.emplace(id, CSimReportRange(log_, from, to)).first->second;
      // The first day is read at once, as a server takes the start of the range at the request.
      StringView first;
      stream.lines.Peek(first);
      // The new stream id is the answer's value; 1702 and 1703 take it back in the value or
      // parameter 1.
      return number(id);
    }
    case 1702: {
      // The value is tried first and then parameter 1; ReadReportLines passes the stream in both.
      auto it = streams_.find(*value);
      if (it == streams_.end()) it = streams_.find(p1);
      if (it == streams_.end()) return kSimBadRequest;
      Stream& stream = it->second;
      StringView line;
      if (!stream.lines.Peek(line)) {
        // The end of the range is an empty answer with status 0; Call turns it into a buffer
        // holding a single 0.
        answer->Set("");
        return 0;
      }
      // The texts of the wide form are hex-coded; what stays 8-bit goes in the code page.
      std::string bytes;
      CSimReportLog::StreamText(line, wide, bytes);
      // The line is handed out once it fits; a too small buffer asks again for the same line.
      if (bytes.size() <= input.size()) stream.lines.Advance();
      answer->Set(std::move(bytes));
      return 0;
    }
    case 1703: {
      // The id is taken from the value or else parameter 1; closing an unknown stream still
      // answers status 0.
      if (streams_.erase(*value) == 0) streams_.erase(p1);
      return 0;
    }
    default:
      // Every code not handled above, including renumbered ones with no case, is unknown.
      return kSimUnknownOperation;
  }
}

}  // namespace zor::tools
