// The world a proxy test runs in: a settings store with the type libraries registered and the
// component runtime enabled, server computers in the in-process host table, a user who answers
// as told, a credential store in memory, pauses that only count, and a fixed local identity.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/HostAccount.h"
#include "platform/InProcessHosts.h"
#include "platform/MemoryRegistry.h"
#include "platform/TypeLibrary.h"
#include "server/MonitorManagerCL.h"
#include "server/MonitorRdsServer.h"
#include "server/RegistryInstallDirectories.h"
#include "server/ScriptedZorServer.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TempDir.h"

namespace zor::test {

// Fixed identity: NT domain EU, user user1, computer PC17, DNS domain corp.example, session 3.
class FixedHostAccount final : public platform::HostAccount {
 public:
  std::u16string SamUserName() override { return u"EU\\user1"; }
  std::u16string ComputerName() override { return u"PC17"; }
  std::u16string DnsDomain() override { return u"corp.example"; }
  std::uint32_t SessionNumber() override { return 3; }
};

// Which type library versions Register writes; all three by default.
struct Libraries {
  bool v71 = true;
  bool v61 = true;
  bool v53 = true;
};

class ProxyFixture : public testing::Test {
 protected:
  // Installs the account first, then the machine settings with the component runtime on. It then
  // sets three busy retries for the user and registers all three library versions.
  void SetUp() override {
    platform::SetSystemHostAccount(&account_);
    LoadMachine("Y");
    LoadUser(3);
    Register(Libraries());
  }
  // Clearing hosts_ ends each scoped host registration before the account pointer is reset.
  void TearDown() override {
    hosts_.clear();
    platform::SetSystemHostAccount(nullptr);
  }

  // Header that each text loaded into the memory registry starts with.
  static std::string Head() { return "Windows Registry Editor Version 5.00\n\n"; }

  // Sets EnableDCOM to the given text and points the DataRoot of both products at folders under
  // the temp dir. These are the same folders CommonRoot and LicenseRoot return.
  void LoadMachine(const std::string& enableDcom) {
    const std::string text =
        Head() + "[Software\\Microsoft\\Ole]\n\"EnableDCOM\"=\"" + enableDcom + "\"\n\n" +
        "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" + CommonRoot() +
        "\"\n\n[Software\\TALVO\\License\\InstallInfo\\Directories]\n\"DataRoot\"=\"" +
        LicenseRoot() + "\"\n";
    ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine, text), platform::kRegOk);
  }
  void LoadUser(int busyRetries) {
    char dword[16];
    // Formats the count as eight hex digits for the dword value, so 3 becomes 00000003.
    std::snprintf(dword, sizeof dword, "%08x", busyRetries);
    const std::string text = Head() + "[Software\\TALVO\\LQAV\\Installation]\n" +
                             "\"MaxWaitServerwhileBusy\"=dword:" + dword + "\n";
    ASSERT_EQ(registry_.Load(platform::Hive::CurrentUser, text), platform::kRegOk);
  }
  // Registers the descriptor files of the chosen library versions.
  void Register(const Libraries& libraries) {
    std::string text = Head();
    // Writes zorMm.tlb with the library id and version, then maps TypeLib\libid\M.m\0\platform to
    // that file. For example, 7.1 maps to zor71.tlb under win64.
    auto add = [&](int major, int minor, const char* platformName) {
      platform::TypeLibraryAttributes attributes;
      attributes.libraryId = platform::kLibidZorLicenseServer;
      attributes.major = static_cast<std::uint16_t>(major);
      attributes.minor = static_cast<std::uint16_t>(minor);
      const std::string file =
          dir_.str() + "/zor" + std::to_string(major) + std::to_string(minor) + ".tlb";
      dir_.Write("zor" + std::to_string(major) + std::to_string(minor) + ".tlb",
                 platform::TypeLibraryDescriptorText(attributes));
      text += "[TypeLib\\" + platform::kLibidZorLicenseServer.ToString() + "\\" +
              std::to_string(major) + "." + std::to_string(minor) + "\\0\\" + platformName +
              "]\n@=\"" + file + "\"\n\n";
    };
    if (libraries.v71) add(7, 1, "win64");
    if (libraries.v61) add(6, 1, "win32");
    if (libraries.v53) add(5, 3, "win32");
    ASSERT_EQ(registry_.Load(platform::Hive::ClassesRoot, text), platform::kRegOk);
  }

  std::string CommonRoot() const { return dir_.str() + "/common"; }
  std::string LicenseRoot() const { return dir_.str() + "/license"; }
  String ServerFilePath(const std::string& name) const {
    // For "srv01" this gives the common root plus "/SRV-srv01.QRV".
    return FromUtf8(CommonRoot() + "/SRV-" + name + ".QRV");
  }

  // A server computer in the in-process host table, for the life of the test.
  std::shared_ptr<ScriptedHost> Host(StringView address) {
    auto host = std::make_shared<ScriptedHost>();
    // The scoped entry keeps the address registered until hosts_ is cleared.
    hosts_.push_back(std::make_unique<platform::ScopedInProcessHost>(address, host));
    return host;
  }
  // Unregisters directly, so the host drops out while its scoped entry still waits in hosts_.
  void TakeOffline(StringView address) { platform::InProcessHosts::Unregister(address); }

  std::unique_ptr<CMonitorRdsServer> Proxy() {
    // Each proxy gets the counting sleeper and the scripted user, so its pauses and prompts stay
    // inside the test.
    auto proxy = std::make_unique<CMonitorRdsServer>(&manager_);
    proxy->SetSleeper(&sleeper_);
    proxy->SetUserInteraction(&user_);
    // Names are what the in-process host table knows; none goes to the system's resolver.
    proxy->SetResolver(
        [](StringView address) { return platform::InProcessHosts::Find(address) != nullptr; });
    return proxy;
  }
  std::int32_t Connect(CMonitorRdsServer& proxy, const String& displayName = u"srv01",
                       const std::string& fileName = "srv01") {
    // Passes the server file path together with fixed client name and version texts.
    return proxy.Connect(ServerFilePath(fileName), displayName, u"ZOR Monitor x64", u"2.9.3",
                         String());
  }

  // Members are built in this order and torn down in reverse. Each Scoped member installs an
  // object declared before it and is removed before that object dies. manager_ is built with all
  // of them already in place.
  TempDir dir_;
  platform::MemoryRegistry registry_;
  ScopedSystemRegistry scopedRegistry_{registry_};
  RegistryInstallDirectories installDirectories_;
  test::ScopedInstallDirectories scopedDirectories_{installDirectories_};
  FakeCredentialStore store_;
  ScopedCredentialStore scopedStore_{store_};
  FixedHostAccount account_;
  CountingSleeper sleeper_;
  ScriptedUserInteraction user_;
  CMonitorManagerCL manager_;
  // Declared last, so these are destroyed first, though TearDown already empties the list.
  std::vector<std::unique_ptr<platform::ScopedInProcessHost>> hosts_;
};

}  // namespace zor::test
