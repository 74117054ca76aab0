#include "server/ServerFile.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/BOMLittleEndianFile.h"
#include "foundation/Format.h"
#include "platform/ComponentRuntime.h"
#include "platform/FileSystem.h"
#include "platform/UserDataFolder.h"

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
  if (directory.empty()) return names;
  std::vector<std::string> entries;
  if (platform::SystemFileSystem().List(ToUtf8(directory), entries) != 0) return names;
  for (const std::string& entry : entries) {
    const String name = FromUtf8(entry);
    if (name.size() < 8) continue;
    if (!EqualsNoCase(StringView(name).substr(0, 4), u"SRV-")) continue;
    const std::size_t dot = name.rfind(u'.');
    if (dot == String::npos || !EqualsNoCase(StringView(name).substr(dot + 1), u"QRV")) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folder of a data root: the installation's, else the user's own data folder of that
// product. Never the current directory, where any stray file would redirect a server name; false
// when there is no folder at all.
bool DataFolder(int location, CFileName& folder) {
  folder.SetDirectory(location);
  if (!folder.GetDirectory().empty()) return true;
  const std::string user = platform::UserDataFolder();
  if (user.empty()) return false;
  const char* product = location == CFileName::kOvkDataRoot ? "/OVK" : "/License";
  folder.SetDirectory(CFileName::kGivenText, FromUtf8(user + product));
  return true;
}

// The first server file in the folder whose primary address is the name.
bool SearchByAddress(const CFileName& folder, StringView displayName, CFileName& found) {
  for (const String& name : ServerFilesIn(folder.GetDirectory())) {
    CFileName candidate = folder;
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

// An IPv4 address in dotted form or an IPv6 address.
bool IsIpAddress(StringView host) {
  if (host.find(u':') != StringView::npos) return true;
  int dots = 0;
  for (char16_t c : host) {
    if (c == u'.') {
      ++dots;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return dots == 3;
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
  const bool hasCommon = DataFolder(CFileName::kOvkDataRoot, common);
  if (hasCommon) {
    common.SetFileName(fileName);
    if (common.Exists()) {
      file_ = common;
      return true;
    }
  }
  if (CFileName license; DataFolder(CFileName::kLicenseDataRoot, license)) {
    if (SearchByAddress(license, displayName_, file_)) return true;
    license.SetFileName(fileName);
    if (license.Exists()) {
      file_ = license;
      return true;
    }
  }
  // Without any folder the file stays unnamed: nothing is read, and writing it fails.
  file_ = hasCommon ? common : CFileName();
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
  // A file that cannot be read is not taken for one without addresses.
  if (const std::int32_t loaded = file.Load(); loaded != 0) return loaded;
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

  // Every writer of server files holds the folder's lock, so under it a temporary file beside
  // this one is what a killed writer left behind.
  const std::string native = ToUtf8(path);
  const platform::FolderWriteLock lock(platform::FolderOf(native));
  if (lock.Held()) platform::RemoveStaleTemporaries(native);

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
  String hostA(a), hostB(b);
  std::uint16_t portA = 0, portB = 0;
  if (!platform::SplitHostAddress(a, &hostA, &portA)) hostA = String(a);
  if (!platform::SplitHostAddress(b, &hostB, &portB)) hostB = String(b);
  if (portA != 0 && portB != 0 && portA != portB) return false;
  // The parts of an IP address are no domain: 10.0.0.1 and 10.0.0.2 are two servers.
  if (IsIpAddress(hostA) || IsIpAddress(hostB)) return EqualsNoCase(hostA, hostB);
  const StringView nameA(hostA), nameB(hostB);
  return EqualsNoCase(nameA.substr(0, nameA.find(u'.')), nameB.substr(0, nameB.find(u'.')));
}

}  // namespace zor
