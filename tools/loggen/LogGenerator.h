// Realistic day logs of a busy ZOR server, for tests, benchmarks and the demo: many users taking
// and returning licenses in sessions, borrows, refused requests, server starts, stops, updates and
// synchronisations, written as the server writes its day files.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace zor::tools {

enum class LogEncoding {
  Utf16Le,   // byte-order mark FF FE, then UTF-16LE
  EightBit,  // 8-bit text of the process's 8-bit code page (foundation/CodePage.h), no mark
};

// Which of the server's day files the lines go to.
enum class LogFileKind {
  Primary,       // Zor<day>u.rlog
  PrimaryShort,  // Zor<day>.rlog
  Standby,       // StandbyZor<day>u.rlog
};

struct LogGeneratorOptions {
  std::uint32_t firstDay = 20240101;  // year * 10000 + month * 100 + day
  int days = 1;
  int users = 500;
  int eventsPerDay = 20000;  // the average; weekends are quieter, working days busier
  LogEncoding encoding = LogEncoding::Utf16Le;
  LogFileKind fileKind = LogFileKind::Primary;
  std::uint64_t seed = 1;
};

// What one day file received.
struct LogDayStats {
  std::uint32_t day = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

class CLogGenerator {
 public:
  // Limits the generator accepts; Validate names the first option outside them.
  static constexpr int kMaxUsers = 100000;
  static constexpr int kMaxEventsPerDay = 2000000;
  static constexpr int kMaxDays = 3660;

  explicit CLogGenerator(const LogGeneratorOptions& options);
  ~CLogGenerator();
  CLogGenerator(const CLogGenerator&) = delete;
  CLogGenerator& operator=(const CLogGenerator&) = delete;

  // Empty when the options can be used, else what is wrong with them.
  static std::string Validate(const LogGeneratorOptions& options);

  // True while days remain; the day number of the next day otherwise undefined.
  bool HasNextDay() const;
  std::uint32_t NextDayNumber() const;

  // Writes the whole file of the next day (the mark for UTF-16, every line ending in CR LF) and
  // moves on. The same options give the same bytes on every run and platform.
  LogDayStats WriteNextDay(std::ostream& out);

  // The file name of a day ("Zor20240305u.rlog").
  static std::string FileName(LogFileKind kind, std::uint32_t dayNumber);

  // Writes every remaining day as its file in folder (which must exist). 0, or the errno of the
  // first file that could not be written, with its path in failedPath.
  int WriteFolder(const std::string& folder, std::uint64_t& lines, std::uint64_t& bytes,
                  std::string& failedPath);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zor::tools
