/*
 * Puts the descriptor files of three server type library versions into a folder and registers
 * them, each step skipping what is already right. WriteTypeLibraryDescriptors rewrites a file only
 * when it does not load as the expected library and version. RegisterComponentRuntime points each
 * version's HKCR TypeLib key at the file's absolute path, then sets EnableDCOM under HKLM, with
 * SetText writing a string only when it differs. Both go through AbsoluteFolder, so the registered
 * path matches the written file, and both stop at the first failure with earlier report lines
 * kept.
 */
#include "tools/setup/InstallSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/Format.h"
#include "platform/ComponentRuntime.h"
#include "platform/FileSystem.h"
#include "platform/TypeLibrary.h"

namespace zor::tools {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

// Their order is the order of the report lines and of the registry writes; only 7.1 is registered
// under win64.
constexpr TypeLibraryFile kLibraries[] = {
    {7, 1, true, "ZorLicenseServer-7.1.tlb"},
    {6, 1, false, "ZorLicenseServer-6.1.tlb"},
    {5, 3, false, "ZorLicenseServer-5.3.tlb"},
};

constexpr char16_t kOleKey[] = u"Software\\Microsoft\\Ole";

// Adds a slash only when the folder lacks one, so "/a/" and "/a" both give "/a/x"; an empty folder
// yields the bare name.
std::string Join(const std::string& folder, const char* name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file counts as present only when it loads and carries the server's library id and this exact
// version, so a file of another version under the name is rewritten.
bool IsDescriptorOf(const std::string& path, const TypeLibraryFile& library) {
  platform::TypeLibraryAttributes attributes;
  return platform::LoadTypeLibraryFile(FromUtf8(path), &attributes) == platform::S_OK &&
         attributes.libraryId == platform::kLibidZorLicenseServer &&
         attributes.major == library.major && attributes.minor == library.minor;
}

// The final return covers values outside the enumerators, which the switch does not reach.
const char* HiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot:
      return "HKCR";
    case Hive::LocalMachine:
      return "HKLM";
    case Hive::CurrentUser:
      return "HKCU";
  }
  return "HKCU";
}

// Sets one string value unless it already holds the text.
long SetText(platform::Registry& registry, Hive hive, const String& key, const String& name,
             const String& text, SetupReport& report, std::string& error) {
  // The label shows the default value as "@" when name is empty, e.g. HKCR\TypeLib\...\7.1\0\win64
  // @.
  const std::string shown = std::string(HiveName(hive)) + "\\" + ToUtf8(key) + " " +
                            (name.empty() ? std::string("@") : "\"" + ToUtf8(name) + "\"");
  RegValue current;
  // A missing key, a missing value or a value of another type all fall through to writing.
  if (registry.OpenKey(hive, key) == platform::kRegOk &&
      registry.QueryValue(hive, key, name, current) == platform::kRegOk &&
      current.type == RegType::String && current.text == text) {
    report.push_back(shown + " = \"" + ToUtf8(text) + "\" (unchanged)");
    return platform::kRegOk;
  }
  // The key is created before the value is set; either failure returns its code with the label in
  // error.
  long result = registry.CreateKey(hive, key);
  if (result == platform::kRegOk) {
    RegValue value;
    value.type = RegType::String;
    value.text = text;
    result = registry.SetValue(hive, key, name, value);
  }
  if (result != platform::kRegOk) {
    error = "cannot write " + shown + " (registry error " + std::to_string(result) + ")";
    return result;
  }
  report.push_back(shown + " = \"" + ToUtf8(text) + "\" (written)");
  return platform::kRegOk;
}

}  // namespace

std::span<const TypeLibraryFile> ServerTypeLibraries() {
  return kLibraries;
}

// E.g. version 6.1, not win64, gives TypeLib\<library id>\6.1\0\win32, with the id as its ToString
// text.
String TypeLibraryKey(const TypeLibraryFile& library) {
  return Format(library.win64 ? u"TypeLib\\%s\\%d.%d\\0\\win64" : u"TypeLib\\%s\\%d.%d\\0\\win32",
                FromUtf8(platform::kLibidZorLicenseServer.ToString()),
                static_cast<int>(library.major), static_cast<int>(library.minor));
}

// When absolute fails the folder is kept as given; lexically_normal drops "." and ".." parts, and
// the loop trims trailing slashes but keeps a lone "/". E.g. "/opt/x/./typelib/" becomes
// "/opt/x/typelib".
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(folder, ec);
  if (ec) path = folder;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool WriteTypeLibraryDescriptors(const std::string& folder, SetupReport& report,
                                 std::string& error) {
  const std::string absolute = AbsoluteFolder(folder);
  if (const int rc = platform::MakeDirectories(absolute); rc != 0) {
    error = absolute + ": " + platform::FileErrorText(rc);
    return false;
  }
  for (const TypeLibraryFile& library : kLibraries) {
    const std::string path = Join(absolute, library.fileName);
    if (IsDescriptorOf(path, library)) {
      report.push_back(path + " (unchanged)");
      continue;
    }
    const std::string text = platform::TypeLibraryDescriptorText(
        {platform::kLibidZorLicenseServer, library.major, library.minor});
    // ReplaceSharedFile fills error itself; the report keeps the lines of files handled before the
    // failure.
    if (platform::ReplaceSharedFile(path, text, error) != 0) return false;
    report.push_back(path + " (written)");
  }
  return true;
}

long RegisterComponentRuntime(platform::Registry& registry, const std::string& folder,
                              SetupReport& report, std::string& error) {
  const std::string absolute = AbsoluteFolder(folder);
  for (const TypeLibraryFile& library : kLibraries) {
    const long result = SetText(registry, Hive::ClassesRoot, TypeLibraryKey(library), String(),
                                FromUtf8(Join(absolute, library.fileName)), report, error);
    if (result != platform::kRegOk) return result;
  }
  // EnableDCOM is written only after all three library keys succeeded.
  return SetText(registry, Hive::LocalMachine, kOleKey, u"EnableDCOM", u"Y", report, error);
}

}  // namespace zor::tools
