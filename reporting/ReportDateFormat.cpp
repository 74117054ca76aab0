/*
 * Formats date-time values for report cells through wcsftime and checks a definition's formats
 * against the code list. MakeTm turns a value into a struct tm: it fills the week day and year day
 * with a timegm and gmtime_r round trip and, when the format names a zone, asks mktime for the
 * local offset. FormatDateWith then writes the text, retrying once with a larger buffer.
 * LocaleDateFormats reads the locale's wide nl_langinfo formats on each call, so callers that
 * format many values pass the formats in.
 */
#include "reporting/ReportDateFormat.h"

#include <langinfo.h>

#include <ctime>
#include <cwchar>
#include <utility>
#include <vector>

namespace zor {
namespace {

bool IsDateCode(char16_t c) {
  for (const char16_t* p = kDateCodeList; *p != 0; ++p) {
    // The list alternates "%" with code letters, so "%" itself never counts as a code.
    if (*p != u'%' && *p == c) return true;
  }
  return false;
}

bool NeedsZone(const std::wstring& format) {
  // A plain character test: any "z", "Z", "c" or "+" in the format, whether in a code or not,
  // makes MakeTm look up the local zone.
  return format.find_first_of(L"zZc+") != std::wstring::npos;
}

// The broken-down time of the value's parts, with the week day and year day filled in.
bool MakeTm(const DateTimeValue& value, bool utc, bool zone, std::tm& tm) {
  DateTimeParts p;
  if (!value.ToParts(p)) return false;
  tm = std::tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  std::tm copy = tm;
  // timegm normalizes its argument, so it gets a copy; only the week day and year day of the round
  // trip are kept, and the calendar fields stay as given.
  const std::time_t seconds = ::timegm(&copy);
  std::tm fields{};
  if (::gmtime_r(&seconds, &fields) == nullptr) return false;
  tm.tm_wday = fields.tm_wday;
  tm.tm_yday = fields.tm_yday;
  if (utc) {
    tm.tm_isdst = 0;
    tm.tm_gmtoff = 0;
    // tm_gmtoff and tm_zone are platform extensions of struct tm; tm_zone points to a string
    // literal here.
    tm.tm_zone = "UTC";
  } else if (zone) {
    std::tm local = tm;
    // -1 lets mktime decide whether daylight saving applies at that local time; if mktime fails,
    // the zone fields keep the zeros of tm{}.
    local.tm_isdst = -1;
    if (std::mktime(&local) != static_cast<std::time_t>(-1)) {
      tm.tm_isdst = local.tm_isdst;
      tm.tm_gmtoff = local.tm_gmtoff;
      tm.tm_zone = local.tm_zone;
    }
  }
  return true;
}

String FromWideBuffer(const wchar_t* text, std::size_t length) {
  return FromWide(std::wstring_view(text, length));
}

}  // namespace

bool CheckDateFormat(StringView format) {
  std::size_t pos = 0;
  // Runs of "%" are skipped and the piece after them must start with a code letter: "%d.%m.%Y"
  // passes, "%q" fails. Text before the first "%" is tested too, so "x%d" fails.
  while (pos < format.size()) {
    while (pos < format.size() && format[pos] == u'%') ++pos;
    if (pos >= format.size()) break;
    if (!IsDateCode(format[pos])) return false;
    const std::size_t next = format.find(u'%', pos);
    if (next == StringView::npos) break;
    pos = next;
  }
  return true;
}

String FormatDateWith(const DateTimeValue& value, const std::wstring& format, bool utc) {
  std::tm tm{};
  if (format.empty() || !MakeTm(value, utc, NeedsZone(format), tm)) return String();
  wchar_t small[256];
  // wcsftime returns 0 both for an empty result and for one that did not fit.
  std::size_t length = std::wcsftime(small, 256, format.c_str(), &tm);
  if (length > 0) return FromWideBuffer(small, length);
  // Nothing written: either the text is empty or it did not fit; one larger try tells.
  std::vector<wchar_t> large(format.size() * 64 + 4096);
  length = std::wcsftime(large.data(), large.size(), format.c_str(), &tm);
  return FromWideBuffer(large.data(), length);
}

String FormatDateWith(const DateTimeValue& value, StringView format, bool utc) {
  return FormatDateWith(value, ToWide(format), utc);
}

DefaultDateFormats LocaleDateFormats() {
  // The locale's wide forms: its letters need no conversion from the 8-bit code page.
  std::wstring date = reinterpret_cast<const wchar_t*>(::nl_langinfo(_NL_WD_FMT));
  // The platform's date text writes the year with four digits.
  for (std::size_t at = 0; (at = date.find(L"%y", at)) != std::wstring::npos; at += 2) {
    date[at + 1] = L'Y';
  }
  // The date-time format is the date format, a space, then the locale's time format.
  std::wstring dateTime = date + L' ' + reinterpret_cast<const wchar_t*>(::nl_langinfo(_NL_WT_FMT));
  return {std::move(date), std::move(dateTime)};
}

String DefaultDateText(const DateTimeValue& value, const DefaultDateFormats& formats) {
  DateTimeParts p;
  if (!value.ToParts(p)) return String();
  const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
  // Both formats are written with utc true, so any zone code in the locale's format prints UTC.
  return FormatDateWith(value, midnight ? formats.date : formats.dateTime, true);
}

String DefaultDateText(const DateTimeValue& value) {
  return DefaultDateText(value, LocaleDateFormats());
}

}  // namespace zor
