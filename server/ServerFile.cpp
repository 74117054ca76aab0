#include "server/ServerFile.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/BOMLittleEndianFile.h"
#include "foundation/Format.h"

namespace zor {
namespace {

constexpr char16_t kRdsServer[] = u"RdsServer";
constexpr char16_t kZorPartner[] = u"ZorPartner";
constexpr char16_t kLastConnected[] = u"LastConnected";
constexpr char16_t kNetworkAddress[] = u"NetworkAddress";
constexpr char16_t kIpAddress[] = u"IPAddress";

std::int32_t ResultFromErrno(int error) {
  return error == 0 ? 0 : static_cast<std::int32_t>(0x80070000u | (error & 0xFFFF));
}

// Server files of a directory ("SRV-*.QRV", any case), in name order.
std::vector<String> ServerFilesIn(const String& directory) {
  std::vector<String> names;
  const std::string path = ToUtf8(directory.empty() ? String(u".") : directory);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const String name = FromUtf8(entry->d_name);
    if (name.size() < 8) continue;
    if (!EqualsNoCase(StringView(name).substr(0, 4), u"SRV-")) continue;
    const std::size_t dot = name.rfind(u'.');
    if (dot == String::npos || !EqualsNoCase(StringView(name).substr(dot + 1), u"QRV")) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The first server file in the directory of location whose primary address is the name.
bool SearchByAddress(int location, StringView displayName, CFileName& found) {
  CFileName directory;
  directory.SetDirectory(location);
  for (const String& name : ServerFilesIn(directory.GetDirectory())) {
    CFileName candidate;
    candidate.SetDirectory(location);
    candidate.SetFileName(name);
    String primary, partner, partnerIp;
    CServerFile::ReadServerFile(candidate.GetFullPath(), primary, partner, partnerIp);
    if (EqualsNoCase(primary, displayName)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

CServerFile::~CServerFile() = default;

String CServerFile::FileNameOf(StringView displayName) {
  String name(displayName);
  for (char16_t& c : name) {
    if (c == u':') c = u'-';
    if (c == u'\\' || c == u'/') c = u'%';
  }
  return Format(u"SRV-%s.QRV", name);
}

bool CServerFile::FindServerFile() {
  const String fileName = FileNameOf(displayName_);
  CFileName common;
  common.SetDirectory(CFileName::kOvkDataRoot);
  common.SetFileName(fileName);
  if (common.Exists()) {
    file_ = common;
    return true;
  }
  if (SearchByAddress(CFileName::kLicenseDataRoot, displayName_, file_)) return true;
  CFileName license;
  license.SetDirectory(CFileName::kLicenseDataRoot);
  license.SetFileName(fileName);
  if (license.Exists()) {
    file_ = license;
    return true;
  }
  file_ = common;
  return false;
}

std::int32_t CServerFile::ReadServerFile(const String& path, String& primary, String& partner,
                                         String& partnerIp) {
  primary.clear();
  partner.clear();
  partnerIp.clear();
  CBOMLittleEndianFile file(path);
  const std::int32_t opened = file.Open(true);
  if (opened != 0) return opened;
  file.GetValue(kRdsServer, kNetworkAddress, primary);
  file.GetValue(kZorPartner, kNetworkAddress, partner);
  file.GetValue(kZorPartner, kIpAddress, partnerIp);
  file.Close();
  return 0;
}

std::int32_t CServerFile::WriteServerFile(const String& path, const String& primary,
                                          const String* lastConnected, const String& partner,
                                          const String& partnerIp) {
  CFileName name(path);
  if (name.Exists()) name.SetReadOnly(false);
  if (const int error = name.CreateDirectories(); error != 0) return ResultFromErrno(error);

  // The file object writes a replacement and renames it over the old file on Close, so a crash
  // never leaves an empty or half-written server file behind.
  CBOMLittleEndianFile file(path);
  if (const std::int32_t opened = file.Open(false); opened != 0) return opened;
  file.Write(Format(u"[%s]\r\n%s=%s\r\n", kRdsServer, kNetworkAddress, primary));
  file.Write(Format(u"[%s]\r\n%s=%s\r\n%s=%s\r\n", kZorPartner, kNetworkAddress, partner,
                    kIpAddress, partnerIp));
  file.Write(Format(u"[%s]\r\n%s=%s\r\n", kLastConnected, kNetworkAddress,
                    lastConnected ? *lastConnected : primary));
  return file.Close();
}

bool CServerFile::SameServerName(StringView a, StringView b) {
  if (a == b) return true;
  return EqualsNoCase(a.substr(0, a.find(u'.')), b.substr(0, b.find(u'.')));
}

}  // namespace zor
