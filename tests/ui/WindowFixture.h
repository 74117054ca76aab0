// The world of a window test: a settings store of its own prepared by the real zor-setup, the
// real language module of the build, and real zor-simulator processes on loopback ports, each
// ended by the fixture. Waits are bounded.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/FileRegistry.h"
#include "platform/ResourceModule.h"
#include "server/MonitorManagerCL.h"
#include "server/RegistryInstallDirectories.h"
#include "support/ChildProcess.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/ScriptedUserInteraction.h"
#include "support/SimulatedServer.h"
#include "support/TempDir.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A demo-like server: a packet, a pool whose items have different totals, clients (one with a
// login name that has a suffix, one borrowing) and a monitor.
inline constexpr const char* kWindowScenario = R"([server]
name = WINSRV
serial = 4711-0815
license-text = Window test licence
dongle = HL-0001
info = Test office
end-date = today+100
reporting = 1

[standby]
info = Standby office

[failover]
primary = WINSRV
standby = WINSB
standby-ip = 127.0.0.1
standby-active = auto

[config]
3020 = today-3 07:00
3013 = ZOR license service 7.1
3014 = /srv/zor/licenses
3017 = /srv/zor/reports
1070 = 0
1015 = 120
8030 = 60
8031 = 30
8032 = 14
1072 = 5
1074 = 1

[packet 1]
name = Office
system 1 = total 8, limit 2
module 1 = total 6
module 2 = total 4

[packet 2]
name = Plant Pool
pool = yes
system 3 = total 5, limit 2
module 5 = total 5, limit 3
module 6 = total 2, limit 1

[client 101]
computer = WS-101
user = anna
domain = CORP
program = Design
client-version = 07010A5F
program-version = 7.1
login = today 07:52
host-id = 3F2A-0001
packet = 1
systems = 1
modules = 1, 2

[client 102]
computer = NB-102:!2
user = ben
domain = CORP
program = Survey
client-version = 0206002D
program-version = 6.2
login = today-1 16:05
borrowed-until = today+10
packet = 2
systems = 3
modules = 5

[client 103]
computer = WS-103
user = carla
domain = CORP
program = Plant
client-version = 07010005
login = today 08:31
packet = 2
systems = 3
modules = 6

[monitor 201]
computer = ADM-PC01
user = itadmin
program = ZorMonitor x64
program-version = 7.1.0
login = today 07:30
)";

class WindowFixture : public ::testing::Test {
 protected:
  // The main dialog built from its template and shown, as start-up shows it.
  template <typename Dialog = ui::CZorMonitorDlg>
  std::unique_ptr<Dialog> Open() {
    auto dialog = std::make_unique<Dialog>(manager_, nullptr);
    QString error;
    const bool created = dialog->Create(error);
    EXPECT_TRUE(created) << error.toStdString();
    if (!created) return nullptr;
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }

  void SetUp() override {
    const fs::path setup = BuiltProgram("zor-setup");
    simulator_ = BuiltProgram("zor-simulator");
    ASSERT_FALSE(setup.empty()) << "zor-setup is not built";
    ASSERT_FALSE(simulator_.empty()) << "zor-simulator is not built";
    fs::create_directories(dir_.path() / "registry");
    fs::create_directories(dir_.path() / "data");
    const std::string command = "ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") + " " +
                                ShellQuote(setup.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "zor-setup failed";
    // Server files in the test's folder; the languages offered are the modules of the build.
    std::ofstream(dir_.path() / "registry" / "HKLM.reg", std::ios::app)
        << "\n[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" << dir_.str()
        << "/data/\"\n\"ProgramRoot\"=\"" << setup.parent_path().string() << "/\"\n";
    registry_ = std::make_unique<platform::FileRegistry>(dir_.str() + "/registry");
    scopedRegistry_ = std::make_unique<ScopedSystemRegistry>(*registry_);
    // The installation's directories come from the settings, as start-up arranges it.
    scopedDirectories_ = std::make_unique<ScopedInstallDirectories>(installDirectories_);
    scopedInteraction_ = std::make_unique<ScopedUserInteraction>(user_);

    int status = 0;
    const fs::path module = setup.parent_path() / "en-US" / "ClientToolsResU.dll";
    auto loaded = platform::ResourceModule::Load(module.string(), status);
    ASSERT_TRUE(loaded) << "no language module at " << module << " (" << status << ")";
    manager_.SetResourceModule(std::move(loaded), 1033, 23);
    manager_.SetProgramVersion(u"1.0.0");
    manager_.SetUserInteraction(&user_);
    dir_.Write("scenario.txt", kWindowScenario);
  }

  void TearDown() override {
    manager_.CloseServer();
    while (shells_.Count() > 0) shells_.Stop(shells_.Last());
    scopedInteraction_.reset();
    scopedRegistry_.reset();
  }

  // Adds a current-user setting below "Software\TALVO\" as a hive file line block.
  void AddUserSettings(const std::string& block) {
    const fs::path hive = dir_.path() / "registry" / "HKCU.reg";
    const bool fresh = !fs::exists(hive) || fs::file_size(hive) == 0;
    std::ofstream out(hive, std::ios::app);
    if (fresh) out << "Windows Registry Editor Version 5.00\n";
    out << "\n" << block << "\n";
  }

  // Starts a simulator on a free loopback port and writes the server file of `name`, with the
  // partner's port when given. The port, or 0.
  int StartServer(const std::string& name, const std::string& options, int partnerPort = 0,
                  const std::string& scenario = "scenario.txt", int port = 0) {
    const int listening = StartSimulator(
        shells_, simulator_, dir_, name + std::to_string(shells_.Count()), options, scenario, port);
    if (listening == 0) return 0;
    lastPid_ = shells_.Last();
    WriteServerFile(name, listening, partnerPort);
    return listening;
  }

  void WriteServerFile(const std::string& name, int port, int partnerPort) {
    test::WriteServerFile(dir_, name, port, partnerPort);
  }

  // A loopback port that nothing listens on now.
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
  }

  // Ends a simulator with the signal and collects it.
  void StopProcess(pid_t pid, int signal = SIGTERM) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    if (shells_.Wait(pid, 5s) == -1) shells_.Stop(pid);
  }

  std::string HiveText(const char* hive) const {
    return TempDir::Read(dir_.path() / "registry" / hive);
  }

  TempDir dir_;
  fs::path simulator_;
  std::unique_ptr<platform::FileRegistry> registry_;
  std::unique_ptr<ScopedSystemRegistry> scopedRegistry_;
  RegistryInstallDirectories installDirectories_;
  std::unique_ptr<ScopedInstallDirectories> scopedDirectories_;
  ScriptedUserInteraction user_;
  std::unique_ptr<ScopedUserInteraction> scopedInteraction_;
  CMonitorManagerCL manager_;
  BackgroundShells shells_;
  pid_t lastPid_ = -1;
};

}  // namespace zor::test
