// The figures of one usage analysis, as plain data: what was read (the head), and per license
// item of a packet its concurrency, capacity, holds, saturation, denials and borrows. The
// analyser fills them; the page, JSON and CSV writers only read them. Times are seconds since
// 1970-01-01 00:00 UTC.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::usage {

// Hour cells of a week: weekday (0 Sunday) × 24 + hour of the day.
inline constexpr int kHeatCells = 7 * 24;

struct UsageBucket {
  std::int32_t maxInUse = 0;
  double meanInUse = 0;       // time-weighted over the bucket's part of the period
  std::int32_t capacity = 0;  // the largest issued count seen in the bucket
  std::int32_t borrowed = 0;  // the most borrowed at once
  std::int32_t borrowLimit = 0;
};

struct UsageEpisode {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool open = false;      // still at capacity at the end of the period
  std::string lastTaker;  // the user whose OUT took the last seat; empty when capacity fell
  std::vector<std::string> holders;  // who held the seats when the episode began
  std::uint32_t denials = 0;
};

struct UsageSeries {
  std::string bundle;  // the packet's name; empty for the default bundle
  bool pool = false;
  bool module = false;
  std::int32_t number = 0;
  std::string name;  // the item's name as the name table gives it

  std::int32_t capacity = 0;     // issued, as the last line of the item gave it
  std::int32_t capacityMax = 0;  // the most issued seen
  std::int32_t peak = 0;
  std::int64_t peakAt = -1;  // when the peak was first reached; -1 without sessions
  std::int64_t secondsAtPeak = 0;
  double mean = 0;
  std::int32_t p95 = 0;
  std::int64_t secondsAtCapacity = 0;
  std::vector<std::int64_t> secondsAtLevel;  // index: seats in use
  std::vector<UsageBucket> buckets;
  std::array<std::int32_t, kHeatCells> heatMax{};
  std::array<double, kHeatCells> heatMean{};  // -1 for a cell the period does not cover

  std::uint64_t sessions = 0;
  std::uint64_t openAtEnd = 0;
  std::uint64_t closedByServer = 0;
  std::uint64_t overMidnight = 0;
  std::int64_t holdMedian = 0;
  std::int64_t holdP90 = 0;
  std::int64_t holdLongest = 0;

  std::uint64_t denials = 0;
  std::uint64_t denialsAtCapacity = 0;
  std::array<std::uint32_t, 24> denialsByHour{};

  std::uint64_t episodeCount = 0;
  std::int64_t episodeSeconds = 0;
  std::vector<UsageEpisode> episodes;  // the longest ones, in time order

  std::int32_t borrowLimit = 0;
  std::int32_t borrowPeak = 0;
  std::uint64_t borrows = 0;
  std::uint64_t borrowDenials = 0;
  std::uint64_t borrowsExpired = 0;  // ended at their expiry time without a RETURN
};

struct UsageOpenBorrow {
  std::string user;
  std::string computer;
  std::string bundle;
  std::string item;  // name
  std::int32_t source = 1;
  std::int64_t since = 0;   // the borrow's own time
  std::int64_t age = 0;     // seconds from then to the end of the period
  std::int64_t until = -1;  // when it expires; -1 without a valid expiry time
};

struct UsageServerEvent {
  std::int64_t time = 0;
  std::int32_t source = 1;  // 1 primary log, 2 standby log
  std::int32_t action = 0;
};

struct UsageInputFile {
  std::string path;
  std::uint64_t bytes = 0;
  bool read = true;  // false: it broke off or could not be opened
  std::string failure;
};

// A refused line as an example: why ("time", "fields", "action", "bundle"), where, its text
// (cut short).
struct UsageRefusedLine {
  std::string reason;
  std::string file;
  std::uint64_t line = 0;  // 1 for the file's first line
  std::string text;
};

struct UsageHead {
  std::int64_t from = 0;
  std::int64_t end = 0;  // behind the last second of the period
  bool utc = true;
  std::string zone;    // the time zone of the local times ("UTC" or the rules' name)
  std::string source;  // the folders read, or the server
  std::vector<UsageInputFile> files;
  std::vector<std::uint32_t> missingDays;  // day numbers without any day file
  std::uint64_t lines = 0;
  std::uint64_t linesRefused = 0;  // no record, or no user or time
  std::uint64_t outsidePeriod = 0;
  std::uint64_t records = 0;  // records of the period
  std::uint64_t inWithoutOut = 0;
  std::uint64_t outRepeated = 0;
  std::uint64_t duplicateBorrows = 0;
  std::uint64_t returnWithoutBorrow = 0;
  std::string sha256;  // of the inputs' names and sizes
  // Of linesRefused: records with a user but no date or time that can be read, and records of
  // the period whose fields do not fit the log (too few fields, an action code the log does not
  // use, an item list in the bundle's place); none of their text is used. A few are kept as
  // examples, in reading order.
  std::uint64_t refusedUndated = 0;
  std::uint64_t refusedFields = 0;
  std::uint64_t refusedAction = 0;
  std::uint64_t refusedBundle = 0;
  std::vector<UsageRefusedLine> refusedExamples;
  // Item-list entries of a line beyond what one line may name.
  std::uint64_t entriesRefused = 0;
};

struct UsageFigures {
  UsageHead head;
  std::int64_t bucketSeconds = 60;
  std::array<std::int64_t, kHeatCells> heatCoverage{};  // seconds of the period in each cell
  std::vector<UsageSeries> series;
  std::vector<UsageOpenBorrow> openBorrows;
  std::vector<UsageServerEvent> serverEvents;
  std::uint64_t serverEventsLeftOut = 0;

  bool HasEvents() const { return head.records > 0; }
};

}  // namespace zor::usage
