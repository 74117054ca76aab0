// Lines the program has to say outside its messages: a settings file it cannot use, what the
// transport library reports on its own. They go to standard error, and nowhere in a silent run.
#pragma once

#include <functional>
#include <string_view>

namespace zor::platform {

// Says one line (without its line end). Safe from any thread: the transport library calls it
// from its own.
void WriteDiagnostic(std::string_view line);
// A silent run says nothing: while set, the lines are dropped.
void SetDiagnosticsSilent(bool silent);
// Where the lines go instead of standard error (tests); an empty function restores standard
// error.
void SetDiagnosticSink(std::function<void(std::string_view)> sink);

}  // namespace zor::platform
