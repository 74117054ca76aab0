#include "reporting/ReportPeriod.h"

#include <utility>

#include "foundation/Format.h"
#include "reporting/LogDateTime.h"

namespace zor {

void CReportPeriod::Fail(std::int32_t id, std::vector<String> texts) {
  // The two too-long forms share one status; only their messages differ.
  status_ = id == kMsgTooManyHours ? kMsgTooManyDays : id;
  messages_.push_back(Message{id, std::move(texts)});
}

std::int32_t CReportPeriod::Compute(std::int32_t lastDays, std::int32_t lastHours,
                                    StringView fromText, StringView toText, bool utc,
                                    const Clock& clock) {
  *this = CReportPeriod();
  utc_ = utc;

  if (lastDays > 0 || lastHours > 0) {
    lastPeriod_ = true;
    // In 64 bits: a large day count must not wrap round into an accepted period.
    const std::int64_t hours = std::int64_t{lastHours} + 24 * std::int64_t{lastDays};
    if (hours > kMaxHours) {
      if (lastDays >= 1) {
        Fail(kMsgTooManyDays, {u"1", u"365"});
      } else {
        Fail(kMsgTooManyHours, {u"1", u"8760"});
      }
    }
    const DateTimeValue now = utc ? clock.NowUtc() : clock.NowLocal();
    // last days + last hours / 24 days, in whole seconds: the hours are whole, so nothing is lost.
    const long long seconds =
        static_cast<long long>(lastDays) * 86400LL + static_cast<long long>(lastHours) * 3600LL;
    from_ = AddSeconds(now, -seconds);
    to_ = AddSeconds(now, -60);
    // Only a negative day count far beyond any calendar gets here; never hand on such an end.
    if (status_ == 0 && (!from_.IsValid() || !to_.IsValid()))
      Fail(kMsgBadDateTime, {Format(u"%d", lastDays)});
    return status_;
  }

  from_ = ParseDateTimeText(fromText);
  if (!from_.IsValid()) Fail(kMsgBadDateTime, {String(fromText)});
  to_ = ParseDateTimeText(toText);
  if (!to_.IsValid()) {
    Fail(kMsgBadDateTime, {String(toText)});
    endsRun_ = true;
    return status_;
  }
  if (from_.IsValid() && DifferenceInSeconds(to_, from_) < 0) {
    Fail(kMsgBadDateTime, {String(toText)});
  }
  return status_;
}

DateTimeValue CReportPeriod::ParseDateTimeText(StringView text) {
  return ParseLogDateTime(text, u' ');
}

}  // namespace zor
