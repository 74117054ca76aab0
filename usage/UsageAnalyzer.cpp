#include "usage/UsageAnalyzer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "foundation/String.h"
#include "serverdata/LogActions.h"
#include "usage/HoldTimes.h"
#include "usage/SessionTable.h"
#include "usage/UsageClock.h"

namespace zor::usage {
namespace {

constexpr std::size_t kEpisodesKept = 100;
constexpr std::size_t kHoldersKept = 20;
constexpr std::size_t kServerEventsKept = 20000;
// Two borrow times are the same minute when they lie less than 59.5 seconds apart.
constexpr double kSameMinute = 59.5;

// No expiry time: the borrow stays until its RETURN or the end of the period.
constexpr std::int64_t kNoExpiry = INT64_MAX;

struct Borrow {
  std::size_t series;
  std::int64_t reference;  // the borrow's own time
  std::int64_t until;      // when the server takes it back, kNoExpiry without a valid time
  std::uint64_t serial;    // finds it from its expiry
  String user;
  String computer;
  std::int32_t source;
};

// When an open borrow expires: it is found by its holder's key and serial (a returned one is no
// longer there).
struct Expiry {
  std::int64_t at;
  std::uint64_t holder;
  std::uint64_t serial;
  bool operator>(const Expiry& other) const {
    return std::tie(at, serial) > std::tie(other.at, other.serial);
  }
};

// A seat holder of a series: the session's opening number and its user.
struct Holder {
  std::uint64_t order;
  std::uint32_t user;  // kGone once the session closed
};
constexpr std::uint32_t kGone = UINT32_MAX;

// Who took the last seat and who held the seats when an episode began, as user numbers: the
// names are written out at the end, for the episodes listed (most are not).
struct EpisodePeople {
  std::uint32_t taker = kGone;  // none when the capacity fell
  std::uint32_t count = 0;
  std::array<std::uint32_t, kHoldersKept> holders{};
};

struct Series {
  // What most lines read or change first, together.
  std::int32_t level = 0;
  std::int32_t capacity = 0;  // as in the figures
  std::int32_t borrowLimit = 0;
  std::int32_t borrowed = 0;
  bool saturated = false;
  std::int64_t since = 0;
  // Seat-seconds, exact as integers: the means divide them once at the end.
  std::int64_t integral = 0;
  // The sessions holding a seat now, in the order they were opened, from `head` on; a closed
  // one is marked gone and left until it reaches the front or they are many. A session knows its
  // place (open[place - base]) while no compaction has renumbered the places since it opened (same
  // epoch).
  std::vector<Holder> open;
  std::size_t head = 0;
  std::size_t gone = 0;  // from head on
  std::uint64_t base = 0;
  std::uint32_t epoch = 0;
  CHoldTimes holds;
  UsageEpisode episode;
  EpisodePeople people;                      // of `episode`
  std::vector<EpisodePeople> episodePeople;  // of the figures' episodes
  std::vector<std::int64_t> bucketIntegral;
  std::array<std::int64_t, kHeatCells> heatIntegral{};
  UsageSeries figures;
};

}  // namespace

struct CUsageAnalyzer::State {
  std::int64_t from;
  std::int64_t end;
  std::int64_t bucket;
  CUsageClock clock;
  std::int64_t now;
  bool anyRecord = false;
  bool startSeen = false;
  std::vector<Series> series;
  std::unordered_map<std::uint64_t, std::size_t> seriesIndex;
  // A few items found by their key without the table's search: each line looks up its items.
  struct Recent {
    std::uint64_t key = 0;
    std::size_t place = 0;  // the series + 1; 0 when empty
  };
  std::array<Recent, 256> recentSeries{};
  CSessionTable sessions;
  std::uint64_t sessionsOpened = 0;
  // The open borrows by the hash of their holder (source, user, domain, computer), oldest first,
  // and when each of those with an expiry time expires.
  std::unordered_map<std::uint64_t, std::vector<Borrow>> borrows;
  std::priority_queue<Expiry, std::vector<Expiry>, std::greater<>> expiries;
  std::uint64_t borrowSerial = 0;
  std::vector<UsageServerEvent> serverEvents;
  std::uint64_t serverEventsLeftOut = 0;
  std::vector<UsageEntry> entries;  // of a record taken apart here
  std::vector<std::size_t> items;   // the series of the line's entries
  // Every user name once: a session holds its number, no copy of the text. Found by the key
  // hash of the name, the last ones without the table's search.
  std::vector<std::string> userNames;  // UTF-8
  std::unordered_map<std::uint64_t, std::uint32_t> userIds;
  std::array<Recent, 1024> recentUsers{};
  // The last hour cell and chart step looked up: most stretches fall into the same ones.
  std::int64_t cellFrom = 0, cellTo = 0;
  int cell = 0;
  std::int64_t stepFrom = 0, stepTo = 0;
  std::size_t step = 0;

  State(std::int64_t f, std::int64_t e, bool utc)
      : from(f), end(e), bucket(BucketSeconds(e - f)), clock(utc), now(f) {}

  std::size_t BucketCount() const {
    return static_cast<std::size_t>((end - from + bucket - 1) / bucket);
  }

  // bundleHash: the key hash of the bundle alone, made once for the line's entries.
  std::size_t SeriesOf(KeyHash bundleHash, StringView bundle, bool pool, bool module,
                       std::int32_t number) {
    // The kind and number mixed in one step (numbers are 32-bit).
    const std::uint64_t key =
        (bundleHash << static_cast<std::int64_t>(
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 1 |
             (module ? 1 : 0)))
            .Value();
    Recent& recent = recentSeries[key % recentSeries.size()];
    if (recent.place != 0 && recent.key == key) return recent.place - 1;
    const auto found = seriesIndex.find(key);
    if (found != seriesIndex.end()) {
      recent = Recent{key, found->second + 1};
      return found->second;
    }
    Series s;
    s.figures.bundle = ToUtf8(bundle);
    s.figures.pool = pool;
    s.figures.module = module;
    s.figures.number = number;
    s.figures.buckets.resize(BucketCount());
    s.bucketIntegral.assign(BucketCount(), 0);
    s.figures.secondsAtLevel.assign(1, 0);
    s.since = from;
    series.push_back(std::move(s));
    seriesIndex.emplace(key, series.size() - 1);
    return series.size() - 1;
  }

  // Points step and cell at the chart step and hour cell of the instant a.
  void Locate(std::int64_t a) {
    if (a < stepFrom || a >= stepTo) {
      step = static_cast<std::size_t>((a - from) / bucket);
      stepFrom = from + static_cast<std::int64_t>(step) * bucket;
      stepTo = stepFrom + bucket;
    }
    if (a < cellFrom || a >= cellTo) {
      // The cell and its end are the same for every instant up to that end.
      cell = clock.Cell(a);
      cellFrom = a;
      cellTo = clock.NextHour(a);
    }
  }

  // A level, capacity or borrow count reached at t counts in the figures of the most at once even
  // when it changes again within the same second (Touch counts only stretches of time).
  void MarkInstant(Series& s, std::int64_t t) {
    if (t < from || t >= end) return;
    Locate(t);
    UsageBucket& u = s.figures.buckets[step];
    u.maxInUse = std::max(u.maxInUse, s.level);
    u.capacity = std::max(u.capacity, s.capacity);
    u.borrowed = std::max(u.borrowed, s.borrowed);
    u.borrowLimit = std::max(u.borrowLimit, s.borrowLimit);
    std::int32_t& most = s.figures.heatMax[static_cast<std::size_t>(cell)];
    most = std::max(most, s.level);
    if (static_cast<std::size_t>(s.level) >= s.figures.secondsAtLevel.size()) {
      s.figures.secondsAtLevel.resize(static_cast<std::size_t>(s.level) + 1, 0);
    }
  }

  // Accounts the series' state from its last change up to t.
  void Touch(Series& s, std::int64_t t) {
    std::int64_t a = s.since;
    const std::int64_t b = std::min(t, end);
    if (b > a) {
      const std::int32_t level = s.level;
      const std::int64_t span = b - a;
      s.integral += level * span;
      if (static_cast<std::size_t>(level) >= s.figures.secondsAtLevel.size()) {
        s.figures.secondsAtLevel.resize(static_cast<std::size_t>(level) + 1, 0);
      }
      s.figures.secondsAtLevel[static_cast<std::size_t>(level)] += span;
      if (s.capacity > 0 && level >= s.capacity) s.figures.secondsAtCapacity += span;
      while (a < b) {
        Locate(a);
        const std::size_t bi = step;
        const std::int64_t stop = std::min({b, stepTo, cellTo});
        const std::int64_t piece = stop - a;
        UsageBucket& u = s.figures.buckets[bi];
        u.maxInUse = std::max(u.maxInUse, level);
        u.capacity = std::max(u.capacity, s.capacity);
        u.borrowed = std::max(u.borrowed, s.borrowed);
        u.borrowLimit = std::max(u.borrowLimit, s.borrowLimit);
        s.bucketIntegral[bi] += level * piece;
        s.figures.heatMax[static_cast<std::size_t>(cell)] =
            std::max(s.figures.heatMax[static_cast<std::size_t>(cell)], level);
        s.heatIntegral[static_cast<std::size_t>(cell)] += level * piece;
        a = stop;
      }
    }
    s.since = std::max(s.since, b);
  }

  void KeepEpisode(Series& s, UsageEpisode&& episode) {
    UsageSeries& f = s.figures;
    ++f.episodeCount;
    f.episodeSeconds += episode.end - episode.start;
    f.episodes.push_back(std::move(episode));
    s.episodePeople.push_back(s.people);
    if (f.episodes.size() > kEpisodesKept) {
      const auto shortest = std::min_element(f.episodes.begin(), f.episodes.end(),
                                             [](const UsageEpisode& x, const UsageEpisode& y) {
                                               return x.end - x.start < y.end - y.start;
                                             });
      s.episodePeople.erase(s.episodePeople.begin() + (shortest - f.episodes.begin()));
      f.episodes.erase(shortest);
    }
  }

  // After a change of level or capacity at t: an episode at capacity begins or ends.
  // taker: the user whose OUT made the change, kGone for none.
  void CheckSaturation(std::size_t index, std::int64_t t, std::uint32_t taker) {
    Series& s = series[index];
    const bool full = s.capacity > 0 && s.level >= s.capacity;
    if (full && !s.saturated) {
      s.saturated = true;
      s.episode = UsageEpisode();
      s.episode.start = t;
      // The users whose sessions were opened first: who held the seats longest.
      EpisodePeople& people = s.people;
      people.taker = taker;
      people.count = 0;
      const auto first = people.holders.begin();
      for (std::size_t i = s.head; i < s.open.size() && people.count < kHoldersKept; ++i) {
        const std::uint32_t user = s.open[i].user;
        if (user != kGone && std::find(first, first + people.count, user) == first + people.count)
          people.holders[people.count++] = user;
      }
    } else if (!full && s.saturated) {
      s.saturated = false;
      s.episode.end = t;
      KeepEpisode(s, std::move(s.episode));
    }
  }

  void SetCapacity(std::size_t index, const UsageEntry& entry, std::int64_t t) {
    Series& s = series[index];
    if (s.capacity == entry.issued && s.borrowLimit == entry.borrowIssued) return;
    Touch(s, t);
    s.capacity = s.figures.capacity = entry.issued;
    s.figures.capacityMax = std::max(s.figures.capacityMax, entry.issued);
    s.borrowLimit = s.figures.borrowLimit = entry.borrowIssued;
    MarkInstant(s, t);
    CheckSaturation(index, t, kGone);
  }

  // The issued counts the line's item lists give take effect at its time, whatever its action.
  void SetCapacities(const UsageLine& r, std::int64_t t) {
    items.clear();
    for (int list = 0; list < 2; ++list) {
      for (const UsageEntry& entry : list == 0 ? r.systems : r.modules) {
        const std::size_t index = SeriesOf(r.bundleKey, r.bundle, r.pool, list == 1, entry.number);
        SetCapacity(index, entry, t);
        items.push_back(index);
      }
    }
  }

  // The place and epoch a session opened now gets in its series.
  void Place(Session& session) const {
    const Series& s = series[session.series];
    session.place = s.base + s.open.size();
    session.epoch = s.epoch;
  }

  void Link(const Session& session) {
    series[session.series].open.push_back(Holder{session.order, session.user});
  }

  void Unlink(const Session& session) {
    Series& s = series[session.series];
    Holder* at;
    if (session.epoch == s.epoch) {
      at = &s.open[session.place - s.base];
    } else {
      // By binary search, without branches the processor could mispredict.
      at = s.open.data() + s.head;
      for (std::size_t n = s.open.size() - s.head; n > 1;) {
        const std::size_t half = n / 2;
        at = at[half].order <= session.order ? at + half : at;
        n -= half;
      }
    }
    at->user = kGone;
    ++s.gone;
    while (s.head < s.open.size() && s.open[s.head].user == kGone) {
      ++s.head;
      --s.gone;
    }
    if (s.head == s.open.size() || (s.head > 64 && 2 * s.head > s.open.size())) {
      // The places stay: the base moves with the front.
      s.open.erase(s.open.begin(), s.open.begin() + static_cast<std::ptrdiff_t>(s.head));
      s.base += s.head;
      s.head = 0;
    }
    // Renumbered only when a session held long keeps the front back while many came and went:
    // the holders stay within a few times those open, and most sessions keep their places.
    const std::size_t live = s.open.size() - s.head - s.gone;
    if (s.open.size() - s.head > 4 * live + 1024) {
      std::erase_if(s.open, [](const Holder& holder) { return holder.user == kGone; });
      s.head = 0;
      s.gone = 0;
      ++s.epoch;
    }
  }

  // atEnd: the session is still open when the period ends; the series stays as it is.
  void CloseSession(const Session& session, std::int64_t t, bool byServer, bool atEnd = false) {
    Series& s = series[session.series];
    if (!atEnd) {
      Touch(s, t);
      --s.level;
    }
    const std::int64_t held = std::max<std::int64_t>(0, std::min(t, end) - session.start);
    s.holds.Add(held);
    if (held > 0 && clock.Day(session.start) != clock.Day(session.start + held - 1)) {
      ++s.figures.overMidnight;
    }
    if (byServer) ++s.figures.closedByServer;
    if (atEnd) ++s.figures.openAtEnd;
    if (!atEnd) CheckSaturation(session.series, t, kGone);
  }

  // The key of a connection's session of one item: `connection` hashes the line's source,
  // connection id, user and computer, once for all its entries.
  static std::uint64_t SessionKey(KeyHash connection, std::size_t index) {
    // The connection's hash is mixed already; the items of one connection need only differ, and
    // an odd multiplier keeps them apart in every bit.
    return connection.Value() + (static_cast<std::uint64_t>(index) + 1) * 0x9E3779B97F4A7C15ULL;
  }

  std::uint32_t UserId(const UsageLine& r) {
    const std::uint64_t key = r.userKey.Value();
    Recent& recent = recentUsers[key % recentUsers.size()];
    if (recent.place != 0 && recent.key == key) return static_cast<std::uint32_t>(recent.place - 1);
    auto found = userIds.find(key);
    if (found == userIds.end()) {
      userNames.push_back(ToUtf8(r.user));
      found = userIds.emplace(key, static_cast<std::uint32_t>(userNames.size() - 1)).first;
    }
    recent = Recent{key, found->second + std::size_t{1}};
    return found->second;
  }

  static std::uint64_t HolderKey(const UsageLine& r) {
    return (KeyHash() << r.source << r.user << r.domain << r.computer).Value();
  }

  // Borrows whose expiry time lies before t end then, as the server takes them back.
  void ExpireBefore(std::int64_t t) {
    while (!expiries.empty() && expiries.top().at < t) {
      const Expiry e = expiries.top();
      expiries.pop();
      const auto found = borrows.find(e.holder);
      if (found == borrows.end()) continue;
      std::vector<Borrow>& open = found->second;
      const auto which = std::find_if(open.begin(), open.end(),
                                      [&](const Borrow& b) { return b.serial == e.serial; });
      if (which == open.end()) continue;  // returned before
      Series& x = series[which->series];
      Touch(x, e.at);
      --x.borrowed;
      ++x.figures.borrowsExpired;
      open.erase(which);
      if (open.empty()) borrows.erase(found);
    }
  }

  void ServerEvent(std::int32_t action, std::int32_t source, std::int64_t t) {
    if (serverEvents.size() < kServerEventsKept) {
      serverEvents.push_back(UsageServerEvent{t, source, action});
    } else {
      ++serverEventsLeftOut;
    }
    if (!IsServerStart(action) && action != kActionStop) return;
    // The server's connections ended with it, whatever the log says later. The order they are
    // closed in changes nothing: all at the same time, and the holders go by opening order.
    sessions.ForEach([&](const Session& session) {
      if (session.source != source) return;
      Unlink(session);
      CloseSession(session, t, true);
    });
    sessions.KeepIf([&](const Session& session) { return session.source != source; });
  }

  // A refused request: counted on the item the status names, else on the line's first.
  void Denial(const UsageLine& r, std::int64_t t, bool borrow) {
    std::int32_t number = r.reference0;
    bool module = false;
    if (number < 0) {
      number = r.reference1;
      module = number >= 0;
    }
    std::size_t index;
    if (number >= 0) {
      index = SeriesOf(r.bundleKey, r.bundle, r.pool, module, number);
    } else if (!items.empty()) {
      index = items.front();
    } else {
      return;
    }
    UsageSeries& f = series[index].figures;
    if (borrow) {
      ++f.borrowDenials;
      return;
    }
    ++f.denials;
    const int hour = clock.Cell(t) % 24;
    ++f.denialsByHour[static_cast<std::size_t>(hour)];
    if (series[index].saturated) {
      ++f.denialsAtCapacity;
      ++series[index].episode.denials;
    }
  }
};

std::int64_t CUsageAnalyzer::BucketSeconds(std::int64_t periodSeconds) {
  static constexpr std::int64_t kWidths[] = {60,   300,   600,   900,   1800,  3600,
                                             7200, 10800, 21600, 43200, 86400, 604800};
  for (const std::int64_t w : kWidths) {
    if (periodSeconds / w <= 2000) return w;
  }
  return 604800;
}

CUsageAnalyzer::CUsageAnalyzer(std::int64_t from, std::int64_t end, bool utc)
    : state_(std::make_unique<State>(from, std::max(end, from + 1), utc)) {
  head_.from = from;
  head_.end = std::max(end, from + 1);
  head_.utc = utc;
  head_.zone = state_->clock.ZoneName();
}

CUsageAnalyzer::~CUsageAnalyzer() = default;

bool CUsageAnalyzer::Take(const UsageLine& r, std::int64_t& t) {
  State& s = *state_;
  if (r.user.empty() || !r.timed) {
    ++head_.linesRefused;
    if (!r.user.empty()) ++head_.refusedUndated;
    return false;
  }
  t = r.time;
  if (t < s.from || t >= s.end) {
    ++head_.outsidePeriod;
    return false;
  }
  if (r.fault != LineFault::None) {
    ++head_.linesRefused;
    ++(r.fault == LineFault::Fields   ? head_.refusedFields
       : r.fault == LineFault::Action ? head_.refusedAction
                                      : head_.refusedBundle);
    return false;
  }
  ++head_.records;
  head_.entriesRefused += r.entriesRefused;
  t = std::max(t, s.now);
  s.now = t;
  if (!s.expiries.empty() && s.expiries.top().at < t) s.ExpireBefore(t);
  if (IsServerAction(r.action)) {
    if (IsServerStart(r.action) && s.anyRecord) s.startSeen = true;
    s.anyRecord = true;
    s.ServerEvent(r.action, r.source, t);
    // An update names the items with their new issued counts; the sessions a start or stop
    // ended are closed first, so no episode begins and ends at once.
    s.SetCapacities(r, t);
    return false;
  }
  s.anyRecord = true;
  return true;
}

void CUsageAnalyzer::Add(const CReportRecord& record, std::int32_t source) {
  Add(LineOf(record, source, state_->entries));
}

void CUsageAnalyzer::Add(const UsageLine& line) {
  std::int64_t t = 0;
  if (Take(line, t)) Apply(line, t);
}

void CUsageAnalyzer::Apply(const UsageLine& r, std::int64_t t) {
  State& s = *state_;
  const std::int32_t group = ActionGroup(r.action);
  s.SetCapacities(r, t);
  const std::vector<std::size_t>& items = s.items;

  const bool failed = r.statusCode != 0;
  if (group == kActionOut) {
    if (failed) {
      s.Denial(r, t, false);
      return;
    }
    const KeyHash connection = r.connectionKey;
    const std::uint32_t user = items.empty() ? 0 : s.UserId(r);
    for (const std::size_t index : items) {
      Session session{.key = State::SessionKey(connection, index),
                      .start = t,
                      .order = s.sessionsOpened,
                      .series = static_cast<std::uint32_t>(index),
                      .user = user,
                      .source = r.source};
      s.Place(session);
      if (!s.sessions.Insert(session)) {
        ++head_.outRepeated;
        continue;
      }
      ++s.sessionsOpened;
      s.Link(session);
      Series& x = s.series[index];
      s.Touch(x, t);
      ++x.level;
      if (x.level > x.figures.peak) {
        x.figures.peak = x.level;
        x.figures.peakAt = t;
      }
      s.MarkInstant(x, t);
      s.CheckSaturation(index, t, user);
    }
  } else if (group == kActionIn) {
    const KeyHash connection = r.connectionKey;
    for (const std::size_t index : items) {
      const std::size_t place = s.sessions.Find(State::SessionKey(connection, index));
      if (place == CSessionTable::kNone) {
        ++head_.inWithoutOut;
        continue;
      }
      const Session session = s.sessions.At(place);
      s.sessions.Erase(place);
      s.Unlink(session);
      s.CloseSession(session, t, false);
    }
  } else if (group == kActionBorrow) {
    if (failed) {
      s.Denial(r, t, true);
      return;
    }
    const std::int64_t reference = r.borrowTimed ? r.borrowTime : t;
    const std::uint64_t holder = State::HolderKey(r);
    // A server that starts again logs the borrows it still knows once more: a borrow of the same
    // holder in the same minute as an open one, whatever its item (as the report engine has it).
    if (s.startSeen && r.action == kActionBorrow) {
      if (const auto found = s.borrows.find(holder); found != s.borrows.end()) {
        for (const Borrow& b : found->second) {
          if (std::fabs(static_cast<double>(b.reference - reference)) < kSameMinute) {
            ++head_.duplicateBorrows;
            return;
          }
        }
      }
    }
    // Without a RETURN a borrow ends at its expiry time; one before the borrow's own time is
    // none, one already past ends it with the next record.
    const std::int64_t until =
        r.expiryTimed && r.expiry >= reference ? std::max(r.expiry, t) : kNoExpiry;
    for (const std::size_t index : items) {
      const std::uint64_t serial = s.borrowSerial++;
      s.borrows[holder].push_back(
          Borrow{index, reference, until, serial, String(r.user), String(r.computer), r.source});
      if (until != kNoExpiry) s.expiries.push(Expiry{until, holder, serial});
      Series& x = s.series[index];
      s.Touch(x, t);
      ++x.borrowed;
      ++x.figures.borrows;
      x.figures.borrowPeak = std::max(x.figures.borrowPeak, x.borrowed);
      s.MarkInstant(x, t);
    }
  } else if (group == kActionReturn) {
    const std::uint64_t holder = State::HolderKey(r);
    for (const std::size_t index : items) {
      const auto found = s.borrows.find(holder);
      if (found == s.borrows.end()) {
        ++head_.returnWithoutBorrow;
        continue;
      }
      std::vector<Borrow>& open = found->second;
      auto which = std::find_if(open.begin(), open.end(),
                                [index](const Borrow& b) { return b.series == index; });
      if (which == open.end()) {
        ++head_.returnWithoutBorrow;
        continue;
      }
      // The item's borrow with the return's borrow time, else its oldest one.
      if (r.borrowTimed) {
        const std::int64_t reference = r.borrowTime;
        const auto same = std::find_if(which, open.end(), [&](const Borrow& b) {
          return b.series == index &&
                 std::fabs(static_cast<double>(b.reference - reference)) < kSameMinute;
        });
        if (same != open.end()) which = same;
      }
      open.erase(which);
      if (open.empty()) s.borrows.erase(found);
      Series& x = s.series[index];
      s.Touch(x, t);
      --x.borrowed;
    }
  }
}

UsageFigures CUsageAnalyzer::Finish(const ItemName& names) {
  State& s = *state_;
  UsageFigures out;
  // Borrows that expire within the period end then; sessions still open count to its end.
  s.ExpireBefore(s.end);
  s.sessions.ForEach([&](const Session& session) { s.CloseSession(session, s.end, false, true); });
  s.sessions.Clear();
  const double period = static_cast<double>(s.end - s.from);

  // The seconds of the period in each hour cell, for the cells' means.
  for (std::int64_t a = s.from; a < s.end;) {
    const std::int64_t stop = std::min(s.end, s.clock.NextHour(a));
    out.heatCoverage[static_cast<std::size_t>(s.clock.Cell(a))] += stop - a;
    a = stop;
  }

  for (Series& x : s.series) {
    s.Touch(x, s.end);
    UsageSeries& f = x.figures;
    if (x.saturated) {
      x.episode.end = s.end;
      x.episode.open = true;
      s.KeepEpisode(x, std::move(x.episode));
    }
    for (std::size_t e = 0; e < f.episodes.size(); ++e) {
      const EpisodePeople& people = x.episodePeople[e];
      UsageEpisode& episode = f.episodes[e];
      if (people.taker != kGone) episode.lastTaker = s.userNames[people.taker];
      for (std::size_t i = 0; i < people.count; ++i)
        episode.holders.push_back(s.userNames[people.holders[i]]);
      std::sort(episode.holders.begin(), episode.holders.end());
    }
    std::sort(f.episodes.begin(), f.episodes.end(),
              [](const UsageEpisode& a, const UsageEpisode& b) { return a.start < b.start; });
    f.mean = static_cast<double>(x.integral) / period;
    // A peak that lasted no whole second has no seconds at its level.
    const auto peak = static_cast<std::size_t>(f.peak);
    f.secondsAtPeak = peak < f.secondsAtLevel.size() ? f.secondsAtLevel[peak] : 0;
    // The time-weighted 95th percentile: the least level the series stays at or under for 95%
    // of the period.
    std::int64_t below = 0;
    for (std::size_t level = 0; level < f.secondsAtLevel.size(); ++level) {
      below += f.secondsAtLevel[level];
      if (static_cast<double>(below) >= 0.95 * period - 1e-6) {
        f.p95 = static_cast<std::int32_t>(level);
        break;
      }
    }
    for (std::size_t b = 0; b < f.buckets.size(); ++b) {
      const std::int64_t first = s.from + static_cast<std::int64_t>(b) * s.bucket;
      const std::int64_t span = std::min(s.end, first + s.bucket) - first;
      f.buckets[b].meanInUse =
          span > 0 ? static_cast<double>(x.bucketIntegral[b]) / static_cast<double>(span) : 0;
    }
    for (std::size_t c = 0; c < kHeatCells; ++c) {
      f.heatMean[c] = out.heatCoverage[c] > 0 ? static_cast<double>(x.heatIntegral[c]) /
                                                    static_cast<double>(out.heatCoverage[c])
                                              : -1.0;
    }
    f.sessions = x.holds.Count();
    // An item no session or borrow held has no time line: only what named it.
    if (f.sessions == 0 && f.borrows == 0) {
      f.buckets.clear();
      f.buckets.shrink_to_fit();
    }
    f.holdMedian = x.holds.Quantile(0.5);
    f.holdP90 = x.holds.Quantile(0.9);
    f.holdLongest = x.holds.Longest();
    if (names) f.name = names(f.module, f.number);
    out.series.push_back(std::move(f));
  }
  for (const auto& [k, open] : s.borrows) {
    for (const Borrow& b : open) {
      UsageOpenBorrow o;
      o.user = ToUtf8(b.user);
      o.computer = ToUtf8(b.computer);
      o.bundle = out.series[b.series].bundle;
      o.item = out.series[b.series].name;
      o.source = b.source;
      o.since = b.reference;
      o.age = s.end - b.reference;
      o.until = b.until == kNoExpiry ? -1 : b.until;
      out.openBorrows.push_back(std::move(o));
    }
  }
  // Oldest first; every field takes part, so the order is the records' alone.
  std::sort(out.openBorrows.begin(), out.openBorrows.end(),
            [](const UsageOpenBorrow& a, const UsageOpenBorrow& b) {
              return std::tie(a.since, a.user, a.computer, a.bundle, a.item, a.source) <
                     std::tie(b.since, b.user, b.computer, b.bundle, b.item, b.source);
            });
  std::sort(out.series.begin(), out.series.end(), [](const UsageSeries& a, const UsageSeries& b) {
    if (a.bundle != b.bundle) return a.bundle < b.bundle;
    if (a.module != b.module) return !a.module;
    return a.number < b.number;
  });
  out.head = head_;
  out.bucketSeconds = s.bucket;
  out.serverEvents = std::move(s.serverEvents);
  out.serverEventsLeftOut = s.serverEventsLeftOut;
  return out;
}

}  // namespace zor::usage
