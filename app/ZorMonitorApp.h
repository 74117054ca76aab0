// The application object: start-up, the run mode, shutdown.
#pragma once

#include <cstdint>

#include "app/LITFile.h"
#include "app/RunModes.h"
#include "app/ZorMonitorArgument.h"
#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "server/MonitorManagerCL.h"

namespace zor {

class CZorMonitorApp {
 public:
  CZorMonitorApp() = default;
  CZorMonitorApp(const CZorMonitorApp&) = delete;
  CZorMonitorApp& operator=(const CZorMonitorApp&) = delete;

  // The one instance of the process.
  static CZorMonitorApp& Instance();

  // Exit status when the language module cannot be loaded: no mode runs.
  static constexpr int kLanguageFailed = 3;

  // Prepares the process, reads the command line, chooses the language and runs one mode.
  // Returns the exit status of the mode that ran, or of the start-up failure.
  int InitInstance(int argc, const char* const* argv, RunModes& modes);
  // Releases the manager's process-wide resources.
  int ExitInstance();

  const String& ProgramVersion() const { return programVersion_; }
  const String& FileVersionText() const { return fileVersionText_; }
  std::uint16_t LoadedLanguageId() const { return manager_.LoadedLanguageId(); }
  // The language start-up asked for: the switch, else the settings, else the user's default.
  std::uint16_t RequestedLanguageId() const { return requestedLanguageId_; }
  CMonitorManagerCL& Manager() { return manager_; }
  const platform::ResourceModule* ResourceModule() const { return manager_.ResourceModule(); }
  // System and module names of the installation.
  const CLITFile& NameTable() const { return nameTable_; }

  // The program's title (text 1055): kind 1 alone, any other kind with " x64".
  String ApplicationName(int kind) const;

  // Loads the language module for languageId and makes it the manager's. 0, or the status of
  // the language loader with the text to show in errorText.
  int LoadLanguage(std::uint16_t languageId, String& errorText);
  // Takes the installation's 8-bit code page for every 8-bit text; a value that names none is
  // shown unless silent, and start-up goes on with Windows-1252.
  void UseCodePage(bool silent);
  // Loads the name table of the installation; a failure is shown unless silent and start-up goes
  // on without names.
  void LoadNameTable(bool silent);

 private:
  CMonitorManagerCL manager_;
  CLITFile nameTable_;
  String programVersion_;
  String fileVersionText_;
  std::uint16_t requestedLanguageId_ = 0;
};

}  // namespace zor
