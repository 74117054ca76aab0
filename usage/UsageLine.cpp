#include "usage/UsageLine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "foundation/CrtNumber.h"
#include "serverdata/FieldTabs.h"
#include "serverdata/LogActions.h"
#include "serverdata/LogFieldText.h"

namespace zor::usage {
namespace {

// The fields behind the action: status, pool, bundle, systems, modules, date group.
constexpr int kRestFields = CReportRecord::kFieldCount - CReportRecord::kLeadingFields;

// A number field as the record reads it: up to nine plain digits here, anything else as
// StrToLong reads it.
std::int32_t Number(StringView text) {
  const std::size_t n = text.size();
  if (n == 0 || n > 9) return StrToLong(text);
  std::int32_t value = 0;
  for (const char16_t c : text) {
    const auto d = static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>('0');
    if (d > 9) return StrToLong(text);
    value = value * 10 + static_cast<std::int32_t>(d);
  }
  return value;
}

// How many digits p[0, 4) begins with (0 to 4), and in `value` the number they make, from the
// eight bytes there at once: a unit is a digit when its top twelve bits are 0x003 and its low four
// at most 9; the digits moved to the top lanes of a word, one multiplication sums them with their
// weights into its top lane.
int ShortNumber(const char16_t* p, std::int32_t& value) {
  value = 0;
  if constexpr (std::endian::native != std::endian::little) {
    int n = 0;
    for (; n < 4 && p[n] >= u'0' && p[n] <= u'9'; ++n) value = value * 10 + (p[n] - u'0');
    return n;
  }
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  const std::uint64_t other =
      ((x & 0xFFF0FFF0FFF0FFF0ULL) ^ 0x0030003000300030ULL) |
      (((x & 0x000F000F000F000FULL) + 0x0006000600060006ULL) & 0x0010001000100010ULL);
  const int digits = other == 0 ? 4 : std::countr_zero(other) / 16;
  if (digits == 0) return 0;
  const std::uint64_t lanes = (x & 0x000F000F000F000FULL) << (64 - 16 * digits);
  constexpr std::uint64_t kWeights = 1 | 10ULL << 16 | 100ULL << 32 | 1000ULL << 48;
  value = static_cast<std::int32_t>((lanes * kWeights) >> 48);
  return digits;
}

// The first "," in [p, end), else end; four units at a time where the text has them.
const char16_t* NextComma(const char16_t* p, const char16_t* end) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - p >= 4; p += 4) {
      std::uint64_t x;
      std::memcpy(&x, p, sizeof x);
      const std::uint64_t v = x ^ 0x002C002C002C002CULL;  // a comma's lane is 0
      const std::uint64_t zero = (v - 0x0001000100010001ULL) & ~v & 0x8000800080008000ULL;
      if (zero != 0) return p + std::countr_zero(zero) / 16;
    }
  }
  while (p < end && *p != u',') ++p;
  return p;
}

// The entries of an item list as the record reads them (entries at ",", values at "/", runs of
// either count as one), but of the values only those the analysis reads: the number, the issued
// count and the borrow limit; the others keep their defaults. At most kMostEntries: how many
// more the list names is returned.
std::uint32_t AppendEntries(StringView text, std::vector<UsageEntry>& list) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  std::size_t count = 0;
  std::uint32_t more = 0;
  while (p < end) {
    if (*p == u',') {
      ++p;
      continue;
    }
    if (count == kMostEntries) {
      ++more;
      p = NextComma(p, end);
      continue;
    }
    ++count;
    UsageEntry& item = list.emplace_back();
    std::int32_t* const slots[] = {&item.number, &item.issued, nullptr, &item.borrowIssued};
    for (std::int32_t* slot : slots) {
      while (p < end && *p == u'/') ++p;
      if (p == end || *p == u',') break;
      // Most values: up to four digits and a separator, read at once.
      if (end - p > 4) {
        std::int32_t value = 0;
        if (const int digits = ShortNumber(p, value);
            digits > 0 && (p[digits] == u'/' || p[digits] == u',')) {
          if (slot != nullptr) *slot = value;
          p += digits;
          continue;
        }
      }
      // The value read as it is walked: plain digits are the number, anything else goes to
      // Number as the whole token.
      const char16_t* value = p;
      std::uint32_t number = 0;
      bool plain = true;
      for (; p < end && *p != u'/' && *p != u','; ++p) {
        const auto d = static_cast<std::uint32_t>(*p) - static_cast<std::uint32_t>('0');
        plain = plain && d <= 9;
        number = number * 10 + d;
      }
      if (slot == nullptr) continue;
      const auto length = static_cast<std::size_t>(p - value);
      *slot = plain && length <= 9 ? static_cast<std::int32_t>(number)
                                   : Number(StringView(value, length));
    }
    p = NextComma(p, end);  // nothing more of the entry is read
  }
  return more;
}

// The day a record's time falls on when its date could not be read: the record then puts the
// time of day on 1 January 1900. No log is of that day.
constexpr std::int64_t kNoDateDay = -2208988800;  // 1900-01-01 00:00:00 UTC

bool OnNoDateDay(std::int64_t t) {
  return t >= kNoDateDay && t < kNoDateDay + 86400;
}

// Whether a bundle's text is an item list ("1001/5/0/2/0/0/0,..."): only digits, signs,
// separators and blanks, with the slashes of an entry's values. No packet is named so.
bool ReadsAsItemList(StringView text) {
  int slashes = 0;
  for (const char16_t c : text) {
    if (c == u'/') {
      ++slashes;
    } else if ((c < u'0' || c > u'9') && c != u',' && c != u'-' && c != u' ') {
      return false;
    }
  }
  return slashes >= 3;
}

// A real date "day.month.year" and a time of day "hours:minutes:seconds" straight to UTC
// seconds, the time the record gives them; false for any other form, which the record reads.
// The date's midnight is kept: a log's lines are of one day.
bool ReadUsualTime(StringView date, StringView time, std::int64_t& t) {
  struct LastDate {
    char16_t text[16];
    std::size_t length = 0;  // 0: none
    bool real = false;
    std::int64_t midnight = 0;
  };
  thread_local LastDate last;
  if (date.empty() || date.size() > std::size(last.text)) return false;
  if (date.size() != last.length || !std::equal(date.begin(), date.end(), last.text)) {
    int n[3];
    if (!ReadThreeNumbers(date, u'.', n)) return false;
    // Years far from the calendar's ends: every time of such a day is one.
    const bool usual = n[2] >= 1900 && n[2] <= 9000 && n[1] >= 1 && n[1] <= 12 && n[0] >= 1;
    const DateTimeValue midnight =
        usual ? DateTimeValue::FromParts(n[2], n[1], n[0], 0, 0, 0) : DateTimeValue();
    std::copy(date.begin(), date.end(), last.text);
    last.length = date.size();
    last.real = midnight.IsValid() && !OnNoDateDay(midnight.ToUnixSeconds());
    last.midnight = last.real ? midnight.ToUnixSeconds() : 0;
  }
  int n[3];
  if (!last.real || !ReadThreeNumbers(time, u':', n) || n[0] > 23 || n[1] > 59 || n[2] > 59)
    return false;
  t = last.midnight + n[0] * 3600 + n[1] * 60 + n[2];
  return true;
}

std::int32_t Reference(StringView status, StringView marker) {
  const std::size_t pos = status.find(marker);
  if (pos == StringView::npos || pos + marker.size() >= status.size()) return -1;
  return StrToLong(status.substr(pos + marker.size()));
}

void ReadStatus(StringView status, UsageLine& line) {
  if (status == u"0") {  // nearly every line
    line.statusCode = 0;
    return;
  }
  line.statusCode = StrToLong(status.substr(0, status.find(u'!')));
  if (line.statusCode != 0) {
    line.reference0 = Reference(status, u"!0/");
    line.reference1 = Reference(status, u"!1/");
  }
}

void ReadBorrowTime(const CReportRecord& record, UsageLine& line) {
  std::int32_t single = 0;
  DateTimeValue d1, d2, d3;
  record.GetDateGroup(single, d1, d2, d3);
  line.borrowTimed = d1.IsValid();
  line.borrowTime = d1.IsValid() ? d1.ToUnixSeconds() : 0;
  line.expiryTimed = d3.IsValid();
  line.expiry = d3.IsValid() ? d3.ToUnixSeconds() : 0;
}

bool WithBorrowTime(std::int32_t action) {
  const std::int32_t group = ActionGroup(action);
  return group == kActionBorrow || group == kActionReturn;
}

}  // namespace

void MakeKeys(UsageLine& line) {
  line.bundleKey = KeyHash() << line.bundle;
  line.userKey = KeyHash() << line.user;
  line.connectionKey = KeyHash(line.userKey) << line.computer << line.source << line.userId;
}

UsageLine LineHead(CReportRecord& head, const CReportRecord::LeadingTexts& texts,
                   std::int32_t source) {
  UsageLine line;
  line.source = source;
  line.action = head.action;
  line.user = texts.user;
  line.domain = texts.domain;
  line.computer = texts.computer;
  if (ReadUsualTime(texts.date, texts.time, line.time)) {
    line.timed = true;
    line.userId = texts.userId.empty() ? 0 : Number(texts.userId);
    return line;
  }
  head.ReadLeadingNumbers(texts);
  line.userId = head.userId;
  line.time = head.timestamp.IsValid() ? head.timestamp.ToUnixSeconds() : 0;
  line.timed = head.timestamp.IsValid() && !OnNoDateDay(line.time);
  return line;
}

LineFault FaultOf(const UsageLine& line) {
  if (ActionGroup(line.action) == 0) return LineFault::Action;
  if (!IsServerAction(line.action) && ReadsAsItemList(line.bundle)) return LineFault::Bundle;
  return LineFault::None;
}

bool NeedsRest(const UsageLine& line, std::int64_t from, std::int64_t end) {
  return !line.user.empty() && line.timed && line.time >= from && line.time < end;
}

void ReadRest(StringView rest, UsageLine& line, std::vector<UsageEntry>& items,
              std::size_t& systems, std::size_t& modules) {
  // Every TAB ends a field, so an empty field keeps its place and its default.
  std::size_t tabs[kRestFields];
  const int found = FindTabs(rest, tabs, kRestFields);
  StringView fields[kRestFields];
  for (int i = 0; i <= found && i < kRestFields; ++i) {
    const std::size_t first = i == 0 ? 0 : tabs[i - 1] + 1;
    const std::size_t stop = i < found ? tabs[i] : rest.size();
    if (stop > first) fields[i] = StringView(rest.data() + first, stop - first);
  }
  ReadStatus(fields[0], line);
  line.pool = !fields[1].empty() && Number(fields[1]) == 1;
  line.bundle = TrimBlanks(fields[2]);
  const std::size_t before = items.size();
  line.entriesRefused = AppendEntries(TrimBlanks(fields[3]), items);
  systems = items.size() - before;
  line.entriesRefused += AppendEntries(TrimBlanks(fields[4]), items);
  modules = items.size() - before - systems;
  if (WithBorrowTime(line.action) && !fields[5].empty()) {
    thread_local CReportRecord scratch;
    scratch.dateGroup.assign(fields[5]);
    ReadBorrowTime(scratch, line);
  }
  line.fault = found < kRestFields - 1 ? LineFault::Fields : FaultOf(line);
}

UsageLine LineOf(const CReportRecord& record, std::int32_t source, std::vector<UsageEntry>& items) {
  UsageLine line;
  line.source = source;
  line.action = record.action;
  line.userId = record.userId;
  line.time = record.timestamp.IsValid() ? record.timestamp.ToUnixSeconds() : 0;
  line.timed = record.timestamp.IsValid() && !OnNoDateDay(line.time);
  line.user = record.user;
  line.domain = record.domain;
  line.computer = record.computer;
  line.pool = record.flag10;
  line.bundle = record.bundle;
  ReadStatus(record.status, line);
  thread_local std::vector<CSMReport> whole;
  items.clear();
  std::size_t systems = 0;
  for (int list = 0; list < 2; ++list) {
    whole.clear();
    if (list == 0) {
      record.GetItemList0(whole);
    } else {
      record.GetItemList1(whole);
    }
    const std::size_t kept = std::min(whole.size(), kMostEntries);
    line.entriesRefused += static_cast<std::uint32_t>(whole.size() - kept);
    for (std::size_t i = 0; i < kept; ++i)
      items.push_back({whole[i].number, whole[i].issued, whole[i].borrowIssued});
    if (list == 0) systems = items.size();
  }
  line.systems = std::span<const UsageEntry>(items.data(), systems);
  line.modules = std::span<const UsageEntry>(items.data() + systems, items.size() - systems);
  if (WithBorrowTime(line.action)) ReadBorrowTime(record, line);
  line.fault = FaultOf(line);
  MakeKeys(line);
  return line;
}

}  // namespace zor::usage
