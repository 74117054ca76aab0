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
#include "platform/TypeLibrary.h"

namespace zor::tools {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

constexpr TypeLibraryFile kLibraries[] = {
    {7, 1, true, "ZorLicenseServer-7.1.tlb"},
    {6, 1, false, "ZorLicenseServer-6.1.tlb"},
    {5, 3, false, "ZorLicenseServer-5.3.tlb"},
};

constexpr char16_t kOleKey[] = u"Software\\Microsoft\\Ole";

std::string Join(const std::string& folder, const char* name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsDescriptorOf(const std::string& path, const TypeLibraryFile& library) {
  platform::TypeLibraryAttributes attributes;
  return platform::LoadTypeLibraryFile(FromUtf8(path), &attributes) == platform::S_OK &&
         attributes.libraryId == platform::kLibidZorLicenseServer &&
         attributes.major == library.major && attributes.minor == library.minor;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Written beside the target and renamed over it, so the monitor never loads half a descriptor.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    error = path + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temp.c_str());
    return false;
  }
  // mkstemp makes the file private; the descriptors are read by every user of the computer.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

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
  const std::string shown = std::string(HiveName(hive)) + "\\" + ToUtf8(key) + " " +
                            (name.empty() ? std::string("@") : "\"" + ToUtf8(name) + "\"");
  RegValue current;
  if (registry.OpenKey(hive, key) == platform::kRegOk &&
      registry.QueryValue(hive, key, name, current) == platform::kRegOk &&
      current.type == RegType::String && current.text == text) {
    report.push_back(shown + " = \"" + ToUtf8(text) + "\" (unchanged)");
    return platform::kRegOk;
  }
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

String TypeLibraryKey(const TypeLibraryFile& library) {
  return Format(library.win64 ? u"TypeLib\\%s\\%d.%d\\0\\win64" : u"TypeLib\\%s\\%d.%d\\0\\win32",
                FromUtf8(platform::kLibidZorLicenseServer.ToString()),
                static_cast<int>(library.major), static_cast<int>(library.minor));
}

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
  std::error_code ec;
  std::filesystem::create_directories(absolute, ec);
  if (ec) {
    error = absolute + ": " + ec.message();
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
    if (!ReplaceFile(path, text, error)) return false;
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
  return SetText(registry, Hive::LocalMachine, kOleKey, u"EnableDCOM", u"Y", report, error);
}

}  // namespace zor::tools
