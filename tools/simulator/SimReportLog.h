// The simulated server's report log: one file per day as the server writes them (UTF-16LE with a
// byte-order mark, lines ending in CR LF, fields separated by TAB), and the lines of a time range
// read back for the report stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

namespace zor::tools {

// One report line: fields 0 to 14 in their plain form (UTF-8, texts not hex-coded).
struct SimLogLine {
  std::int64_t time = 0;  // UTC seconds, also in fields 1 and 2
  std::vector<std::string> fields;
};

class CSimReportLog {
 public:
  // `standby`: the log of a standby server (StandbyZor<day>u.rlog), else Zor<day>u.rlog.
  CSimReportLog(std::string folder, bool standby);

  const std::string& Folder() const { return folder_; }
  // "Zor20240305u.rlog" or "StandbyZor20240305u.rlog".
  std::string FileName(std::int64_t time) const;

  // Replaces the files of the days these lines fall on with exactly these lines (in the given
  // order). False with the reason when a file cannot be written.
  bool WriteDays(const std::vector<SimLogLine>& lines, std::string* error);
  // Adds a line at the end of its day's file (creating the file with its mark).
  bool Append(const SimLogLine& line, std::string* error);
  // The lines of the log whose time lies in [from, to], day by day in file order. The primary
  // log reads the short-named day files (Zor<day>.rlog) too, before the long-named ones.
  std::vector<SimLogLine> ReadRange(std::int64_t from, std::int64_t to) const;
  // The day files ReadRange reads for the day of `time`, in that order.
  std::vector<std::string> DayFiles(std::int64_t time) const;

  // The plain line, as the file holds it (without line end).
  static std::string PlainText(const SimLogLine& line);
  // The 8-bit stream form of the wide variant: the texts of fields 3, 4, 5 and 11 hex-coded.
  static std::string HexText(const SimLogLine& line);
  // A line as the report stream hands it out: in the code page, with the texts hex-coded when
  // `hex`. The same bytes as SimEightBit(HexText) or SimEightBit(PlainText) of its fields.
  static void StreamText(StringView line, bool hex, std::string& out);

 private:
  std::string folder_;
  bool standby_;
};

// The lines of a time range as ReadRange gives them, read a day at a time: each day file is
// converted once and its lines are views into that text, so a long range holds one day.
class CSimReportRange {
 public:
  CSimReportRange(const CSimReportLog& log, std::int64_t from, std::int64_t to);

  // The next line (valid until Advance), false at the end of the range.
  bool Peek(StringView& line);
  void Advance() { ++next_; }

 private:
  bool LoadNextDay();

  CSimReportLog log_;
  std::int64_t from_;
  std::int64_t to_;
  std::int64_t day_;                                        // the next day to read
  String text_;                                             // the current day's files
  std::vector<std::pair<std::size_t, std::size_t>> lines_;  // offset and length in text_
  std::size_t next_ = 0;
};

// The simulated server keeps its texts in UTF-8 and speaks and writes 8-bit text in the code page
// of its computer (the process's 8-bit code page, --codepage): the form of a text there, and back.
std::string SimEightBit(std::string_view utf8);
std::string SimUtf8(std::string_view eightBit);

// "%02d.%02d.%04d" and "%02d:%02d:%02d" of a UTC time.
std::string SimDateText(std::int64_t time);
std::string SimClockText(std::int64_t time);
// The server date-time text "d.m.yyyy.h.m.s" of a UTC time.
std::string SimServerDateTime(std::int64_t time);

}  // namespace zor::tools
