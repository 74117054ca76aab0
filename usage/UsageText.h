// Text forms the page, the JSON and the CSV share: times, durations, numbers that are never NaN,
// and escaping for HTML, JSON and CSV.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor::usage {

// "2024-03-05 08:07:09" of the wall-clock time at t (UTC or under the process's zone rules).
std::string FormatTime(std::int64_t t, bool utc);
// "2024-03-05T08:07:09Z": UTC, for machines.
std::string FormatUtc(std::int64_t t);
// "1 d 02:05:09", "02:05:09", "0:00:42".
std::string FormatDuration(std::int64_t seconds);
// Fixed decimals; a value that is no number writes 0.
std::string FormatNumber(double value, int decimals);
void AppendNumber(std::string& out, double value, int decimals);  // the same, appended
void AppendInt(std::string& out, std::int64_t value);
std::string FormatDay(std::uint32_t dayNumber);  // 20240305 → "2024-03-05"

std::string EscapeHtml(std::string_view text);
std::string EscapeJson(std::string_view text);  // with the quotes
std::string CsvField(std::string_view text);    // quoted when it needs to be
void AppendCsvField(std::string& out, std::string_view text);

}  // namespace zor::usage
