// The start of both programs, zormonitor and zorreport: the process's locale and installation
// directories, what the switches every run takes mean for start-up, the language module and the
// installation's code page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/ReportSwitches.h"
#include "foundation/String.h"
#include "platform/ResourceModule.h"

namespace zor {

// Before the command line is read, as its arguments are 8-bit text of the locale: the user's
// locale for 8-bit text and for dates and times (numbers keep the C library's form), and the
// installation's directories, as its settings name them, for every CFileName.
void BeginProgramStart();

// After it: a silent run says nothing on standard error, not even about its settings or its
// transport. Returns the language the run asks for: the "Lang:" switch when it is not 0, else
// ChooseLanguageId().
std::uint16_t TakeStartSwitches(const CReportSwitches& args);

// The language when no switch names one: the low 16 bits of "Language" in the monitor's settings
// when they are not 0, else the user's default language.
std::uint16_t ChooseLanguageId();

// A language module as loaded: the module, its language and the number of its folder.
struct LoadedLanguage {
  std::unique_ptr<platform::ResourceModule> module;
  std::uint16_t languageId = 0;
  int folderNumber = 0;
};

// Loads the monitor's language module for languageId, beside programPath or else in the
// installation's program folder. 0, or the loader's status with the text to show in errorText.
int LoadLanguageModule(std::uint16_t languageId, const String& programPath, LoadedLanguage& loaded,
                       String& errorText);

// Shows an error of the language loader in a plain message with an OK button, titled with the
// program's file name as no text of a language module is there.
void ShowLoaderError(const String& programPath, const String& text);

// Full path of the running program's file.
String OwnModulePath();

// Tells a message of start-up: its id and the texts of its first and second insertions.
using StartTell = std::function<void(std::int32_t id, const String& text1, const String& text2)>;

// Makes the installation's code page that of every 8-bit text. A value that names none is told
// (message 433 with the value and the code page used instead), and Windows-1252 is used.
void UseInstallationCodePage(const StartTell& tell);

}  // namespace zor
