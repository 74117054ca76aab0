// Where the language modules of this build and their sources lie, for tests that check what the
// build ships. A test program lives in build/<x>/tests/, the modules in build/<x>/bin/<language>/.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace zor::test {

inline std::filesystem::path BuiltLanguageModule(std::string_view language) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().parent_path() / "bin" / language / "ClientToolsResU.dll";
}

// The source tree, as the build names it to the tests.
inline std::filesystem::path SourceRoot() { return ZOR_SOURCE_DIR; }

inline std::filesystem::path ResourceSources() { return SourceRoot() / "resources"; }

}  // namespace zor::test
