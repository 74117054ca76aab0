// Writing whole files so that a reader never sees half of one.
#pragma once

#include <string>
#include <string_view>

namespace zor::platform {

// Writes all bytes to an open descriptor, going on after interruptions; false on a failed write.
bool WriteAll(int fd, std::string_view bytes);

// Writes the bytes to a temporary file beside path, flushes it to disk and renames it over path,
// readable by every user (within the umask). On failure path is unchanged, no temporary file
// stays behind, and error names the file and the system's reason.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace zor::platform
