/*
 * Formats times, durations, numbers and packed days as text, and escapes text for HTML, JSON and
 * CSV. Both time formatters split Unix seconds into date parts and print them through one shared
 * helper, which differs only in format string. The Append forms write into a caller's string so
 * large tables avoid temporaries, and the matching Format forms wrap them.
 */
#include "usage/UsageText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/DateTime.h"
#include "usage/UsageClock.h"

namespace zor::usage {
namespace {

std::string FormatParts(std::int64_t seconds, const char* format) {
  DateTimeParts p;
  // A time that cannot be split into parts prints as "-" instead of a date.
  if (!DateTimeValue::FromUnixSeconds(seconds).ToParts(p)) return "-";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, format, p.year, p.month, p.day, p.hour, p.minute, p.second);
  return buffer;
}

}  // namespace

std::string FormatTime(std::int64_t t, bool utc) {
  CUsageClock clock(utc);
  // The clock shifts t into UTC or local wall-clock seconds before splitting; FormatUtc splits t
  // unshifted.
  return FormatParts(clock.Local(t), "%04d-%02d-%02d %02d:%02d:%02d");
}

std::string FormatUtc(std::int64_t t) {
  return FormatParts(t, "%04d-%02d-%02dT%02d:%02d:%02dZ");
}

std::string FormatDuration(std::int64_t seconds) {
  // Negative durations clamp to zero and print "0:00:00".
  if (seconds < 0) seconds = 0;
  char buffer[48];
  const std::int64_t days = seconds / 86400;
  // Hours wrap at 24 because whole days print separately: 93784 seconds gives 1 day, 2 h, 3 m, 4
  // s, "1 d 02:03:04".
  const auto h = static_cast<int>(seconds / 3600 % 24), m = static_cast<int>(seconds / 60 % 60),
             s = static_cast<int>(seconds % 60);
  if (days > 0) {
    std::snprintf(buffer, sizeof buffer, "%lld d %02d:%02d:%02d", static_cast<long long>(days), h,
                  m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", h, m, s);
  }
  return buffer;
}

std::string FormatNumber(double value, int decimals) {
  std::string out;
  AppendNumber(out, value, decimals);
  return out;
}

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  // As printf's "%.*f" writes it, without its format parsing: the tables hold many thousands.
  char buffer[512];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // When the fixed form does not fit the buffer, a bare "0" is written, whatever the decimals.
  if (written.ec != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer, written.ptr);
}

void AppendInt(std::string& out, std::int64_t value) {
  char buffer[24];
  // Twenty characters cover any int64 with its sign, so 24 always suffices.
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string FormatDay(std::uint32_t n) {
  char buffer[16];
  // Splits the packed number: 20240305 gives 2024, 03, 05.
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", n / 10000, n / 100 % 100, n % 100);
  return buffer;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string EscapeJson(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
}

void AppendCsvField(std::string& out, std::string_view text) {
  // Quoting happens only for a comma, quote, CR or LF, and each inner quote is doubled: a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace zor::usage
