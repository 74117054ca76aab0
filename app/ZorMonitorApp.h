// The application object: start-up, the run mode, shutdown.
#pragma once

#include <cstdint>

#include "app/RunModes.h"
#include "app/ZorMonitorArgument.h"
#include "foundation/String.h"
#include "server/MonitorManagerCL.h"

namespace zor {

class CZorMonitorApp {
 public:
  CZorMonitorApp() = default;
  CZorMonitorApp(const CZorMonitorApp&) = delete;
  CZorMonitorApp& operator=(const CZorMonitorApp&) = delete;

  // The one instance of the process.
  static CZorMonitorApp& Instance();

  // Prepares the process, reads the command line, chooses the language and runs one mode.
  // Returns the exit status of the mode that ran, or of the start-up failure.
  int InitInstance(int argc, const char* const* argv, RunModes& modes);
  // Releases the manager's process-wide resources.
  int ExitInstance();

  const String& ProgramVersion() const { return program_version_; }
  const String& FileVersionText() const { return file_version_text_; }
  std::uint16_t LoadedLanguageId() const { return manager_.LoadedLanguageId(); }
  // The language start-up asked for: the switch, else the settings, else the user's default.
  std::uint16_t RequestedLanguageId() const { return requested_language_id_; }
  CMonitorManagerCL& Manager() { return manager_; }

 private:
  CMonitorManagerCL manager_;
  String program_version_;
  String file_version_text_;
  std::uint16_t requested_language_id_ = 0;
};

// The "Language" value of the monitor's settings when its low 16 bits are not 0, else the user's
// default language.
std::uint16_t ChooseLanguageId();

// Full path of the running program's file.
String OwnModulePath();

}  // namespace zor
