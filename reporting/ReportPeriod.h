// The period of a report made without the dialog: the last days and hours up to now, or an
// explicit from and to, with the limits and messages of a batch run.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "server/MessageIds.h"

namespace zor {

class CReportPeriod {
 public:
  // The longest period that ends now.
  static constexpr std::int64_t kMaxHours = 8760;

  // One message of the checks, with its insertions in order.
  struct Message {
    std::int32_t id = 0;
    std::vector<String> texts;
    bool operator==(const Message&) const = default;
  };

  // Works the period out and runs its checks, all of them even after a failed one.
  // The last-period form applies when lastDays > 0 or lastHours > 0: it ends a minute before now
  // (UTC when `utc`, else local time) and starts lastDays + lastHours / 24 days before now;
  // longer than 8760 hours fails with 411 (message 411 when lastDays >= 1, else 412).
  // Otherwise the from and to texts ("dd.mm.yyyy[ hh:mm:ss]") are read: an invalid one, or a to
  // earlier than from, fails with 414; an invalid to text ends the run at once (EndsRun).
  // Returns the status: 0, or the id of the last failed check.
  std::int32_t Compute(std::int32_t lastDays, std::int32_t lastHours, StringView fromText,
                       StringView toText, bool utc, const Clock& clock);

  std::int32_t Status() const { return status_; }
  // The to text was invalid: the run shows its message and stops without further checks.
  bool EndsRun() const { return endsRun_; }
  bool IsLastPeriod() const { return lastPeriod_; }
  bool IsUtc() const { return utc_; }
  // The messages of the failed checks, in the order they were found.
  const std::vector<Message>& Messages() const { return messages_; }

  // The ends as given or computed: UTC when the period is in UTC, else local time.
  const DateTimeValue& From() const { return from_; }
  const DateTimeValue& To() const { return to_; }
  // The ends in UTC, as the report engine takes them: local times are converted under the
  // computer's time-zone rules for those dates.
  DateTimeValue FromUtc() const { return utc_ ? from_ : from_.LocalToUtc(); }
  DateTimeValue ToUtc() const { return utc_ ? to_ : to_.LocalToUtc(); }

  // The date-time text of "From:" and "To:": day, month and year separated by ".", then
  // optionally a blank and hour, minute and second separated by ":". Invalid unless the six
  // numbers survive the round trip (31.04.2024 is invalid).
  static DateTimeValue ParseDateTimeText(StringView text);

 private:
  void Fail(std::int32_t id, std::vector<String> texts);

  std::int32_t status_ = 0;
  bool endsRun_ = false;
  bool lastPeriod_ = false;
  bool utc_ = false;
  std::vector<Message> messages_;
  DateTimeValue from_;
  DateTimeValue to_;
};

}  // namespace zor
