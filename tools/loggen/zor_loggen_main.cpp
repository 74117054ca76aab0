// zor-loggen: writes realistic day logs of a busy ZOR server into a folder.
//
//   zor-loggen --folder DIR [--first-day 1.1.2024] [--days 1] [--users 500] [--events 20000]
//              [--encoding utf16|8bit] [--codepage Windows-1252] [--name long|short|standby]
//              [--seed 1]
//
// One file per day, named as the server names it: Zor<day>u.rlog (long), Zor<day>.rlog (short)
// or StandbyZor<day>u.rlog (standby). The same options always give the same files.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "foundation/CodePage.h"
#include "platform/FileSystem.h"
#include "tools/loggen/LogGenerator.h"
#include "zor-loggen_usage.h"

namespace {

// Prints the problem, when there is one, then the full usage text, and gives exit code 2, which
// main returns for every command-line error.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "zor-loggen: " << problem << "\n";
  std::cerr << zor::kProgramUsage.text;
  return 2;
}

// Accepts only a whole base-10 number in lo..hi: errno is cleared first so an out-of-range value
// from strtoll is caught, and end must reach the terminating zero, so "12x" or "1.5" fail. Empty
// text is refused before strtoll, which would otherwise yield 0.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// "5.3.2024" or "20240305".
bool ParseDay(const std::string& text, std::uint32_t& out) {
  long long d = 0, m = 0, y = 0;
  const std::size_t a = text.find('.');
  // Without a dot the text must be exactly eight characters that parse as a number, taken as year,
  // month and day as they stand, e.g. "20240305" gives 20240305.
  if (a == std::string::npos) {
    long long n = 0;
    if (text.size() != 8 || !ParseNumber(text, 0, 99999999, n)) return false;
    out = static_cast<std::uint32_t>(n);
    return true;
  }
  // Day first, then month, then year: "5.3.2024" gives d 5, m 3, y 2024, so 2024 * 10000 + 3 * 100
  // + 5 = 20240305, the form the options use. A missing second dot or any part outside its range
  // fails.
  const std::size_t b = text.find('.', a + 1);
  if (b == std::string::npos || !ParseNumber(text.substr(0, a), 1, 31, d) ||
      !ParseNumber(text.substr(a + 1, b - a - 1), 1, 12, m) ||
      !ParseNumber(text.substr(b + 1), 1900, 9000, y)) {
    return false;
  }
  out = static_cast<std::uint32_t>(y * 10000 + m * 100 + d);
  return true;
}

// Succeeds only when making the folder returned 0 and the path then is a directory, so a plain
// file of that name counts as failure.
bool MakeFolder(const std::string& path) {
  return zor::platform::MakeDirectories(path) == 0 && zor::platform::IsDirectory(path);
}

}  // namespace

int main(int argc, char** argv) {
  // Usage switches answered here end the program with the exit code they give, before any option
  // is parsed.
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  zor::tools::LogGeneratorOptions options;
  std::string folder;
  // Each option takes its value either as --key=value or as the following argument; in the second
  // form the next argument is consumed whatever it looks like.
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    std::string value;
    const std::size_t eq = key.find('=');
    if (eq != std::string::npos) {
      value = key.substr(eq + 1);
      key.erase(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage(key + " needs a value");
    }
    long long n = 0;
    if (key == "--folder") {
      folder = value;
    } else if (key == "--first-day") {
      if (!ParseDay(value, options.firstDay)) return Usage("not a day: " + value);
    } else if (key == "--days") {
      if (!ParseNumber(value, 1, zor::tools::CLogGenerator::kMaxDays, n)) {
        return Usage("not a number of days: " + value);
      }
      options.days = static_cast<int>(n);
    } else if (key == "--users") {
      if (!ParseNumber(value, 1, zor::tools::CLogGenerator::kMaxUsers, n)) {
        return Usage("not a number of users: " + value);
      }
      options.users = static_cast<int>(n);
    } else if (key == "--events") {
      if (!ParseNumber(value, 0, zor::tools::CLogGenerator::kMaxEventsPerDay, n)) {
        return Usage("not a number of events: " + value);
      }
      options.eventsPerDay = static_cast<int>(n);
    } else if (key == "--encoding") {
      if (value == "utf16") {
        options.encoding = zor::tools::LogEncoding::Utf16Le;
      } else if (value == "8bit") {
        options.encoding = zor::tools::LogEncoding::EightBit;
      } else {
        return Usage("unknown encoding: " + value);
      }
    } else if (key == "--codepage") {
      // The code page is set for the whole process as soon as the option is read; since the
      // generator is made only after all options, its place on the command line does not matter.
      if (!zor::SetEightBitCodePage(zor::FromUtf8(value))) {
        return Usage("unknown code page: " + value);
      }
    } else if (key == "--name") {
      if (value == "long") {
        options.fileKind = zor::tools::LogFileKind::Primary;
      } else if (value == "short") {
        options.fileKind = zor::tools::LogFileKind::PrimaryShort;
      } else if (value == "standby") {
        options.fileKind = zor::tools::LogFileKind::Standby;
      } else {
        return Usage("unknown file name kind: " + value);
      }
    } else if (key == "--seed") {
      // The upper bound keeps the value non-negative, so the cast to the unsigned seed keeps the
      // number unchanged.
      if (!ParseNumber(value, 0, 0x7FFFFFFFFFFFFFFFLL, n)) return Usage("not a seed: " + value);
      options.seed = static_cast<std::uint64_t>(n);
    } else {
      return Usage("unknown option " + key);
    }
  }
  if (folder.empty()) return Usage("no --folder given");
  // The checks above cover single options as they are read; Validate names the first option still
  // outside the generator's limits, and its text follows "invalid ".
  const std::string problem = zor::tools::CLogGenerator::Validate(options);
  if (!problem.empty()) return Usage("invalid " + problem);
  // The folder is made before generation because WriteFolder requires an existing folder.
  if (!MakeFolder(folder)) {
    std::cerr << "zor-loggen: " << folder << ": " << std::strerror(errno) << "\n";
    return 1;
  }

  // Timing starts before the generator is built, so the reported seconds cover generating and
  // writing every day.
  const auto start = std::chrono::steady_clock::now();
  zor::tools::CLogGenerator generator(options);
  std::uint64_t lines = 0, bytes = 0;
  std::string failed;
  // A nonzero status is an errno value, and failed then holds the path of the file that could not
  // be written.
  const int status = generator.WriteFolder(folder, lines, bytes, failed);
  if (status != 0) {
    std::cerr << "zor-loggen: " << failed << ": " << std::strerror(status) << "\n";
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The summary goes to stderr like every other message, so nothing is written to stdout.
  std::cerr << "zor-loggen: " << options.days << " day(s), " << lines << " lines, " << bytes
            << " bytes in " << folder << " (" << seconds << " s)\n";
  return 0;
}
