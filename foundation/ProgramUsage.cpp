/*
 * Scans the arguments for a help or version switch and writes the matching answer to standard
 * output. A failed write is reported on standard error and gives exit status 1.
 */
#include "foundation/ProgramUsage.h"

#include <cstdio>
#include <string>

namespace zor {
namespace {

bool AsksForHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?";
}

// A full disk or a closed pipe is a failure the caller's script should see.
int Write(std::string_view text, std::string_view program) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Buffered output can fail only at the flush, so both the short write and the flush are checked.
  if (std::fflush(stdout) == 0 && written) return 0;
  std::fprintf(stderr, "%.*s: standard output could not be written\n",
               static_cast<int>(program.size()), program.data());
  return 1;
}

}  // namespace

std::optional<int> AnswerUsageSwitches(int argc, const char* const* argv,
                                       const ProgramUsage& usage) {
  for (int i = 1; i < argc; ++i) {
    // Null entries are skipped rather than read.
    if (argv[i] == nullptr) continue;
    const std::string_view arg = argv[i];
    if (AsksForHelp(arg)) return Write(usage.text, usage.program);
    if (arg == "--version") {
      std::string line(usage.program);
      // For program p and version v this writes "p (ZOR Monitor) v" and a newline.
      line.append(" (ZOR Monitor) ").append(usage.version).append("\n");
      return Write(line, usage.program);
    }
  }
  return std::nullopt;
}

}  // namespace zor
