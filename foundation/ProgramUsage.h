// The answer of every program to "--help" and "--version": its usage text (generated with its
// manual page from one source, docs/man/<program>.txt) or its version on standard output.
#pragma once

#include <optional>
#include <string_view>

namespace zor {

struct ProgramUsage {
  std::string_view program;
  std::string_view version;
  std::string_view text;
};

// When an argument asks for help ("--help", "-h", "-?", "/?") or the version ("--version"), the
// first such one is answered on standard output. Returns the exit status then: 0, or 1 when the
// answer could not be written; std::nullopt when no argument asks, and the run goes on as ever.
// Each of them is a switch no program knows otherwise, so no switch changes its meaning.
std::optional<int> AnswerUsageSwitches(int argc, const char* const* argv,
                                       const ProgramUsage& usage);

}  // namespace zor
