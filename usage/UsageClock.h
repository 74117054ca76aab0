// Local wall-clock time of UTC instants under the process's time-zone rules (TZ), date by date,
// or UTC itself: the hour cells of the heat map and the days of the hold times.
#pragma once

#include <cstdint>
#include <string>

namespace zor::usage {

class CUsageClock {
 public:
  explicit CUsageClock(bool utc) : utc_(utc) {}

  // Seconds since 1970-01-01 00:00 of the wall-clock time at `t`.
  std::int64_t Local(std::int64_t t);
  // Weekday (0 Sunday) × 24 + hour of the wall-clock time at `t`.
  int Cell(std::int64_t t);
  // The local day at `t`, as days since 1970-01-01.
  std::int64_t Day(std::int64_t t);
  // The next instant after `t` where the wall-clock hour may change.
  std::int64_t NextHour(std::int64_t t);
  // "UTC", or the abbreviations of the local zone's standard and daylight time.
  std::string ZoneName() const;

 private:
  std::int64_t Offset(std::int64_t t);

  bool utc_;
  // The UTC hour last looked at and its offset; mixed_ when the offset changes inside it.
  std::int64_t hour_ = INT64_MIN;
  std::int64_t offset_ = 0;
  bool mixed_ = false;
};

}  // namespace zor::usage
