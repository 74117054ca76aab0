/*
 * Generates synthetic license-server log files day by day from a seeded splitmix64 generator, so a
 * given seed and options yield the same events. The constructor turns the first day into a day
 * count and, when the options validate, Build creates the packets with their item capacities and
 * the users. Each WriteNextDay call runs PlanDay to push that day's server events and session
 * requests onto a time-ordered queue, then pops every event due before the day ends. Process
 * updates the in-use and borrowed counts, writes lines through WriteLine and queues the matching
 * check-in or return, which may fall on a later day. Lines gather in chunk, encoded as 8-bit or
 * UTF-16LE, and are flushed in pieces.
 */
#include "tools/loggen/LogGenerator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <queue>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "serverdata/LogActions.h"

namespace zor::tools {
namespace {

constexpr std::int64_t kDay = 86400;
// The generator's reading of two variants of IN: a connection ended by an administrator, and one
// the server ended for a silent client.
constexpr std::int32_t kInByAdmin = kActionIn + 1;
constexpr std::int32_t kInTimedOut = kActionIn + 2;
constexpr std::size_t kFlushSize = 1 << 20;  // bytes gathered before one write

// splitmix64: small, fast, and the same sequence on every platform (the standard library's
// distributions are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 <= value < n (n > 0).
  std::uint32_t Below(std::uint32_t n) {
    // Takes the top 32 bits and scales them by n with a multiply and shift instead of a modulo;
    // e.g. n = 10 and top bits 0x80000000 give (0x80000000 * 10) >> 32 = 5.
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {  // inclusive
    // hi - lo + 1 must be positive and fit in 32 bits; Between(5, 5) returns 5.
    return lo + static_cast<std::int64_t>(Below(static_cast<std::uint32_t>(hi - lo + 1)));
  }
  // True with probability p/1000: PerMille(0) is never true, PerMille(1000) always.
  bool PerMille(std::uint32_t p) { return Below(1000) < p; }
  // 53 random bits scaled into [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

// Civil dates from day counts since 1970-01-01 and back (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Counts years from March so the leap day falls at the end; January and February belong to the
  // previous year.
  y -= m <= 2;
  // Floor division, so years before 0 land in the right 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // E.g. 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468
  // = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year, month, day;
};

// The inverse of DaysFromCivil: 0 gives 1970-01-01.
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe) + static_cast<int>(era) * 400 + (m <= 2);
  return {y, m, d};
}

// Takes a yyyymmdd number. A date that does not survive the round trip, such as 20230230 coming
// back as 2 March, is refused, as are years outside 1900 to 9000.
bool ValidDayNumber(std::uint32_t n) {
  const int y = static_cast<int>(n / 10000), m = static_cast<int>(n / 100 % 100),
            d = static_cast<int>(n % 100);
  if (y < 1900 || y > 9000 || m < 1 || m > 12 || d < 1) return false;
  const Civil back = CivilFromDays(DaysFromCivil(y, m, d));
  return back.year == y && back.month == m && back.day == d;
}

void AppendInt(std::string& out, std::int64_t value) {
  char buf[24];
  // 24 characters hold any int64 in decimal, so to_chars cannot run out of room here.
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

// The first `count` letters of a UTF-8 name: cut between letters, never inside one (a cut
// letter would leave a lead byte without its continuation).
std::string Letters(const std::string& name, std::size_t count) {
  std::size_t end = 0;
  // Each step takes one lead byte and then its continuation bytes; a name with fewer than count
  // letters is returned whole.
  for (std::size_t letters = 0; end < name.size() && letters < count; ++letters) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) ++end;
  }
  return name.substr(0, end);
}

// Two digits with a leading zero; value must be 0 to 99.
void Append2(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// ---- The licenses the server hands out ----

struct Item {
  std::int32_t number;
  bool module;
  // issued and borrowIssued are capacities; inUse and borrowed are the current counts Process
  // checks against them.
  std::int32_t issued;
  std::int32_t borrowIssued;
  std::int32_t inUse = 0;
  std::int32_t borrowed = 0;
};

struct Packet {
  std::string name;  // empty: the default bundle
  bool pool;
  // Pool packets write this number after "1," in their lines.
  std::int32_t number;
  std::vector<Item> items;  // systems first, then modules
  // Items below this index are systems, the rest modules.
  int systemCount = 0;
};

// Item numbers run consecutively from firstSystem and firstModule; two packets may share numbers,
// but each keeps its own Item counts.
struct PacketSpec {
  const char* name;
  bool pool;
  int firstSystem, systemCount, firstModule, moduleCount;
  int popularity;  // relative share of the sessions
};

// The popularity values add up to 100; Build uses them both as a percentage share and as the
// number of wheel slots.
constexpr PacketSpec kPackets[] = {
    {"", false, 1001, 6, 2001, 10, 40},
    {"Engineering", false, 1003, 6, 2005, 10, 25},
    {"Design Pool", true, 1007, 3, 2011, 6, 15},
    {"Simulation", false, 1010, 3, 2017, 8, 12},
    {"B\xC3\xBCro S\xC3\xBC"
     "d",
     true, 1001, 3, 2001, 4, 8},
};

// ---- The people who use them ----

constexpr const char* kFirstNames[] = {
    "anna",          "ben",          "clara",       "david",     "eva",   "felix",
    "greta",         "hannes",       "ida",         "jonas",     "karin", "lukas",
    "maria",         "nils",         "olga",        "paul",      "rita",  "simon",
    "tanja",         "uwe",          "vera",        "willi",     "yusuf", "zoe",
    "j\xC3\xBCrgen", "s\xC3\xB8ren", "ren\xC3\xA9", "agnieszka", "mei",   "ahmet",
    "lena",          "tom"};
constexpr const char* kLastNames[] = {
    "keller", "huber",  "schmid",  "meyer",   "wagner",      "becker",        "koch",    "richter",
    "klein",  "wolf",   "neumann", "braun",   "zimmer",      "kr\xC3\xBCger", "hofmann", "hartmann",
    "lange",  "werner", "krause",  "lehmann", "wei\xC3\x9F", "jung",          "hahn",    "vogel",
    "nowak",  "yilmaz", "chen",    "fischer", "bauer",       "roth",          "frank",   "berger"};

struct User {
  std::string name;
  std::string domain;  // empty for a computer of a workgroup
  std::string computer;
  std::string hostId;
  // Index into packets, drawn from the popularity wheel.
  int homePacket;
  int favourite;  // index of a system of the home packet
};

// ---- Events in time order ----

enum class Kind : std::uint8_t { Out, In, Borrow, Return, Server };

struct Event {
  std::int64_t time;  // seconds since the first day 00:00
  std::uint64_t seq;  // ties keep the order in which the events were made
  Kind kind;
  std::int32_t action;
  std::int32_t user;  // -1 for the server itself
  // Set when the request is processed, not when it is planned.
  std::uint32_t connection;
  std::uint8_t packet;
  // Number of used entries of items.
  std::uint8_t itemCount;
  std::array<std::uint8_t, 6> items;  // indexes into the packet's items, systems first
  std::int64_t firstTime = -1;        // a borrow's own time, carried to its return and repeats
  std::int64_t expiry = -1;
  // Set on a borrow's return event; it keys activeBorrows.
  std::uint64_t borrowKey = 0;
};

struct Later {
  // priority_queue puts the greatest element on top, so ordering by "later" makes the top the
  // earliest event, and among equal times the one made first.
  bool operator()(const Event& a, const Event& b) const {
    return a.time != b.time ? a.time > b.time : a.seq > b.seq;
  }
};

}  // namespace

struct CLogGenerator::State {
  LogGeneratorOptions options;
  Random random;
  std::int64_t firstDayCount = 0;  // days since 1970 of the first day
  int dayIndex = 0;
  // Increments for every queued event and breaks ties between equal times.
  std::uint64_t seq = 0;
  std::int64_t eventId = 0;
  std::uint32_t nextConnection = 0;
  std::vector<Packet> packets;
  std::vector<User> users;
  std::vector<int> packetWheel;  // packet indexes weighted by popularity
  std::priority_queue<Event, std::vector<Event>, Later> queue;
  std::map<std::uint64_t, Event> activeBorrows;  // by borrow key, to repeat after a restart
  std::uint64_t nextBorrowKey = 1;
  std::string line;
  // Encoded output waiting for Flush.
  std::string chunk;
  std::uint64_t linesWritten = 0;
  std::int64_t downFrom = -1, downTo = -1;  // the server's stop of the current day

  // The seed is mixed before use, so seed 0 starts splitmix at state 7.
  explicit State(const LogGeneratorOptions& o)
      : options(o), random(o.seed * 0x2545F4914F6CDD1DULL + 7) {}

  void Build();
  std::int64_t SessionStart(std::int64_t dayStart);
  std::int64_t SessionLength();
  void PlanDay(std::int64_t dayStart, int weekday);
  void Process(const Event& e);
  void WriteLine(const Event& e, const std::string& status, const std::string& dateGroup);
  void AppendDateTime(std::string& out, std::int64_t time) const;
  void Flush(std::ostream& out, LogDayStats& stats);
};

void CLogGenerator::State::Build() {
  const int n = options.users;
  // Roughly how many sessions run at once at the busiest hours, spread over the items, so that
  // a few requests find every license taken.
  const double sessionsPerWorkday = options.eventsPerDay * 1.27 / 2;
  // E.g. 1000 events a day: 1000 * 1.27 / 2 = 635 sessions, and 635 * 0.75 * 2.8 / 11 gives about
  // 121 at once.
  const double concurrent = sessionsPerWorkday * 0.75 * 2.8 / 11.0;
  std::int32_t packetNumber = 0;
  for (const PacketSpec& spec : kPackets) {
    Packet p;
    p.name = spec.name;
    p.pool = spec.pool;
    p.number = packetNumber++;
    // popularity is a percentage of the concurrent estimate; with 121 at once the default bundle's
    // share is 121 * 40 / 100, about 48.
    const double share = concurrent * spec.popularity / 100.0;
    auto add = [&](std::int32_t number, bool module, double perItem) {
      // Each item's capacity is 0.8 to under 1.4 times its per-item share, at least 2; a quarter
      // of it, at least 1, may be borrowed.
      const double scale = 0.8 + 0.6 * random.Unit();
      const auto issued = std::max<std::int32_t>(2, static_cast<std::int32_t>(perItem * scale));
      p.items.push_back(Item{number, module, issued, std::max<std::int32_t>(1, issued / 4)});
    };
    for (int i = 0; i < spec.systemCount; ++i) {
      add(spec.firstSystem + i, false, share * 1.6 / spec.systemCount);
    }
    for (int i = 0; i < spec.moduleCount; ++i) {
      add(spec.firstModule + i, true, share * 1.4 / spec.moduleCount);
    }
    p.systemCount = spec.systemCount;
    packets.push_back(std::move(p));
    // One wheel slot per popularity point, so a uniform pick from the wheel chooses packets in
    // proportion.
    for (int k = 0; k < spec.popularity; ++k)
      packetWheel.push_back(static_cast<int>(packets.size() - 1));
  }

  std::set<std::string> taken;
  users.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    User u;
    const std::string first = kFirstNames[random.Below(std::size(kFirstNames))];
    const std::string last = kLastNames[random.Below(std::size(kLastNames))];
    const std::uint32_t style = random.Below(10);
    // Six in ten names are first.last, three an initial plus the last name, one the first name,
    // "_" and three letters of the last; Letters keeps UTF-8 letters whole.
    std::string base = style < 6   ? first + "." + last
                       : style < 9 ? Letters(first, 1) + last
                                   : first + "_" + Letters(last, 3);
    // Only ASCII letters are upper-cased; bytes of other letters pass through unchanged.
    if (style == 9)
      std::transform(base.begin(), base.end(), base.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      });
    u.name = base;
    // A name already taken gets 2, 3 and so on appended until it is new.
    for (int k = 2; !taken.insert(u.name).second; ++k) u.name = base + std::to_string(k);

    const std::uint32_t kind = random.Below(100);
    char buf[64];
    // 70% join CORP, 20% ENGINEERING, and the rest are workgroup laptops with an empty domain.
    if (kind < 70) {
      u.domain = "CORP";
      std::snprintf(buf, sizeof buf, "PC-%04d", i + 1);
    } else if (kind < 90) {
      u.domain = "ENGINEERING";
      std::snprintf(buf, sizeof buf, "ws%03d.eng.example.com", i + 1);
    } else {
      std::snprintf(buf, sizeof buf, "LAPTOP-%05X", static_cast<unsigned>(random.Below(0xFFFFF)));
    }
    u.computer = buf;
    // Terminal-server users share a host and carry their session after a colon.
    if (random.PerMille(50)) {
      std::snprintf(buf, sizeof buf, "TS%02u:%u", static_cast<unsigned>(random.Below(4) + 1),
                    static_cast<unsigned>(random.Below(40) + 1));
      u.computer = buf;
    }
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(random.Next() & 0xFFFFFFFFu));
    u.hostId = buf;
    u.homePacket = packetWheel[random.Below(static_cast<std::uint32_t>(packetWheel.size()))];
    u.favourite = static_cast<int>(random.Below(
        static_cast<std::uint32_t>(packets[static_cast<std::size_t>(u.homePacket)].systemCount)));
    users.push_back(std::move(u));
  }
  // Connection numbers start from a seed-dependent base and increase by one for every processed
  // request.
  nextConnection = 1000 + static_cast<std::uint32_t>(options.seed % 1000) * 37;
}

// Most sessions start in working hours, some at any time of day or night.
std::int64_t CLogGenerator::State::SessionStart(std::int64_t dayStart) {
  std::int64_t t;
  // Working-hours starts average three uniforms, so they cluster around 12:30 within 7:00 to
  // 18:00.
  if (random.PerMille(750)) {
    const double u = (random.Unit() + random.Unit() + random.Unit()) / 3.0;
    t = dayStart + 7 * 3600 + static_cast<std::int64_t>(u * 11 * 3600);
  } else {
    t = dayStart + random.Between(0, kDay - 1);
  }
  // A start inside the server's stop moves to 5 to 900 seconds after the restart.
  if (t >= downFrom && t <= downTo) t = downTo + random.Between(5, 900);
  // Capped at the day's last second so the request is processed on its own day.
  return std::min(t, dayStart + kDay - 1);
}

// 60% last two minutes to an hour, 35% one to eight hours and 5% up to 30 hours, so check-ins can
// fall on later days.
std::int64_t CLogGenerator::State::SessionLength() {
  const std::uint32_t r = random.Below(100);
  if (r < 60) return random.Between(120, 3600);
  if (r < 95) return random.Between(3600, 8 * 3600);
  return random.Between(8 * 3600, 30 * 3600);
}

void CLogGenerator::State::PlanDay(std::int64_t dayStart, int weekday) {
  const bool weekend = weekday == 0 || weekday == 6;
  // Weekend days get a quarter of the weight; since five weekdays and two weekend days sum to 5.5,
  // the factor 7 / 5.5 makes a week average eventsPerDay, with up to 10% noise either way.
  const double weight = (weekend ? 0.25 : 1.0) * 7.0 / 5.5 * (0.9 + 0.2 * random.Unit());
  const auto target = static_cast<std::int64_t>(options.eventsPerDay * weight);

  auto server = [&](std::int64_t t, std::int32_t action) {
    Event e{};
    e.time = t;
    e.seq = seq++;
    e.kind = Kind::Server;
    e.action = action;
    e.user = -1;
    queue.push(e);
  };
  const std::int32_t startAction =
      options.fileKind == LogFileKind::Standby ? kActionStandbyActive : kActionStart;
  downFrom = downTo = -1;
  // The start line is written only on the first day.
  if (dayIndex == 0) server(dayStart + random.Between(1, 90), startAction);
  server(dayStart + 2 * 3600 + random.Between(0, 600), kActionSynchronize);
  // About 3% of days have a stop between 1:00 and 5:00 lasting 30 seconds to ten minutes, followed
  // by a start.
  if (random.PerMille(30)) {
    downFrom = dayStart + random.Between(3600, 5 * 3600);
    downTo = downFrom + random.Between(30, 600);
    server(downFrom, kActionStop);
    server(downTo, startAction);
  }
  if (random.PerMille(20)) server(dayStart + random.Between(9 * 3600, 16 * 3600), kActionUpdate);

  // Each granted session yields two lines, an out and an in, so half the target is planned.
  const std::int64_t sessions = target / 2;
  for (std::int64_t s = 0; s < sessions; ++s) {
    Event e{};
    e.time = SessionStart(dayStart);
    e.seq = seq++;
    // A few users do most of the work.
    const double u = random.Unit();
    // Squaring skews toward low indexes: the first tenth of the users gets about 32% of the
    // sessions.
    e.user = static_cast<std::int32_t>(u * u * static_cast<double>(users.size()));
    const User& user = users[static_cast<std::size_t>(e.user)];
    const bool home = random.PerMille(900);
    e.packet = static_cast<std::uint8_t>(
        home ? user.homePacket
             : packetWheel[random.Below(static_cast<std::uint32_t>(packetWheel.size()))]);
    const Packet& p = packets[e.packet];
    const int modules = static_cast<int>(p.items.size()) - p.systemCount;
    // Items in packet order (systems first), each once.
    auto take = [&e](int index) {
      const auto idx = static_cast<std::uint8_t>(index);
      std::size_t at = 0;
      while (at < e.itemCount && e.items[at] < idx) ++at;
      if (e.itemCount >= e.items.size() || (at < e.itemCount && e.items[at] == idx)) return;
      for (std::size_t k = e.itemCount; k > at; --k) e.items[k] = e.items[k - 1];
      e.items[at] = idx;
      ++e.itemCount;
    };
    const auto systems = static_cast<std::uint32_t>(p.systemCount);
    take(home ? user.favourite : static_cast<int>(random.Below(systems)));
    if (random.PerMille(200)) take(static_cast<int>(random.Below(systems)));
    const std::uint32_t r = random.Below(100);
    // 40% take no module, 35% one, 20% two and 5% three; a module drawn twice is dropped by take.
    const int moduleCount = r < 40 ? 0 : r < 75 ? 1 : r < 95 ? 2 : 3;
    for (int m = 0; m < moduleCount && modules > 0; ++m) {
      take(p.systemCount + static_cast<int>(random.Below(static_cast<std::uint32_t>(modules))));
    }
    // 2% of sessions are borrows lasting 1 to 14 days; a tenth of those use one of the two action
    // codes after kActionBorrow.
    if (random.PerMille(20)) {
      e.kind = Kind::Borrow;
      e.action = random.PerMille(900)
                     ? kActionBorrow
                     : kActionBorrow + 1 + static_cast<std::int32_t>(random.Below(2));
      e.firstTime = e.time;
      e.expiry = e.time + random.Between(1, 14) * kDay;
    } else {
      e.kind = Kind::Out;
      const std::uint32_t a = random.Below(100);
      // 94% use the plain out code, 3% each the next two.
      e.action = kActionOut + (a < 94 ? 0 : a < 97 ? 1 : 2);
    }
    queue.push(e);
  }
}

void CLogGenerator::State::AppendDateTime(std::string& out, std::int64_t time) const {
  // Floor division, so a negative time would fall on the previous day; fields are written as
  // d.m.yyyy.h.m.s without padding.
  const std::int64_t day = time >= 0 ? time / kDay : (time - kDay + 1) / kDay;
  const std::int64_t sec = time - day * kDay;
  const Civil c = CivilFromDays(firstDayCount + day);
  AppendInt(out, c.day);
  out.push_back('.');
  AppendInt(out, c.month);
  out.push_back('.');
  AppendInt(out, c.year);
  out.push_back('.');
  AppendInt(out, sec / 3600);
  out.push_back('.');
  AppendInt(out, sec / 60 % 60);
  out.push_back('.');
  AppendInt(out, sec % 60);
}

void CLogGenerator::State::WriteLine(const Event& e, const std::string& status,
                                     const std::string& dateGroup) {
  static const User kServer{"SYSTEM", "", "LICSRV01", "3F2A9C01", 0, 0};
  const User& u = e.user >= 0 ? users[static_cast<std::size_t>(e.user)] : kServer;
  std::string& l = line;
  l.clear();
  l.push_back('#');
  AppendInt(l, ++eventId);
  l.push_back('\t');
  const std::int64_t day = e.time / kDay;
  const std::int64_t sec = e.time % kDay;
  const Civil c = CivilFromDays(firstDayCount + day);
  AppendInt(l, c.day);
  l.push_back('.');
  AppendInt(l, c.month);
  l.push_back('.');
  AppendInt(l, c.year);
  l.push_back('\t');
  Append2(l, static_cast<int>(sec / 3600));
  l.push_back(':');
  Append2(l, static_cast<int>(sec / 60 % 60));
  l.push_back(':');
  Append2(l, static_cast<int>(sec % 60));
  l.push_back('\t');
  l += u.name;
  l.push_back('\t');
  l += u.domain;
  l.push_back('\t');
  l += u.computer;
  l.push_back('\t');
  // Server lines carry connection 0.
  AppendInt(l, e.user >= 0 ? e.connection : 0);
  l.push_back('\t');
  l += u.hostId;
  l.push_back('\t');
  AppendInt(l, e.action);
  l.push_back('\t');
  l += status;
  l.push_back('\t');
  if (e.kind == Kind::Server) {
    l += "0\t\t\t\t";
  } else {
    const Packet& p = packets[e.packet];
    if (p.pool) {
      l += "1,";
      AppendInt(l, p.number);
    } else {
      l.push_back('0');
    }
    l.push_back('\t');
    l += p.name;
    // Systems in field 12, modules in field 13; either may be empty.
    for (int list = 0; list < 2; ++list) {
      l.push_back('\t');
      bool first = true;
      for (int k = 0; k < e.itemCount; ++k) {
        const Item& it = p.items[e.items[static_cast<std::size_t>(k)]];
        if (it.module != (list == 1)) continue;
        if (!first) l.push_back(',');
        first = false;
        AppendInt(l, it.number);
        // Each item is written as number/issued/inUse/borrowIssued/borrowed/0/0 with the counts at
        // writing time; for a granted request they already include it.
        for (std::int32_t v : {it.issued, it.inUse, it.borrowIssued, it.borrowed, 0, 0}) {
          l.push_back('/');
          AppendInt(l, v);
        }
      }
    }
    l.push_back('\t');
  }
  l += dateGroup;
  l += "\r\n";
  ++linesWritten;

  if (options.encoding == LogEncoding::EightBit) {
    // As the server writes it: in the code page of its computer (the process's 8-bit code page).
    chunk += ToEightBit(FromUtf8(l));
    return;
  }
  // UTF-8 to UTF-16LE; every text here is ASCII but for a few names.
  for (std::size_t i = 0; i < l.size();) {
    const auto b = static_cast<unsigned char>(l[i]);
    std::uint32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      cp = b & 0x07u;
      len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0Fu;
      len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1Fu;
      len = 2;
    }
    // Only continuation bytes belong to the letter: a separator behind a cut letter stays.
    std::size_t k = 1;
    for (; k < len && i + k < l.size() && (static_cast<unsigned char>(l[i + k]) & 0xC0u) == 0x80u;
         ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(l[i + k]) & 0x3Fu);
    }
    if (k < len) cp = 0xFFFD;
    i += k;
    auto unit = [this](std::uint32_t v) {
      chunk.push_back(static_cast<char>(v & 0xFF));
      chunk.push_back(static_cast<char>(v >> 8));
    };
    // Code points above U+FFFF become a surrogate pair, e.g. U+1F600 becomes D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
}

// Handles one dequeued event: server events write a line and, on a start, repeat the active
// borrows; requests are granted or refused against the item counts; check-ins and returns release
// those counts.
void CLogGenerator::State::Process(const Event& e) {
  static const std::string kOk = "0";
  std::string group;
  switch (e.kind) {
    case Kind::Server: {
      WriteLine(e, kOk, "0");
      // After a restart the server reports the borrows it still knows, with their own times.
      if (IsServerStart(e.action)) {
        std::int64_t t = e.time;
        // Repeated lines are written at once, from the start's time onward, adding 0 or 1 second
        // each, and keep the borrow's own first time and expiry.
        for (const auto& [key, borrow] : activeBorrows) {
          Event again = borrow;
          again.time = t;
          t += random.Between(0, 1);
          group = "1/";
          AppendDateTime(group, again.firstTime);
          group += "/0/";
          AppendDateTime(group, again.expiry);
          WriteLine(again, kOk, group);
        }
      }
      return;
    }
    case Kind::Out:
    case Kind::Borrow: {
      Packet& p = packets[e.packet];
      const bool borrow = e.kind == Kind::Borrow;
      int refused = -1;
      // The first item at capacity refuses the whole request, and then no count changes.
      for (int k = 0; k < e.itemCount && refused < 0; ++k) {
        const Item& it = p.items[e.items[static_cast<std::size_t>(k)]];
        if (borrow ? it.borrowed >= it.borrowIssued : it.inUse >= it.issued) refused = k;
      }
      std::int32_t code = borrow ? kStatusBorrowLimitReached : kStatusUserLimitReached;
      // A further 0.3% of grantable requests are refused as not authorised on their first item.
      if (refused < 0 && random.PerMille(3)) {
        refused = 0;
        code = kStatusSystemNotAuthorised;
      }
      // Outs get the group 2/time/0/0, borrows 1/time/0/expiry.
      if (!borrow) {
        group = "2/";
        AppendDateTime(group, e.time);
        group += "/0/0";
      } else {
        group = "1/";
        AppendDateTime(group, e.time);
        group += "/0/";
        AppendDateTime(group, e.expiry);
      }
      if (refused >= 0) {
        const Item& it = p.items[e.items[static_cast<std::size_t>(refused)]];
        std::string status;
        AppendInt(status, code);
        // The status reads code, "!", 0 for a system or 1 for a module, "/" and the item number,
        // e.g. "<code>!0/1001".
        status += it.module ? "!1/" : "!0/";
        AppendInt(status, it.number);
        Event shown = e;
        // A refused request still uses up a connection number.
        shown.connection = nextConnection++;
        WriteLine(shown, status, group);
        return;
      }
      Event done = e;
      done.connection = nextConnection++;
      for (int k = 0; k < e.itemCount; ++k) {
        Item& it = p.items[e.items[static_cast<std::size_t>(k)]];
        if (borrow) {
          ++it.borrowed;
        } else {
          ++it.inUse;
        }
      }
      WriteLine(done, kOk, group);
      // The follow-up copies done, keeping its connection, items and firstTime, and takes a new
      // seq for ordering among ties.
      Event next = done;
      next.seq = seq++;
      if (borrow) {
        next.kind = Kind::Return;
        next.borrowKey = nextBorrowKey++;
        const bool early = random.PerMille(800);
        // 80% of borrows return early, from an hour after the borrow to a second before expiry;
        // the rest return at expiry with the next action code.
        next.time = early ? e.time + random.Between(3600, e.expiry - e.time - 1) : e.expiry;
        next.action = early ? kActionReturn : kActionReturn + 1;
        // Holds the granted event under the key that the return will erase, so restarts can repeat
        // it until then.
        activeBorrows.emplace(next.borrowKey, done);
      } else {
        next.kind = Kind::In;
        next.time = e.time + SessionLength();
        const std::uint32_t a = random.Below(1000);
        // 95% plain check-ins, 3% by administrator, 1.5% timed out, 0.3% code +8 and 0.2% code +9.
        next.action = kActionIn + (a < 950 ? 0 : a < 980 ? 1 : a < 995 ? 2 : a < 998 ? 8 : 9);
      }
      queue.push(next);
      return;
    }
    case Kind::In:
    case Kind::Return: {
      Packet& p = packets[e.packet];
      // Releases exactly the items the request took, since the event carries them.
      for (int k = 0; k < e.itemCount; ++k) {
        Item& it = p.items[e.items[static_cast<std::size_t>(k)]];
        if (e.kind == Kind::Return) {
          --it.borrowed;
        } else {
          --it.inUse;
        }
      }
      if (e.kind == Kind::Return) {
        activeBorrows.erase(e.borrowKey);
        group = "1/";
        AppendDateTime(group, e.firstTime);
        group.push_back('/');
        AppendDateTime(group, e.time);
        group.push_back('/');
        AppendDateTime(group, e.expiry);
      } else {
        group = "2/";
        AppendDateTime(group, e.time);
        group += "/0/0";
      }
      // A connection ended by an administrator, or by the server for a silent client, names who
      // ended it and why.
      static const std::string kByAdmin = "0;administrator;LICSRV01;1151";
      static const std::string kTimedOut =
          "0;LICSRV01;timeout;" + std::to_string(kStatusUserTimedOut);
      // Only the administrator and time-out variants carry a status naming who ended the
      // connection.
      WriteLine(e,
                e.action == kInByAdmin    ? kByAdmin
                : e.action == kInTimedOut ? kTimedOut
                                          : kOk,
                group);
      return;
    }
  }
}

void CLogGenerator::State::Flush(std::ostream& out, LogDayStats& stats) {
  // Stream errors stay in out's state, which WriteFolder checks after close.
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  stats.bytes += chunk.size();
  chunk.clear();
}

CLogGenerator::CLogGenerator(const LogGeneratorOptions& options)
    : state_(std::make_unique<State>(options)) {
  // firstDay is yyyymmdd; it is converted even when invalid, but Build runs only for valid
  // options.
  const std::uint32_t n = options.firstDay;
  state_->firstDayCount = DaysFromCivil(static_cast<int>(n / 10000),
                                        static_cast<int>(n / 100 % 100), static_cast<int>(n % 100));
  // With invalid options no users exist, so HasNextDay is false and nothing is written.
  if (Validate(options).empty()) state_->Build();
  state_->chunk.reserve(kFlushSize + 4096);
}

CLogGenerator::~CLogGenerator() = default;

// Returns the name of the first invalid option, or an empty string when all are valid.
std::string CLogGenerator::Validate(const LogGeneratorOptions& o) {
  if (!ValidDayNumber(o.firstDay)) return "first day";
  if (o.days < 1 || o.days > kMaxDays) return "number of days";
  if (o.users < 1 || o.users > kMaxUsers) return "number of users";
  if (o.eventsPerDay < 0 || o.eventsPerDay > kMaxEventsPerDay) return "events per day";
  return std::string();
}

bool CLogGenerator::HasNextDay() const {
  // users is empty only when Build did not run.
  return state_->dayIndex < state_->options.days && !state_->users.empty();
}

std::uint32_t CLogGenerator::NextDayNumber() const {
  const Civil c = CivilFromDays(state_->firstDayCount + state_->dayIndex);
  return static_cast<std::uint32_t>(c.year * 10000 + c.month * 100 + c.day);
}

// Returns empty stats once all days are written. Queued check-ins and returns from earlier days
// are written on the day they fall due; those after the last day are never written.
LogDayStats CLogGenerator::WriteNextDay(std::ostream& out) {
  State& s = *state_;
  LogDayStats stats;
  if (!HasNextDay()) return stats;
  stats.day = NextDayNumber();
  const std::int64_t dayStart = static_cast<std::int64_t>(s.dayIndex) * kDay;
  // Day 0 since 1970 was a Thursday: (0 % 7 + 11) % 7 = 4, and adding 11 keeps negative remainders
  // positive.
  const std::int64_t weekday = ((s.firstDayCount + s.dayIndex) % 7 + 11) % 7;  // 0 = Sunday
  s.PlanDay(dayStart, static_cast<int>(weekday));
  const std::uint64_t linesBefore = s.linesWritten;
  // Each UTF-16LE file starts with a byte order mark.
  if (s.options.encoding == LogEncoding::Utf16Le) s.chunk.append("\xFF\xFE", 2);
  while (!s.queue.empty() && s.queue.top().time < dayStart + kDay) {
    const Event e = s.queue.top();
    s.queue.pop();
    s.Process(e);
    // Writing in pieces of about kFlushSize bounds memory on large days.
    if (s.chunk.size() >= kFlushSize) s.Flush(out, stats);
  }
  s.Flush(out, stats);
  stats.lines = s.linesWritten - linesBefore;
  ++s.dayIndex;
  return stats;
}

std::string CLogGenerator::FileName(LogFileKind kind, std::uint32_t dayNumber) {
  switch (kind) {
    case LogFileKind::PrimaryShort:
      return "Zor" + std::to_string(dayNumber) + ".rlog";
    case LogFileKind::Standby:
      return "StandbyZor" + std::to_string(dayNumber) + "u.rlog";
    case LogFileKind::Primary:
      break;
  }
  return "Zor" + std::to_string(dayNumber) + "u.rlog";
}

// Writes one file per remaining day and stops at the first file that cannot be opened or closed,
// returning errno (or EIO) and its path; returns 0 when all days are written. lines and bytes sum
// the days written so far.
int CLogGenerator::WriteFolder(const std::string& folder, std::uint64_t& lines,
                               std::uint64_t& bytes, std::string& failedPath) {
  lines = bytes = 0;
  // The buffer outlives every stream that uses it and is set before open.
  std::vector<char> buffer(1 << 16);
  while (HasNextDay()) {
    std::string path = folder;
    // A slash is added unless the folder already ends in one; an empty folder leaves a bare file
    // name.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path += FileName(state_->options.fileKind, NextDayNumber());
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // Cleared so that a failure which sets no errno reports EIO.
    errno = 0;
    out.open(path, std::ios::binary | std::ios::trunc);
    if (!out) {
      failedPath = path;
      return errno != 0 ? errno : EIO;
    }
    const LogDayStats stats = WriteNextDay(out);
    out.close();
    if (!out) {
      failedPath = path;
      return errno != 0 ? errno : EIO;
    }
    lines += stats.lines;
    bytes += stats.bytes;
  }
  return 0;
}

}  // namespace zor::tools
