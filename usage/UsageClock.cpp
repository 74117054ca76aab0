/*
 * Maps UTC instants to local wall-clock seconds by adding the zone offset, cached per UTC hour and
 * shared by Local, Cell, Day and NextHour; in an hour whose offset differs between its first and
 * last second, each instant is looked up on its own.
 */
#include "usage/UsageClock.h"

#include <ctime>

namespace zor::usage {
namespace {

// Rounds toward minus infinity where / truncates toward zero: FloorDiv(-1, 3600) is 0 - 1 = -1, so
// a second before 1970 falls in hour -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t OffsetAt(std::int64_t t) {
  const std::time_t when = static_cast<std::time_t>(t);
  std::tm parts{};
  // A failed lookup gives offset 0, so that instant counts as UTC.
  if (localtime_r(&when, &parts) == nullptr) return 0;
  return parts.tm_gmtoff;
}

}  // namespace

std::int64_t CUsageClock::Offset(std::int64_t t) {
  if (utc_) return 0;
  const std::int64_t hour = FloorDiv(t, 3600);
  if (hour != hour_) {
    hour_ = hour;
    offset_ = OffsetAt(hour * 3600);
    mixed_ = OffsetAt(hour * 3600 + 3599) != offset_;
  }
  return mixed_ ? OffsetAt(t) : offset_;
}

std::int64_t CUsageClock::Local(std::int64_t t) {
  return t + Offset(t);
}

int CUsageClock::Cell(std::int64_t t) {
  const std::int64_t local = Local(t);
  const std::int64_t day = FloorDiv(local, 86400);
  const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return weekday * 24 + static_cast<int>((local - day * 86400) / 3600);
}

std::int64_t CUsageClock::Day(std::int64_t t) {
  return FloorDiv(Local(t), 86400);
}

std::int64_t CUsageClock::NextHour(std::int64_t t) {
  const std::int64_t local = Local(t);
  // Adds the seconds left in the local hour: at local 10:20:00 the remainder is 1200, so next is t
  // + 2400. The mixed_ below is the flag Local just set for t's hour.
  std::int64_t next = t + 3600 - (local - FloorDiv(local, 3600) * 3600);
  // Inside an hour whose offset changes the change itself may lie on any quarter hour.
  if (mixed_ && !utc_) {
    const std::int64_t quarter = (FloorDiv(t, 900) + 1) * 900;
    if (quarter < next) next = quarter;
  }
  return next;
}

std::string CUsageClock::ZoneName() const {
  if (utc_) return "UTC";
  tzset();
  std::string name = tzname[0] != nullptr ? tzname[0] : "local";
  if (daylight != 0 && tzname[1] != nullptr && name != tzname[1])
    name += "/" + std::string(tzname[1]);
  return name;
}

}  // namespace zor::usage
