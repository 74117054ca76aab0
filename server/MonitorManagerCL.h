// The monitor's manager: what lives for the whole process besides the application object.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "platform/SecureString.h"
#include "platform/UserInteraction.h"
#include "server/MonitorRdsServer.h"
#include "server/ZorCredentialData.h"

namespace zor {

class CMonitorManagerCL {
 public:
  CMonitorManagerCL() = default;
  ~CMonitorManagerCL();
  CMonitorManagerCL(const CMonitorManagerCL&) = delete;
  CMonitorManagerCL& operator=(const CMonitorManagerCL&) = delete;

  void SetModulePath(StringView path) { modulePath_ = path; }
  const String& ModulePath() const { return modulePath_; }

  // The language module every text, template and icon comes from, with the language and the
  // language folder number it was loaded for; it lives until the manager ends.
  void SetResourceModule(std::unique_ptr<platform::ResourceModule> module, std::uint16_t languageId,
                         int folderNumber);
  const platform::ResourceModule* ResourceModule() const { return resourceModule_.get(); }
  std::uint16_t LoadedLanguageId() const { return loadedLanguageId_; }
  int LoadedFolderNumber() const { return loadedFolderNumber_; }

  // Process-wide clean-up at shutdown; safe to run more than once.
  void ReleaseProcessResources();

  // The program's name sent at log-on: text 1055 of the language module and " x64".
  String ApplicationName() const;
  // major.minor.build of the program, sent at log-on; start-up sets it.
  void SetProgramVersion(StringView version) { programVersion_ = version; }
  const String& ProgramVersion() const { return programVersion_; }

  // Connects the monitor to the named server with a new proxy, which becomes the current one
  // whatever the result. A failure other than kStatusGivenUp is shown with the server name. 0 or
  // the failure.
  std::int32_t ConnectByName(const String& serverName, void* mainDialog);
  // Closes the current proxy (with log-off) and forgets it.
  void CloseServer();
  // Closes the current proxy and makes a new one current; nullptr when no memory is available.
  CMonitorRdsServer* NewServer();
  CMonitorRdsServer* CurrentServer() const { return currentServer_.get(); }

  // Credentials for a server address: the last ones known in this process, else the first usable
  // ones of the platform store (then remembered). False when there are none.
  bool FindCredentials(String& domain, String& user, platform::SecureString& password,
                       const String& target);
  CZorCredentialList& Credentials() { return credentials_; }

  // Where the manager's proxies show windows; nullptr for the process's current user interaction.
  void SetUserInteraction(platform::UserInteraction* interaction) { interaction_ = interaction; }

 private:
  String modulePath_;
  std::unique_ptr<platform::ResourceModule> resourceModule_;
  std::uint16_t loadedLanguageId_ = 0;
  int loadedFolderNumber_ = 0;
  String programVersion_;
  CZorCredentialList credentials_;
  std::unique_ptr<CMonitorRdsServer> currentServer_;
  platform::UserInteraction* interaction_ = nullptr;
};

}  // namespace zor
