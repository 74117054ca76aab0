// A record of the report log taken apart as far as the usage analysis reads it. The reading
// thread makes these, so the analysing thread does no text work of its own: its fields are the
// values the report engine's record gives for the same line.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor::usage {

// A 64-bit hash over the texts and numbers of a key, eight code units at a step: sessions, items
// and users are found by such a number, so no key text is made for each line.
class KeyHash {
 public:
  KeyHash() = default;
  explicit KeyHash(std::uint64_t value) : hash_(value) {}

  KeyHash& operator<<(StringView text) {
    const char* p = reinterpret_cast<const char*>(text.data());
    std::size_t bytes = text.size() * sizeof(char16_t);
    // The length, so that texts that run into each other stay apart.
    const std::uint64_t length = static_cast<std::uint64_t>(text.size()) << 48;
    if (bytes > 16) {
      for (; bytes > 16; p += 16, bytes -= 16)
        Mix(Load<std::uint64_t>(p), Load<std::uint64_t>(p + 8));
      // The last sixteen bytes, overlapping those before where the text is not a multiple.
      p += bytes;
      Mix(Load<std::uint64_t>(p - 16), Load<std::uint64_t>(p - 8) ^ length);
    } else if (bytes >= 8) {
      Mix(Load<std::uint64_t>(p), Load<std::uint64_t>(p + bytes - 8) ^ length);
    } else if (bytes >= 4) {
      Mix(Load<std::uint32_t>(p), Load<std::uint32_t>(p + bytes - 4) ^ length);
    } else {
      Mix(bytes == 2 ? Load<std::uint16_t>(p) : 0, length);
    }
    return *this;
  }
  KeyHash& operator<<(std::int64_t number) {
    Mix(static_cast<std::uint64_t>(number), 0);
    return *this;
  }
  std::uint64_t Value() const { return hash_; }

 private:
  template <typename Word>
  static std::uint64_t Load(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  // Sixteen bytes a step: both halves of a 128-bit product folded.
  void Mix(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product =
        static_cast<Wide>(a ^ hash_ ^ 0xA0761D6478BD642FULL) * (b ^ 0xE7037ED1A0B428DBULL);
    hash_ = static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// Of an item-list entry, the values the analysis reads.
struct UsageEntry {
  std::int32_t number = 0;
  std::int32_t issued = 0;
  std::int32_t borrowIssued = 0;
};

// Why a record of the period is refused although it has a user and a time: its fields do not
// fit the log (a line the server never writes, as when two fields ran together), so none of its
// text may become a bundle, an item or a user.
enum class LineFault : std::uint8_t {
  None,
  Fields,  // fewer fields than the log writes
  Action,  // an action code the log does not use
  Bundle,  // the bundle's field reads as an item list
};

// The most entries one item list of a line adds: far above any real license list, so that a
// damaged or hostile line cannot make thousands of items.
inline constexpr std::size_t kMostEntries = 256;

struct UsageLine {
  std::int32_t source = 1;  // 1 primary, 2 standby
  std::int32_t action = 0;
  std::int32_t userId = 0;  // the connection id
  bool timed = false;       // the record has a readable date and time
  std::int64_t time = 0;    // UTC seconds
  StringView user;
  // The analysis reads these of BORROW and RETURN records only (the connection key has them).
  StringView domain;
  StringView computer;
  // Behind the action; read only for records of the period (a server event's item lists give
  // issued counts).
  bool pool = false;
  StringView bundle;
  std::int32_t statusCode = 0;
  std::int32_t reference0 = -1;  // the system and module the status names; read when it failed
  std::int32_t reference1 = -1;
  std::span<const UsageEntry> systems;
  std::span<const UsageEntry> modules;
  // The date group's first action time and its expiry time; read for BORROW and RETURN records
  // only.
  bool borrowTimed = false;
  std::int64_t borrowTime = 0;
  bool expiryTimed = false;
  std::int64_t expiry = 0;
  LineFault fault = LineFault::None;
  std::uint32_t entriesRefused = 0;  // entries beyond kMostEntries, not read
  // The key hashes of the bundle alone, of the user alone and of the connection (user,
  // computer, source, connection id), made once for all the line's entries.
  KeyHash bundleKey;
  KeyHash userKey;
  KeyHash connectionKey;
};

// The leading fields of a record `head` read with ParseLineHead (`texts` views into its line):
// the time and connection id as ReadLeadingNumbers reads them, the usual forms without it.
UsageLine LineHead(CReportRecord& head, const CReportRecord::LeadingTexts& texts,
                   std::int32_t source);

// Whether the analysis of [from, end) reads the fields behind the action of such a line.
bool NeedsRest(const UsageLine& line, std::int64_t from, std::int64_t end);

// Reads the fields behind the action (`rest`, from the status on) into `line` as the report
// engine reads them; the item lists are appended to `items`, first the `systems` entries, then
// the `modules` ones (the caller points the line's spans at them), with only the values the
// analysis reads (number, issued, borrowIssued), at most kMostEntries of each. The keys are left
// to MakeKeys. A line whose fields do not fit gets its fault (and its entries stay appended:
// the caller drops them).
void ReadRest(StringView rest, UsageLine& line, std::vector<UsageEntry>& items,
              std::size_t& systems, std::size_t& modules);

// The fault a line's action and bundle show (the field count aside), else None.
LineFault FaultOf(const UsageLine& line);

// The line's key hashes, from its bundle, user, computer, source and connection id.
void MakeKeys(UsageLine& line);

// The same from a record parsed whole (the server's report stream); `items` holds the entries
// the spans point at.
UsageLine LineOf(const CReportRecord& record, std::int32_t source, std::vector<UsageEntry>& items);

}  // namespace zor::usage
