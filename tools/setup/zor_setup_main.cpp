// zor-setup: prepares a fresh installation so that the monitor can reach servers.
//
//   zor-setup [--typelib-dir DIR] [--descriptors-only]
//
// Writes the type library descriptors into DIR (default: typelib/ in the installed data folder,
// share/zor-monitor/ relative to the program's folder, else typelib/ beside it) where they
// are missing or wrong, registers them under HKCR "TypeLib\..." and sets HKLM
// "Software\Microsoft\Ole" "EnableDCOM" to "Y", in the settings store (ZOR_REGISTRY_DIR, or the
// machine's hive files). Prints every file and value with "(written)" or "(unchanged)"; running it
// again changes nothing. --descriptors-only writes the files and leaves the registry alone (the
// build uses it). Exit code 0, 1 when something could not be written, 2 for a usage error.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/FileRegistry.h"
#include "platform/InstalledDataFolder.h"
#include "platform/Registry.h"
#include "tools/setup/InstallSetup.h"
#include "zor-setup_usage.h"

namespace {

int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "zor-setup: " << problem << "\n";
  std::cerr << zor::kProgramUsage.text;
  return 2;
}

std::string DefaultTypeLibraryFolder() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "typelib";
  // An installed program keeps them in its data folder, a build beside the program.
  const std::string data = zor::platform::InstalledDataFolder(program.string());
  if (!data.empty()) return data + "typelib";
  return (program.parent_path() / "typelib").string();
}

void Print(const zor::tools::SetupReport& report) {
  for (const std::string& line : report) std::cout << line << "\n";
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  std::string folder;
  bool descriptorsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--descriptors-only") {
      descriptorsOnly = true;
    } else if (arg == "--typelib-dir") {
      if (i + 1 >= argc) return Usage("missing value after " + arg);
      folder = argv[++i];
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (folder.empty()) folder = DefaultTypeLibraryFolder();

  zor::tools::SetupReport report;
  std::string error;
  const bool written = zor::tools::WriteTypeLibraryDescriptors(folder, report, error);
  Print(report);
  if (!written) {
    std::cerr << "zor-setup: " << error << "\n";
    return 1;
  }
  if (descriptorsOnly) return 0;

  report.clear();
  const long result =
      zor::tools::RegisterComponentRuntime(zor::platform::SystemRegistry(), folder, report, error);
  Print(report);
  if (result != zor::platform::kRegOk) {
    std::cerr << "zor-setup: " << error << "\n";
    if (result == zor::platform::kRegAccessDenied) {
      using zor::platform::FileRegistry;
      using zor::platform::Hive;
      std::cerr << "zor-setup: the machine's settings ("
                << FileRegistry::EnvironmentHivePath(Hive::LocalMachine) << ", "
                << FileRegistry::EnvironmentHivePath(Hive::ClassesRoot)
                << ") are written by an administrator, or set ZOR_REGISTRY_DIR\n";
    }
    return 1;
  }
  return 0;
}
