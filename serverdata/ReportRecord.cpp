#include "serverdata/ReportRecord.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "foundation/CrtNumber.h"
#include "foundation/HexText.h"
#include "serverdata/FieldTabs.h"
#include "serverdata/LogFieldText.h"

namespace zor {
namespace {

template <typename Ch>
using View = std::basic_string_view<Ch>;

// The tokens of a text at one separator character; runs of separators count as one, and leading
// and trailing separators give no token.
template <typename Ch>
class Tokens {
 public:
  Tokens(View<Ch> text, Ch separator) : text_(text), separator_(separator) {}

  bool Next(View<Ch>& token) {
    while (pos_ < text_.size() && text_[pos_] == separator_) ++pos_;
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find(separator_, pos_);
    if (end == View<Ch>::npos) end = text_.size();
    token = text_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }

 private:
  View<Ch> text_;
  Ch separator_;
  std::size_t pos_ = 0;
};

// StrToLong of base 10; a field of up to nine plain digits (nearly every one) is read here
// without the full scan.
template <typename Ch>
std::int32_t Number(View<Ch> text) {
  const std::size_t n = text.size();
  if (n == 0 || n > 9) return StrToLong(text);
  std::int32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto d = static_cast<std::uint32_t>(text[i]) - static_cast<std::uint32_t>('0');
    if (d > 9) return StrToLong(text);
    value = value * 10 + static_cast<std::int32_t>(d);
  }
  return value;
}

// White space as the wide character classification has it.
bool IsSpace(char16_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void TrimSpaces(String& text) {
  std::size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  text.resize(n);
}

// Unencoded 8-bit text: plain ASCII widens in place (the common case, no conversion buffer),
// anything else goes through the installation's code page.
void AssignAnsi(String& out, std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = FromEightBit(text);
      return;
    }
  }
  out.assign(text.begin(), text.end());
}

// Components that no date can have are refused before the conversion, which then only has to
// check the calendar (31 February, ...).
DateTimeValue MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return DateTimeValue();
  }
  return DateTimeValue::FromParts(year, month, day, hour, minute, second);
}

template <typename Ch, std::size_t N>
void ReadNumbers(View<Ch> text, Ch separator, std::int32_t (&out)[N]) {
  Tokens<Ch> tokens(text, separator);
  View<Ch> token;
  for (std::size_t i = 0; i < N && tokens.Next(token); ++i) out[i] = Number(token);
}

// A log holds the lines of one day after another: the last date text read and its day.
template <typename Ch>
struct LastDate {
  Ch text[16];
  std::size_t length = 0;  // 0: none yet
  DateTimeValue midnight;
};

// "day.month.year", possibly followed by a blank and the time; the day at 00:00:00.
template <typename Ch>
void ReadDate(CReportRecord& record, View<Ch> text) {
  std::size_t blank = text.find(Ch(' '));
  if (blank != View<Ch>::npos) text = text.substr(0, blank);
  thread_local LastDate<Ch> last;
  if (text.size() == last.length && std::equal(text.begin(), text.end(), last.text)) {
    record.timestamp = last.midnight;
    return;
  }
  std::int32_t n[3] = {0, 0, 0};
  if (!ReadThreeNumbers(text, Ch('.'), n)) ReadNumbers(text, Ch('.'), n);
  record.timestamp = MakeDateTime(n[2], n[1], n[0], 0, 0, 0);
  if (text.size() <= std::size(last.text)) {
    std::copy(text.begin(), text.end(), last.text);
    last.length = text.size();
    last.midnight = record.timestamp;
  }
}

// "hours:minutes:seconds", possibly behind a date and a blank; on the day already read, or on
// 1 January 1900 when there is none.
template <typename Ch>
void ReadTime(CReportRecord& record, View<Ch> text) {
  std::size_t blank = text.find(Ch(' '));
  if (blank != View<Ch>::npos) text = text.substr(blank + 1);
  std::int32_t n[3] = {0, 0, 0};
  if (!ReadThreeNumbers(text, Ch(':'), n)) ReadNumbers(text, Ch(':'), n);
  if (record.timestamp.IsValid()) {
    // The date field gave the day at midnight.
    record.timestamp = record.timestamp.OnSameDayAt(n[0], n[1], n[2]);
    return;
  }
  record.timestamp = MakeDateTime(1900, 1, 1, n[0], n[1], n[2]);
}

// "flag[,number]".
template <typename Ch>
void ReadPoolField(CReportRecord& record, View<Ch> text) {
  record.flag10 = Number(text) == 1;
  std::size_t comma = text.find(Ch(','));
  if (comma != View<Ch>::npos) record.number10 = Number(text.substr(comma + 1));
}

template <typename Ch>
void ReadEventId(CReportRecord& record, View<Ch> text) {
  std::size_t hash = text.find(Ch('#'));
  record.eventId = hash == View<Ch>::npos ? 0 : Number(text.substr(hash + 1));
}

// One non-empty field of the 8-bit form; the user, domain, computer and bundle are hex-coded.
void ReadAnsiField(CReportRecord& r, int index, std::string_view f) {
  switch (index) {
    case 0:
      ReadEventId(r, f);
      break;
    case 1:
      ReadDate(r, f);
      break;
    case 2:
      ReadTime(r, f);
      break;
    case 3:
      DecodeHexUtf16(f, r.user);
      break;
    case 4:
      DecodeHexUtf16(f, r.domain);
      break;
    case 5:
      DecodeHexUtf16(f, r.computer);
      break;
    case 6:
      r.userId = Number(f);
      break;
    case 7:
      AssignAnsi(r.userHostId, TrimBlanks(f));
      break;
    case 8:
      r.action = Number(f);
      break;
    case 9:
      AssignAnsi(r.status, TrimBlanks(f));
      break;
    case 10:
      ReadPoolField(r, f);
      break;
    case 11:
      DecodeHexUtf16(f, r.bundle);
      TrimSpaces(r.bundle);
      break;
    case 12:
      AssignAnsi(r.itemList0, TrimBlanks(f));
      break;
    case 13:
      AssignAnsi(r.itemList1, TrimBlanks(f));
      break;
    case 14:
      AssignAnsi(r.dateGroup, f);
      break;
    default:
      break;
  }
}

// One non-empty field of the UTF-16 form, its index known when the code is made.
template <int kIndex>
void ReadWideFieldAt(CReportRecord& r, StringView f) {
  if constexpr (kIndex == 0) {
    ReadEventId(r, f);
  } else if constexpr (kIndex == 1) {
    ReadDate(r, f);
  } else if constexpr (kIndex == 2) {
    ReadTime(r, f);
  } else if constexpr (kIndex == 3) {
    r.user.assign(f);
  } else if constexpr (kIndex == 4) {
    r.domain.assign(TrimBlanks(f));
  } else if constexpr (kIndex == 5) {
    r.computer.assign(f);
  } else if constexpr (kIndex == 6) {
    r.userId = Number(f);
  } else if constexpr (kIndex == 7) {
    r.userHostId.assign(TrimBlanks(f));
  } else if constexpr (kIndex == 8) {
    r.action = Number(f);
  } else if constexpr (kIndex == 9) {
    r.status.assign(f);
  } else if constexpr (kIndex == 10) {
    ReadPoolField(r, f);
  } else if constexpr (kIndex == 11) {
    r.bundle.assign(TrimBlanks(f));
  } else if constexpr (kIndex == 12) {
    r.itemList0.assign(TrimBlanks(f));
  } else if constexpr (kIndex == 13) {
    r.itemList1.assign(TrimBlanks(f));
  } else if constexpr (kIndex == 14) {
    r.dateGroup.assign(f);
  }
}

template <std::size_t... kIndex>
void ReadWideFieldOf(CReportRecord& r, int index, StringView f, std::index_sequence<kIndex...>) {
  ((index == static_cast<int>(kIndex) ? ReadWideFieldAt<static_cast<int>(kIndex)>(r, f) : void()),
   ...);
}

void ReadWideField(CReportRecord& r, int index, StringView f) {
  ReadWideFieldOf(r, index, f, std::make_index_sequence<CReportRecord::kFieldCount>());
}

// The leading fields 0 to kCount - 1 of a UTF-16 line as ReadFields reads them, without its
// field-by-field dispatch, given the line's first TABs (`found` of them, at most kCount); the
// position behind the last TAB read, or npos.
template <typename Tab, std::size_t... kIndex>
std::size_t ReadLeadingWideFields(CReportRecord& record, StringView line, const Tab* tabs,
                                  int found, CReportRecord::LeadingTexts* texts,
                                  std::index_sequence<kIndex...>) {
  constexpr int kCount = sizeof...(kIndex);
  auto read = [&](auto index) {
    constexpr int i = decltype(index)::value;
    if (i > found) return;  // the line ended before this field
    const std::size_t first = i == 0 ? 0 : static_cast<std::size_t>(tabs[i - 1]) + 1;
    const std::size_t end = i < found ? static_cast<std::size_t>(tabs[i]) : line.size();
    if (end <= first) return;
    // In bounds by the TABs' places: no checked substr (a call on every field).
    const StringView field(line.data() + first, end - first);
    if (texts != nullptr && i != 8) {
      if constexpr (i == 0) texts->eventId = field;
      if constexpr (i == 1) texts->date = field;
      if constexpr (i == 2) texts->time = field;
      if constexpr (i == 3) texts->user = field;
      if constexpr (i == 4) texts->domain = TrimBlanks(field);
      if constexpr (i == 5) texts->computer = field;
      if constexpr (i == 6) texts->userId = field;
      if constexpr (i == 7) texts->userHostId = TrimBlanks(field);
      return;
    }
    ReadWideFieldAt<i>(record, field);
  };
  (read(std::integral_constant<int, static_cast<int>(kIndex)>()), ...);
  return found == kCount ? static_cast<std::size_t>(tabs[kCount - 1]) + 1 : StringView::npos;
}

template <std::size_t... kIndex>
std::size_t ReadLeadingWideFields(CReportRecord& record, StringView line,
                                  CReportRecord::LeadingTexts* texts,
                                  std::index_sequence<kIndex...> fields) {
  constexpr int kCount = sizeof...(kIndex);
  std::size_t tabs[kCount];
  const int found = FindTabs(line, tabs, kCount);
  return ReadLeadingWideFields(record, line, tabs, found, texts, fields);
}

// Every TAB ends a field, so an empty field keeps its place and its default in both forms. The
// fields from `firstIndex` up to (not including) `endIndex`; the position behind the last TAB
// read, or npos when the line ended first.
template <typename Ch, typename ReadField>
std::size_t ReadFields(CReportRecord& record, View<Ch> line, int firstIndex, int endIndex,
                       ReadField readField) {
  // Fields 15 and later are never read.
  endIndex = std::min(endIndex, CReportRecord::kFieldCount);
  if (endIndex <= firstIndex) return 0;
  std::size_t tabs[CReportRecord::kFieldCount];
  const int count = endIndex - firstIndex;
  const int found = FindTabs(line, tabs, count);
  for (int i = 0; i <= found && i < count; ++i) {
    const std::size_t first = i == 0 ? 0 : tabs[i - 1] + 1;
    const std::size_t end = i < found ? tabs[i] : line.size();
    if (end > first) readField(record, firstIndex + i, View<Ch>(line.data() + first, end - first));
  }
  return found == count ? tabs[count - 1] + 1 : View<Ch>::npos;
}
// Entries at ",", values at "/" (runs of either count as one), in one walk.
void AppendItems(StringView text, std::vector<CSMReport>& list) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    if (*p == u',') {
      ++p;
      continue;
    }
    const char16_t* entryEnd = p;
    while (entryEnd < end && *entryEnd != u',') ++entryEnd;
    CSMReport item;
    // The order in which the text gives the values.
    std::int32_t* const slots[] = {&item.number,   &item.issued, &item.inUse,   &item.borrowIssued,
                                   &item.borrowed, &item.value5, &item.changing};
    for (std::int32_t* slot : slots) {
      while (p < entryEnd && *p == u'/') ++p;
      if (p == entryEnd) break;
      const char16_t* value = p;
      while (p < entryEnd && *p != u'/') ++p;
      *slot = Number(StringView(value, static_cast<std::size_t>(p - value)));
    }
    list.push_back(item);
    p = entryEnd;
  }
}

// Server date-time text: day.month.year.hour.minute.second, missing trailing numbers 0.
DateTimeValue ReadServerDateTime(StringView text) {
  std::int32_t n[6] = {0, 0, 0, 0, 0, 0};
  ReadNumbers(text, u'.', n);
  return MakeDateTime(n[2], n[1], n[0], n[3], n[4], n[5]);
}

}  // namespace

void CReportRecord::Reset() {
  eventId = 0;
  timestamp = DateTimeValue();
  user.clear();
  domain.clear();
  computer.clear();
  userId = 0;
  userHostId.clear();
  action = 0;
  status.clear();
  flag10 = false;
  number10 = -1;
  bundle.clear();
  itemList0.clear();
  itemList1.clear();
  dateGroup.clear();
}

bool CReportRecord::ParseAnsiLine(std::string_view line) {
  Reset();
  std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  if (line.empty() || line.front() != '#') return false;
  ReadFields(*this, line, 0, kFieldCount, ReadAnsiField);
  return true;
}

bool CReportRecord::ParseAnsiLineHead(std::string_view line, std::string_view& rest) {
  Reset();
  rest = std::string_view();
  std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  if (line.empty() || line.front() != '#') return false;
  const std::size_t pos = ReadFields(*this, line, 0, kLeadingFields, ReadAnsiField);
  if (pos != std::string_view::npos) rest = line.substr(pos);
  return true;
}

void CReportRecord::ParseAnsiLineRest(std::string_view rest) {
  if (!rest.empty()) ReadFields(*this, rest, kLeadingFields, kFieldCount, ReadAnsiField);
}

bool CReportRecord::ParseAnsiLine(char* line) {
  if (line == nullptr) {
    Reset();
    return false;
  }
  const std::size_t length = std::strlen(line);
  if (!ParseAnsiLine(std::string_view(line, length))) return false;
  std::replace(line, line + length, '\t', '\0');
  return true;
}

bool CReportRecord::ParseLine(StringView line, int maxFields) {
  Reset();
  if (line.empty() || line.front() != u'#') return false;
  ReadFields(*this, line, 0, std::min(maxFields, kFieldCount), ReadWideField);
  return true;
}

bool CReportRecord::ParseLineHead(StringView line, int headFields, StringView& rest) {
  Reset();
  rest = StringView();
  if (line.empty() || line.front() != u'#') return false;
  const std::size_t pos =
      headFields == kLeadingFields
          ? ReadLeadingWideFields(*this, line, nullptr, std::make_index_sequence<kLeadingFields>())
          : ReadFields(*this, line, 0, headFields, ReadWideField);
  if (pos != StringView::npos) rest = line.substr(pos);
  return true;
}

bool CReportRecord::ParseLineHead(StringView line, StringView& rest, LeadingTexts& texts) {
  action = 0;
  rest = StringView();
  texts = LeadingTexts();
  if (line.empty() || line.front() != u'#') return false;
  const std::size_t pos =
      ReadLeadingWideFields(*this, line, &texts, std::make_index_sequence<kLeadingFields>());
  if (pos != StringView::npos) rest = line.substr(pos);
  return true;
}

bool CReportRecord::ParseLineHead(StringView line, std::span<const std::uint32_t> tabs,
                                  StringView& rest, LeadingTexts& texts) {
  action = 0;
  rest = StringView();
  texts = LeadingTexts();
  if (line.empty() || line.front() != u'#') return false;
  const int found = static_cast<int>(std::min<std::size_t>(tabs.size(), kLeadingFields));
  const std::size_t pos = ReadLeadingWideFields(*this, line, tabs.data(), found, &texts,
                                                std::make_index_sequence<kLeadingFields>());
  if (pos != StringView::npos) rest = line.substr(pos);
  return true;
}

void CReportRecord::ReadLeadingNumbers(const LeadingTexts& texts) {
  eventId = 0;
  userId = 0;
  timestamp = DateTimeValue();
  if (!texts.eventId.empty()) ReadEventId(*this, texts.eventId);
  if (!texts.date.empty()) ReadDate(*this, texts.date);
  if (!texts.time.empty()) ReadTime(*this, texts.time);
  if (!texts.userId.empty()) userId = Number(texts.userId);
}

void CReportRecord::ParseLineRest(StringView rest, int firstField, int maxFields) {
  // The date and time are read together; the rest starts behind them.
  firstField = std::max(firstField, 3);
  CReportRecord defaults;
  for (int index = firstField; index < kFieldCount; ++index) {
    switch (index) {
      case 3:
        user.clear();
        break;
      case 4:
        domain.clear();
        break;
      case 5:
        computer.clear();
        break;
      case 6:
        userId = defaults.userId;
        break;
      case 7:
        userHostId.clear();
        break;
      case 8:
        action = defaults.action;
        break;
      case 9:
        status.clear();
        break;
      case 10:
        flag10 = defaults.flag10;
        number10 = defaults.number10;
        break;
      case 11:
        bundle.clear();
        break;
      case 12:
        itemList0.clear();
        break;
      case 13:
        itemList1.clear();
        break;
      default:
        dateGroup.clear();
        break;
    }
  }
  ReadFields(*this, rest, firstField, std::min(maxFields, kFieldCount), ReadWideField);
}

std::int32_t CReportRecord::GetStatusCode() const {
  StringView text(status);
  return StrToLong(text.substr(0, text.find(u'!')));
}

std::int32_t CReportRecord::GetReference(StringView marker) const {
  StringView text(status);
  std::size_t pos = text.find(marker);
  if (pos == StringView::npos || pos + marker.size() >= text.size()) return -1;
  return StrToLong(text.substr(pos + marker.size()));
}

std::int32_t CReportRecord::GetReference0() const {
  return GetReference(u"!0/");
}

std::int32_t CReportRecord::GetReference1() const {
  return GetReference(u"!1/");
}

String CReportRecord::GetActor(std::int32_t& messageCode) const {
  messageCode = 0;
  StringView text(status);
  std::size_t semicolon = text.find(u';');
  if (semicolon == StringView::npos) return String();
  // actor;(unused);message code. Runs of ";" count as one, so an empty middle part moves the
  // message code to the second place, where it is not read.
  Tokens<char16_t> parts(text.substr(semicolon + 1), u';');
  StringView part;
  String actor;
  if (parts.Next(part)) actor.assign(part);
  if (parts.Next(part) && parts.Next(part)) messageCode = StrToLong(part);
  return actor;
}

void CReportRecord::GetItemList0(std::vector<CSMReport>& list) const {
  AppendItems(itemList0, list);
}

void CReportRecord::GetItemList1(std::vector<CSMReport>& list) const {
  AppendItems(itemList1, list);
}

void CReportRecord::GetDateGroup(std::int32_t& n, DateTimeValue& d1, DateTimeValue& d2,
                                 DateTimeValue& d3) const {
  n = 0;
  d1 = DateTimeValue();
  d2 = DateTimeValue();
  StringView text(dateGroup);
  if (text.empty() || text == u"0") return;
  Tokens<char16_t> tokens(text, u'/');
  StringView token;
  for (int i = 0; i < 4 && tokens.Next(token); ++i) {
    if (token == u"0") continue;  // "0": the value is not there
    switch (i) {
      case 0:
        n = Number(token);
        break;
      case 1:
        d1 = ReadServerDateTime(token);
        break;
      case 2:
        d2 = ReadServerDateTime(token);
        break;
      default:
        d3 = ReadServerDateTime(token);
        break;
    }
  }
}

}  // namespace zor
