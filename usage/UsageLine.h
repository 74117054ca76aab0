// A record of the report log taken apart as far as the usage analysis reads it. The reading
// thread makes these, so the analysing thread does no text work of its own: its fields are the
// values the report engine's record gives for the same line.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor::usage {

// FNV-1a over the code units and numbers of a key: sessions and items are found by a 64-bit
// number, so no key text is made for each line.
class KeyHash {
 public:
  KeyHash& operator<<(StringView text) {
    for (const char16_t unit : text) Mix(unit);
    Mix(0xFFFF);  // no unit of a name: the end of the text
    return *this;
  }
  KeyHash& operator<<(std::int64_t number) {
    const auto bits = static_cast<std::uint64_t>(number);
    for (int shift = 0; shift < 64; shift += 16) Mix((bits >> shift) & 0xFFFF);
    return *this;
  }
  std::uint64_t Value() const { return hash_; }

 private:
  void Mix(std::uint64_t unit) {
    hash_ ^= unit;
    hash_ *= 0x100000001B3ULL;
  }
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

struct UsageLine {
  std::int32_t source = 1;  // 1 primary, 2 standby
  std::int32_t action = 0;
  std::int32_t userId = 0;  // the connection id
  bool timed = false;       // the record has a readable date and time
  std::int64_t time = 0;    // UTC seconds
  StringView user;
  StringView domain;
  StringView computer;
  // Behind the action; read only for records of the period that are no server event.
  bool pool = false;
  StringView bundle;
  std::int32_t statusCode = 0;
  std::int32_t reference0 = -1;  // the system and module the status names; read when it failed
  std::int32_t reference1 = -1;
  std::span<const CSMReport> systems;
  std::span<const CSMReport> modules;
  // The date group's first action time; read for BORROW and RETURN records only.
  bool borrowTimed = false;
  std::int64_t borrowTime = 0;
  // The key hashes of the bundle alone and of the connection (source, connection id, user,
  // computer), made once for all the line's entries.
  KeyHash bundleKey;
  KeyHash connectionKey;
};

// Whether the analysis of [from, end) reads the fields behind the action of such a line.
bool NeedsRest(const UsageLine& line, std::int64_t from, std::int64_t end);

// Reads the fields behind the action (`rest`, from the status on) into `line` as the report
// engine reads them; the item lists are appended to `items`, first the `systems` entries, then
// the `modules` ones (the caller points the line's spans at them). Also makes the keys.
void ReadRest(StringView rest, UsageLine& line, std::vector<CSMReport>& items, std::size_t& systems,
              std::size_t& modules);

// The same from a record parsed whole (the server's report stream); `items` holds the entries
// the spans point at.
UsageLine LineOf(const CReportRecord& record, std::int32_t source, std::vector<CSMReport>& items);

}  // namespace zor::usage
