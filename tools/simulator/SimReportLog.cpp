#include "tools/simulator/SimReportLog.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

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

// A day file as UTF-8 lines: UTF-16LE after the mark FF FE, else 8-bit text of the code page.
std::vector<std::string> ReadLines(const std::string& path) {
  // A day log of a busy server is some megabytes; anything far larger is not one.
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes, std::size_t{1} << 30) != 0) return {};
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    String wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    text = ToUtf8(wide);
  } else {
    text = SimUtf8(bytes);
  }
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

// Fields 1 and 2, "dd.mm.yyyy" and "hh:mm:ss"; false for a line that is not ours.
bool LineTime(const std::vector<std::string>& fields, std::int64_t* time) {
  if (fields.size() < 3) return false;
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(fields[1].c_str(), "%d.%d.%d", &d, &mo, &y) != 3) return false;
  if (std::sscanf(fields[2].c_str(), "%d:%d:%d", &h, &mi, &s) < 2) return false;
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
