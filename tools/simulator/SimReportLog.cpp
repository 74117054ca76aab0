#include "tools/simulator/SimReportLog.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/CodePage.h"
#include "foundation/HexText.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"

namespace zor::tools {
namespace {

constexpr std::int64_t kDay = 86400;

std::tm Utc(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return tm;
}

std::uint32_t DayNumber(std::int64_t time) {
  const std::tm tm = Utc(time);
  return static_cast<std::uint32_t>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 +
                                    tm.tm_mday);
}

std::string Utf16Bytes(const std::string& utf8) {
  const String text = FromUtf8(utf8);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The place of the first `unit` in the `n` units at `p`, or n; eight at a time where the
// processor allows.
std::size_t FindUnit(const char16_t* p, std::size_t n, char16_t unit) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == unit) return i;
  }
  return n;
}

std::size_t FindUnit(StringView text, char16_t unit, std::size_t from = 0) {
  const std::size_t at = FindUnit(text.data() + from, text.size() - from, unit) + from;
  return at == text.size() ? StringView::npos : at;
}

bool IsAscii(StringView text) {
  const char16_t* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  unsigned all = 0;
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  }
  // A unit of 0x80 or more has a bit set at or above bit 7 of its lane.
  all = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(-0x80)), _mm_setzero_si128())));
  all = all == 0xFFFF ? 0 : 0x80;
#endif
  for (; i < n; ++i) all |= p[i];
  return all < 0x80;
}

// ASCII units as bytes, sixteen at a time where the processor allows; the end of what was
// written.
char* Narrow(const char16_t* p, std::size_t n, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<char>(p[i]);
  return out + n;
}

// A day log of a busy server is some megabytes; anything far larger is not one.
constexpr std::size_t kMaxDayBytes = std::size_t{1} << 30;

// A UTF-16LE day file read straight into `text`, behind what it holds: true when done; false,
// with `text` as it was, for a file without the mark FF FE, one that grew while it was read, or
// one that cannot be read.
bool ReadUtf16DayText(const std::string& path, String& text) {
  if constexpr (std::endian::native != std::endian::little) return false;
  platform::FileSystem& files = platform::SystemFileSystem();
  int fd = -1;
  if (files.Open(path, platform::kOpenRead | platform::kOpenRegularOnly, 0, fd) != 0) return false;
  platform::FileHandle file(fd);
  platform::FileStatus status;
  if (files.StatusOf(fd, status) != 0 || status.size < 2 || status.size > kMaxDayBytes) {
    return false;
  }
  unsigned char mark[2];
  std::size_t got = 0;
  if (files.Read(fd, mark, 2, got) != 0 || got != 2 || mark[0] != 0xFF || mark[1] != 0xFE) {
    return false;
  }
  // One unit more than the size says, to see whether the file grew.
  const std::size_t start = text.size();
  text.resize(start + (static_cast<std::size_t>(status.size) - 2) / 2 + 1);
  char* bytes = reinterpret_cast<char*>(text.data() + start);
  const std::size_t room = (text.size() - start) * sizeof(char16_t);
  std::size_t have = 0;
  bool failed = false;
  while (have < room) {
    failed = files.Read(fd, bytes + have, room - have, got) != 0;
    if (failed || got == 0) break;
    have += got;
  }
  if (failed || have == room || file.Close() != 0) {
    text.resize(start);
    return false;
  }
  text.resize(start + have / sizeof(char16_t));
  return true;
}

// A day file's text: UTF-16LE after the mark FF FE, else 8-bit text of the code page. Appended
// to `text`; false when the file cannot be read.
bool ReadDayText(const std::string& path, String& text) {
  if (ReadUtf16DayText(path, text)) return true;
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes, kMaxDayBytes) != 0) return false;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const std::size_t start = text.size();
    const std::size_t units = (bytes.size() - 2) / 2;
    text.resize(start + units);
    char16_t* out = text.data() + start;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, bytes.data() + 2, units * sizeof(char16_t));
    } else {
      for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        *out++ = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
      }
    }
  } else {
    text += FromEightBit(bytes);
  }
  return true;
}

// A day file as UTF-8 lines.
std::vector<std::string> ReadLines(const std::string& path) {
  String wide;
  if (!ReadDayText(path, wide)) return {};
  const std::string text = ToUtf8(wide);
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// A number as sscanf's %d reads it: blanks, a sign, digits; false without a digit.
template <typename Char>
bool ScanInt(std::basic_string_view<Char>& text, int* value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t digits = i;
  long long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (n < 1000000000LL) n = n * 10 + (text[i] - '0');
    ++i;
  }
  if (i == digits) return false;
  *value = static_cast<int>(negative ? -n : n);
  text.remove_prefix(i);
  return true;
}

// "%d<sep>%d<sep>%d" as sscanf reads it: how many numbers were read.
template <typename Char>
int ScanTriple(std::basic_string_view<Char> text, Char separator, int* a, int* b, int* c) {
  int* values[] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (text.empty() || text.front() != separator) return k;
      text.remove_prefix(1);
    }
    if (!ScanInt(text, values[k])) return k;
  }
  return 3;
}

// The UTC time of fields 1 and 2, "dd.mm.yyyy" and "hh:mm:ss"; false when they do not read.
template <typename Char>
bool FieldsTime(std::basic_string_view<Char> date, std::basic_string_view<Char> clock,
                std::int64_t* time) {
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  if (ScanTriple(date, Char('.'), &d, &mo, &y) != 3) return false;
  if (ScanTriple(clock, Char(':'), &h, &mi, &s) < 2) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  *time = ::timegm(&tm);
  return true;
}

// Fields 1 and 2, "dd.mm.yyyy" and "hh:mm:ss"; false for a line that is not ours.
bool LineTime(const std::vector<std::string>& fields, std::int64_t* time) {
  if (fields.size() < 3) return false;
  return FieldsTime(std::string_view(fields[1]), std::string_view(fields[2]), time);
}

bool WriteFile(const std::string& path, const std::string& bytes, bool append, std::string* error) {
  platform::FileSystem& files = platform::SystemFileSystem();
  const unsigned how = platform::kOpenWrite | platform::kOpenCreate |
                       (append ? platform::kOpenAppend : platform::kOpenTruncate);
  int fd = -1;
  int rc = files.Open(path, how, 0666, fd);
  if (rc == 0) {
    platform::FileHandle file(fd);
    rc = files.Write(fd, bytes.data(), bytes.size());
    if (const int closed = file.Close(); rc == 0) rc = closed;
  }
  if (rc != 0 && error != nullptr) {
    *error = "cannot write " + path + ": " + platform::FileErrorText(rc);
  }
  return rc == 0;
}

// Appends the code page's form of `text`. Every code page in use keeps ASCII as it is, so only
// the rest of a text that leaves ASCII goes through the code page.
void AppendEightBit(StringView text, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + text.size());
  char* bytes = out.data() + at;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) {
      out.resize(at + i);
      std::string rest;
      EightBitCodePage().Encode(text.substr(i), rest);
      out += rest;
      return;
    }
    bytes[i] = static_cast<char>(text[i]);
  }
}

// Appends EncodeHexUtf16(text).
void AppendHex(StringView text, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t at = out.size();
  out.resize(at + text.size() * 4);
  char* hex = out.data() + at;
  for (const char16_t c : text) {
    *hex++ = kDigits[(c >> 4) & 15];
    *hex++ = kDigits[c & 15];
    *hex++ = kDigits[c >> 12];
    *hex++ = kDigits[(c >> 8) & 15];
  }
}

}  // namespace

std::string SimDateText(std::int64_t time) {
  const std::tm tm = Utc(time);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return text;
}

std::string SimClockText(std::int64_t time) {
  const std::tm tm = Utc(time);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string SimServerDateTime(std::int64_t time) {
  const std::tm tm = Utc(time);
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d.%d.%d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

CSimReportLog::CSimReportLog(std::string folder, bool standby)
    : folder_(std::move(folder)), standby_(standby) {}

std::string CSimReportLog::FileName(std::int64_t time) const {
  return (standby_ ? "StandbyZor" : "Zor") + std::to_string(DayNumber(time)) + "u.rlog";
}

std::vector<std::string> CSimReportLog::DayFiles(std::int64_t time) const {
  std::vector<std::string> files;
  if (!standby_) files.push_back(folder_ + "/Zor" + std::to_string(DayNumber(time)) + ".rlog");
  files.push_back(folder_ + "/" + FileName(time));
  return files;
}

std::string SimEightBit(std::string_view utf8) {
  return ToEightBit(FromUtf8(utf8));
}

std::string SimUtf8(std::string_view eightBit) {
  return ToUtf8(FromEightBit(eightBit));
}

std::string CSimReportLog::PlainText(const SimLogLine& line) {
  std::string text;
  for (std::size_t i = 0; i < line.fields.size(); ++i) {
    if (i > 0) text += '\t';
    text += line.fields[i];
  }
  return text;
}

std::string CSimReportLog::HexText(const SimLogLine& line) {
  std::string text;
  for (std::size_t i = 0; i < line.fields.size(); ++i) {
    if (i > 0) text += '\t';
    if (i == 3 || i == 4 || i == 5 || i == 11) {
      text += EncodeHexUtf16(FromUtf8(line.fields[i]));
    } else {
      text += line.fields[i];
    }
  }
  return text;
}

void CSimReportLog::StreamText(StringView line, bool hex, std::string& out) {
  out.clear();
  // A line of ASCII, as nearly all are, is written in one walk; any other goes field by field
  // through the code page.
  if (IsAscii(line)) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.resize(line.size() * (hex ? 4 : 1));
    char* p = out.data();
    // Field by field: the hex-coded ones unit by unit, the others narrowed as a whole.
    std::size_t start = 0;
    for (int field = 0;; ++field) {
      const std::size_t end = FindUnit(line.data() + start, line.size() - start, u'\t') + start;
      if (hex && (field == 3 || field == 4 || field == 5 || field == 11)) {
        for (std::size_t i = start; i < end; ++i) {
          const char16_t c = line[i];
          *p++ = kDigits[(c >> 4) & 15];
          *p++ = kDigits[c & 15];
          *p++ = '0';
          *p++ = '0';
        }
      } else {
        p = Narrow(line.data() + start, end - start, p);
      }
      if (end == line.size()) break;
      *p++ = '\t';
      start = end + 1;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return;
  }
  out.reserve(line.size() * 2);
  if (!hex) {
    AppendEightBit(line, out);
    return;
  }
  std::size_t start = 0;
  for (int field = 0;; ++field) {
    const std::size_t tab = line.find(u'\t', start);
    const StringView value =
        line.substr(start, tab == StringView::npos ? StringView::npos : tab - start);
    if (field == 3 || field == 4 || field == 5 || field == 11) {
      AppendHex(value, out);
    } else {
      AppendEightBit(value, out);
    }
    if (tab == StringView::npos) break;
    out += '\t';
    start = tab + 1;
  }
}

bool CSimReportLog::WriteDays(const std::vector<SimLogLine>& lines, std::string* error) {
  std::map<std::string, std::string> files;
  for (const auto& line : lines) {
    std::string& bytes = files[folder_ + "/" + FileName(line.time)];
    if (bytes.empty()) bytes = "\xFF\xFE";
    bytes += Utf16Bytes(PlainText(line) + "\r\n");
  }
  for (const auto& [path, bytes] : files) {
    if (!WriteFile(path, bytes, false, error)) return false;
  }
  return true;
}

bool CSimReportLog::Append(const SimLogLine& line, std::string* error) {
  const std::string path = folder_ + "/" + FileName(line.time);
  platform::FileStatus st;
  const bool exists = platform::SystemFileSystem().Status(path, true, st) == 0 && st.size > 0;
  return WriteFile(path, (exists ? "" : "\xFF\xFE") + Utf16Bytes(PlainText(line) + "\r\n"), true,
                   error);
}

std::vector<SimLogLine> CSimReportLog::ReadRange(std::int64_t from, std::int64_t to) const {
  std::vector<SimLogLine> result;
  if (to < from) return result;
  // Whole days, so the last day is read even when `to` lies early on it.
  for (std::int64_t day = from - ((from % kDay) + kDay) % kDay; day <= to; day += kDay) {
    for (const auto& path : DayFiles(day)) {
      for (const auto& text : ReadLines(path)) {
        SimLogLine line;
        line.fields = SplitTabs(text);
        if (line.fields.empty() || line.fields[0].empty() || line.fields[0][0] != '#') continue;
        if (!LineTime(line.fields, &line.time)) continue;
        if (line.time >= from && line.time <= to) result.push_back(std::move(line));
      }
    }
  }
  return result;
}

}  // namespace zor::tools

namespace zor::tools {

CSimReportRange::CSimReportRange(const CSimReportLog& log, std::int64_t from, std::int64_t to)
    : log_(log), from_(from), to_(to), day_(from - ((from % kDay) + kDay) % kDay) {}

bool CSimReportRange::Peek(StringView& line) {
  while (next_ >= lines_.size()) {
    if (!LoadNextDay()) return false;
  }
  line = StringView(text_).substr(lines_[next_].first, lines_[next_].second);
  return true;
}

bool CSimReportRange::LoadNextDay() {
  if (to_ < from_ || day_ > to_) return false;
  text_.clear();
  lines_.clear();
  next_ = 0;
  for (const auto& path : log_.DayFiles(day_)) {
    const std::size_t begin = text_.size();
    if (!ReadDayText(path, text_)) continue;
    // Lines end at LF, a CR before it is dropped; the file's end ends a line too.
    const StringView all(text_);
    // The lines of a day share their date: its midnight is worked out once.
    StringView lastDate;
    bool lastDateValid = false;
    std::int64_t midnight = 0;
    for (std::size_t start = begin; start < all.size();) {
      const std::size_t end = FindUnit(all.data() + start, all.size() - start, u'\n') + start;
      std::size_t length = end - start;
      if (length > 0 && all[start + length - 1] == u'\r') --length;
      const StringView text = all.substr(start, length);
      start = end + 1;
      if (text.empty() || text.front() != u'#') continue;
      // Fields 1 and 2: the date and the clock.
      const std::size_t tab1 = FindUnit(text, u'\t');
      if (tab1 == StringView::npos) continue;
      const std::size_t tab2 = FindUnit(text, u'\t', tab1 + 1);
      if (tab2 == StringView::npos) continue;
      const std::size_t tab3 = FindUnit(text, u'\t', tab2 + 1);
      const StringView date = text.substr(tab1 + 1, tab2 - tab1 - 1);
      if (lastDate.data() == nullptr || date != lastDate) {
        lastDate = date;
        lastDateValid = FieldsTime(date, StringView(u"0:0:0"), &midnight);
      }
      int h = 0, mi = 0, sec = 0;
      const StringView clock =
          text.substr(tab2 + 1, tab3 == StringView::npos ? StringView::npos : tab3 - tab2 - 1);
      if (!lastDateValid || ScanTriple(clock, u':', &h, &mi, &sec) < 2) continue;
      // As timegm has it: a clock past its ranges runs on into the next day.
      const std::int64_t time = midnight + std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + sec;
      if (time >= from_ && time <= to_) lines_.emplace_back(text.data() - all.data(), length);
    }
  }
  day_ += kDay;
  return true;
}

}  // namespace zor::tools
