// End to end: the monitor's server access against real zor-simulator processes over gRPC. A fresh
// installation is set up by the real zor-setup; a failover pair runs on loopback ports; a primary
// is lost in the middle of a call and between calls; a lost server is waited for and given up; a
// server speaks TLS with a certificate of a test authority and wants credentials.
//
// Every wait is bounded, and every process started here is killed when its test ends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HexString.h"
#include "platform/ComponentRuntime.h"
#include "platform/CredentialStore.h"
#include "platform/Registry.h"
#include "platform/UserInteraction.h"
#include "platform/rpc/GrpcTransport.h"
#include "server/MonitorManagerCL.h"
#include "server/MonitorRdsServer.h"
#include "server/ProxySettings.h"
#include "server/RegistryInstallDirectories.h"
#include "server/ServerFile.h"
#include "server/TransferText.h"
#include "support/ChildProcess.h"
#include "support/DelayProxy.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScriptedUserInteraction.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::HRESULT;
using test::BuiltProgram;
using test::ChildProcess;

// Generous, for slow machines and sanitizer builds; a healthy run needs a fraction of it.
constexpr std::chrono::milliseconds kProcessTimeout = 30s;

// Free loopback ports, all different: held open together while they are picked.
std::vector<int> FreePorts(int count) {
  std::vector<int> sockets, ports;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ports.push_back(0);
    } else {
      ports.push_back(ntohs(address.sin_port));
    }
    sockets.push_back(fd);
  }
  for (int fd : sockets) {
    if (fd >= 0) ::close(fd);
  }
  return ports;
}

// Sets or removes an environment variable and puts the old value back at the end of the test.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Nothing saved: the tests never reach the desktop's secret store.
class EmptyCredentialStore final : public platform::CredentialStore {
 public:
  std::int32_t Write(const platform::StoredCredential&) override { return EACCES; }
  std::int32_t Enumerate(StringView, std::vector<platform::StoredCredential>& out) override {
    out.clear();
    return 0;
  }
};

// A server object that passes everything to the transport's and tells the test when a call
// starts, so that the server can be lost while the call is under way.
class TappedObject final : public platform::IZorLicenseServer,
                           public std::enable_shared_from_this<TappedObject> {
 public:
  TappedObject(std::shared_ptr<IZorLicenseServer> inner, std::function<void(std::int32_t)> onCall)
      : inner_(std::move(inner)), onCall_(std::move(onCall)) {}

  HRESULT LogOn(std::uint32_t kind, std::string_view identity, std::string_view user,
                std::string_view domain, std::string_view application, std::string_view version,
                std::uint32_t* session, std::int32_t* status) override {
    return inner_->LogOn(kind, identity, user, domain, application, version, session, status);
  }
  HRESULT LogOnGen12(std::string_view identity, std::string_view user, std::string_view application,
                     std::string_view version, std::uint32_t* session,
                     std::int32_t* status) override {
    return inner_->LogOnGen12(identity, user, application, version, session, status);
  }
  HRESULT LogOff(std::uint32_t session, std::int32_t* status) override {
    return inner_->LogOff(session, status);
  }
  HRESULT Call(std::uint32_t session, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    onCall_(operation);
    return inner_->Call(session, operation, parameter1, parameter2, value, buffer, size, status);
  }
  HRESULT CallGen1(std::uint32_t session, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t reserved,
                   std::int32_t* status) override {
    onCall_(operation);
    return inner_->CallGen1(session, operation, parameter1, value, buffer, reserved, status);
  }
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    return inner_->GetVersion(version, status);
  }
  HRESULT QueryInterface(const platform::Guid& interfaceId,
                         std::shared_ptr<IZorLicenseServer>* object) override {
    std::shared_ptr<IZorLicenseServer> inner;
    const HRESULT hr = inner_->QueryInterface(interfaceId, &inner);
    *object = hr >= 0 && inner ? shared_from_this() : nullptr;
    return hr;
  }
  HRESULT QueryClientSecurity(std::shared_ptr<platform::IClientSecurity>* security) override {
    return inner_->QueryClientSecurity(security);
  }

 private:
  std::shared_ptr<IZorLicenseServer> inner_;
  std::function<void(std::int32_t)> onCall_;
};

class CallTap final : public platform::IRemoteActivator {
 public:
  CallTap(std::shared_ptr<IRemoteActivator> inner, std::function<void(std::int32_t)> onCall)
      : inner_(std::move(inner)), onCall_(std::move(onCall)) {}

  HRESULT Activate(StringView address, std::uint32_t context, const platform::AuthInfo* authInfo,
                   const platform::Guid& classId, const platform::Guid& interfaceId,
                   std::shared_ptr<platform::IZorLicenseServer>* object) override {
    std::shared_ptr<platform::IZorLicenseServer> inner;
    const HRESULT hr = inner_->Activate(address, context, authInfo, classId, interfaceId, &inner);
    *object = inner ? std::make_shared<TappedObject>(inner, onCall_) : nullptr;
    return hr;
  }

 private:
  std::shared_ptr<IRemoteActivator> inner_;
  std::function<void(std::int32_t)> onCall_;
};

struct Simulator {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
  fs::path log;  // its question log

  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  std::string Log() const { return test::TempDir::Read(log); }
};

// Whether this machine can listen on the IPv6 loopback address.
bool HasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// A failover pair whose servers name each other as servers do, by their plain names, while each
// listens on a port of its own. Both names reach this computer without asking any name server.
std::string NamedPairScenario(int primaryPort) {
  return "[server]\nserial = 1111-PRIMARY\n[standby]\nserial = 2222-STANDBY\n"
         "[failover]\nprimary = localhost\nstandby = 127.0.0.1\nstandby-ip = 127.0.0.1\n"
         "primary-address = 127.0.0.1:" +
         std::to_string(primaryPort) + "\nstandby-active = auto\n";
}

// A failover pair: packets, one client, a primary that answers operation 1409 slowly, and a
// standby that tells itself apart by its serial and info texts.
std::string PairScenario(int primaryPort, int standbyPort, const std::string& standbyActive) {
  const std::string primary = "127.0.0.1:" + std::to_string(primaryPort);
  const std::string standby = "127.0.0.1:" + std::to_string(standbyPort);
  return "[server]\nname = ZORPRIMARY\nserial = 1111-PRIMARY\ninfo = primary\n"
         "delay-operation = 1409\ndelay-ms = 4000\n"
         "[standby]\nname = ZORSTANDBY\nserial = 2222-STANDBY\ninfo = standby\n"
         "delay-operation = 0\n"
         "[failover]\nprimary = " +
         primary + "\nstandby = " + standby +
         "\nstandby-ip = 127.0.0.1\nprimary-address = " + primary +
         "\nstandby-active = " + standbyActive +
         "\n"
         "[packet 1]\nname = Office\nsystem 10 = total 5\nmodule 20 = total 3\n"
         "[packet 2]\nname = Floating\npool = yes\nsystem 11 = total 2\n"
         "[client 101]\ncomputer = PC01\nuser = alice\ndomain = EU\nprogram = Designer\n"
         "packet = 1\nsystems = 10\nmodules = 20\nlogin = today 08:00\n";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ServerAccessE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BuiltProgram("zor-simulator"))) << BuiltProgram("zor-simulator");
    ASSERT_TRUE(fs::exists(BuiltProgram("zor-setup"))) << BuiltProgram("zor-setup");
    platform::SetSystemRegistry(nullptr);
    environment_.Set("ZOR_REGISTRY_DIR", dir_.str() + "/registry");
    environment_.Set("ZOR_TLS_CA", std::nullopt);
    environment_.Set("ZOR_TLS_SERVER_NAME", std::nullopt);
    environment_.Set("ZOR_CALL_DEADLINE_MS", std::nullopt);

    // The server files live in the common data root.
    auto& registry = platform::SystemRegistry();
    const String key = u"Software\\TALVO\\OVK\\InstallInfo\\Directories";
    platform::RegValue root;
    root.text = FromUtf8(dir_.str() + "/common");
    ASSERT_EQ(registry.CreateKey(platform::Hive::LocalMachine, key), platform::kRegOk);
    ASSERT_EQ(registry.SetValue(platform::Hive::LocalMachine, key, u"DataRoot", root),
              platform::kRegOk);

    platform::SetSystemCredentialStore(&credentials_);
    platform::InstallGrpcTransport();
    manager_.SetUserInteraction(&user_);
  }

  void TearDown() override {
    manager_.CloseServer();
    for (auto& [name, simulator] : simulators_) simulator.process.reset();
    platform::SetRemoteActivator(nullptr);
    platform::SetSystemCredentialStore(nullptr);
  }

  // zor-setup with its descriptors in the test's folder: its exit code, its output in `output`.
  int RunSetup(std::string* output) {
    ChildProcess setup(BuiltProgram("zor-setup"), {"--typelib-dir", dir_.str() + "/typelib"},
                       dir_.path() / "setup.err");
    const int code = setup.Finish(kProcessTimeout, output);
    if (code != 0) ADD_FAILURE() << setup.ErrorOutput();
    return code;
  }

  // Starts a simulator under a name of the test on a port (0: any) and waits until it listens.
  testing::AssertionResult Start(const std::string& name, const std::string& scenario, int port,
                                 std::vector<std::string> arguments = {}) {
    const fs::path scenarioFile = dir_.Write(name + ".scenario", scenario);
    Simulator& simulator = simulators_[name];
    simulator.process.reset();
    simulator.log = dir_.path() / (name + ".log");
    std::vector<std::string> all{"--scenario",   scenarioFile.string(),
                                 "--port",       std::to_string(port),
                                 "--log",        simulator.log.string(),
                                 "--report-dir", (dir_.path() / (name + "-reports")).string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    simulator.process = std::make_unique<ChildProcess>(BuiltProgram("zor-simulator"), all,
                                                       dir_.path() / (name + ".err"));
    const auto line = simulator.process->WaitForLine("listening on ", kProcessTimeout);
    if (!line) {
      return testing::AssertionFailure()
             << name << " did not start: " << simulator.process->ErrorOutput();
    }
    simulator.port = std::stoi(line->substr(std::string("listening on ").size()));
    return testing::AssertionSuccess();
  }

  // The pair on free ports (picked again when another program took one in between), and the
  // server file of "zorsrv" that names the primary alone, as a user who knows only it would.
  testing::AssertionResult StartPair(const std::string& standbyActive) {
    testing::AssertionResult started = testing::AssertionFailure();
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::vector<int> ports = FreePorts(2);
      const std::string scenario = PairScenario(ports[0], ports[1], standbyActive);
      started = Start("primary", scenario, ports[0], {"--role", "primary"});
      if (started) started = Start("standby", scenario, ports[1], {"--role", "standby"});
      if (started) break;
      simulators_.clear();
    }
    if (!started) return started;
    if (CServerFile::WriteServerFile(ServerFilePath(), FromUtf8(Primary().Address()), nullptr,
                                     String(), String()) != 0) {
      return testing::AssertionFailure() << "cannot write the server file";
    }
    return testing::AssertionSuccess();
  }
  // Starts a simulator again on the port it had.
  testing::AssertionResult Restart(const std::string& name, const std::string& newName,
                                   std::vector<std::string> arguments) {
    const int port = simulators_[name].port;
    const std::string scenario = test::TempDir::Read(dir_.path() / (name + ".scenario"));
    return Start(newName, scenario, port, std::move(arguments));
  }

  Simulator& Primary() { return simulators_["primary"]; }
  Simulator& Standby() { return simulators_["standby"]; }
  String ServerFilePath() const { return FromUtf8(dir_.str() + "/common/SRV-zorsrv.QRV"); }

  // A text question of the current server: its status, the text in `text`.
  std::int32_t Ask(std::int32_t operation, String& text) {
    return manager_.CurrentServer()->QueryText(operation, text, 64);
  }

  test::TempDir dir_;
  ScopedEnvironment environment_;
  // The administrator at the monitor.
  test::ScriptedUserInteraction user_;
  EmptyCredentialStore credentials_;
  // The server files live in the common data root the settings name, as at start-up.
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesInstalled_{directories_};
  std::map<std::string, Simulator> simulators_;
  // Last, so that it logs off before the simulators go.
  CMonitorManagerCL manager_;
};

// Setup done by the real zor-setup, as on a fresh install.
class InstalledServerAccessE2E : public ServerAccessE2E {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerAccessE2E::SetUp());
    std::string output;
    ASSERT_EQ(RunSetup(&output), 0) << output;
  }
};

TEST_F(ServerAccessE2E, FreshInstallReachesServersOnlyAfterSetup) {
  ASSERT_TRUE(Start("server", "[server]\nserial = 4711\n", 0));
  const String address = FromUtf8(simulators_["server"].Address());

  // Nothing registered: the monitor refuses before it sends anything.
  EXPECT_EQ(manager_.ConnectByName(address, nullptr), CRdsServer::kNoTypeLibrary);
  EXPECT_EQ(user_.Shown().size(), 1u);
  EXPECT_EQ(simulators_["server"].Log(), "");

  // A descriptor left damaged by an earlier install is replaced.
  dir_.Write("typelib/ZorLicenseServer-6.1.tlb", "ZorTypeLibrary=1\nVersion=6.1\n");
  std::string output;
  ASSERT_EQ(RunSetup(&output), 0);
  EXPECT_EQ(Count(output, "(written)"), 7u) << output;  // three files, three keys, EnableDCOM
  EXPECT_NE(
      output.find("HKCR\\TypeLib\\{B94B8CC5-65AD-46EC-A98C-0FC80292D568}\\7.1\\0\\win64 @ = \"" +
                  dir_.str() + "/typelib/ZorLicenseServer-7.1.tlb\" (written)"),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("HKLM\\Software\\Microsoft\\Ole \"EnableDCOM\" = \"Y\" (written)"),
            std::string::npos)
      << output;
  EXPECT_EQ(RegisteredTypeLibraries(),
            kTypeLibrary71 | kTypeLibrary61 | kTypeLibrary53 | kTypeLibraryAnyNewer);
  EXPECT_TRUE(IsComponentRuntimeEnabled());

  // Once more: nothing to do, nothing touched.
  const std::string classes = test::TempDir::Read(dir_.path() / "registry/HKCR.reg");
  const std::string machine = test::TempDir::Read(dir_.path() / "registry/HKLM.reg");
  ASSERT_EQ(RunSetup(&output), 0);
  EXPECT_EQ(Count(output, "(written)"), 0u) << output;
  EXPECT_EQ(Count(output, "(unchanged)"), 7u) << output;
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "registry/HKCR.reg"), classes);
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "registry/HKLM.reg"), machine);

  ASSERT_EQ(manager_.ConnectByName(address, nullptr), 0) << simulators_["server"].Log();
  EXPECT_EQ(manager_.CurrentServer()->Generation(), 3);
  String serial;
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"4711");
}

TEST_F(InstalledServerAccessE2E, ConnectsByNameLearnsThePartnerAndAsksTheServer) {
  ASSERT_TRUE(StartPair("auto"));
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0);
  CMonitorRdsServer& server = *manager_.CurrentServer();
  EXPECT_EQ(server.AbortState(), 0);
  EXPECT_EQ(server.Generation(), 3);
  EXPECT_TRUE(server.WideTexts());  // the default version word 0x7105
  EXPECT_TRUE(server.LoggedOn());

  String text;
  EXPECT_EQ(server.QueryVersionText(text), 0);
  EXPECT_EQ(text, u"7.1.5");
  EXPECT_EQ(Ask(1403, text), 0);
  EXPECT_EQ(text, u"1111-PRIMARY");

  // A list question: the packets with their pool flags, ending with (0, 0).
  CHexString packets(4);
  EXPECT_EQ(server.QueryPacketList(packets), 0);
  ASSERT_EQ(packets.Count(), 6u) << packets.Text();
  EXPECT_EQ(std::vector<std::uint32_t>({packets.Get(0), packets.Get(1), packets.Get(2),
                                        packets.Get(3), packets.Get(4), packets.Get(5)}),
            std::vector<std::uint32_t>({1, 0, 2, 1, 0, 0}));
  CHexString items(4);
  EXPECT_EQ(server.QueryItemList(1011, items), 0);
  ASSERT_EQ(items.Count(), 4u) << items.Text();
  EXPECT_EQ(items.Get(0), 10u);
  EXPECT_EQ(items.Get(1), 1u);

  // A user record, computer and user fields, texts hex-coded as the wide form has them.
  std::string_view bytes;
  ASSERT_EQ(server.QueryBytes(1171, 128, bytes, nullptr, 101, 0x3), 0);
  const std::string record(bytes.data(), ::strnlen(bytes.data(), bytes.size()));
  const auto semicolon = record.find(';');
  ASSERT_NE(semicolon, std::string::npos) << record;
  EXPECT_EQ(TransferText::FromHex(record.substr(0, semicolon)), u"PC01");
  EXPECT_EQ(TransferText::FromHex(record.substr(semicolon + 1)), u"alice");

  // The primary named its standby: the server file now knows the partner.
  String primary, partner, partnerIp;
  ASSERT_EQ(CServerFile::ReadServerFile(ServerFilePath(), primary, partner, partnerIp), 0);
  EXPECT_EQ(primary, FromUtf8(Primary().Address()));
  EXPECT_EQ(partner, FromUtf8(Standby().Address()));
  EXPECT_EQ(partnerIp, u"127.0.0.1");

  manager_.CloseServer();
  const std::string log = Primary().Log();
  EXPECT_NE(log.find("logon generation=3 kind=22 "), std::string::npos) << log;
  EXPECT_NE(log.find("operation=13016 "), std::string::npos) << log;
  EXPECT_NE(log.find("operation=11171 p1=101 p2=3 "), std::string::npos) << log;
  EXPECT_NE(log.find("logoff session=1000 -> status=0"), std::string::npos) << log;
  EXPECT_EQ(Standby().Log(), "");
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(InstalledServerAccessE2E, PrimaryKilledDuringACallFailsOverToTheStandby) {
  ASSERT_TRUE(StartPair("auto"));
  // The primary is killed from another thread as soon as the slow question is under way.
  struct Killing {
    std::atomic<bool> started{false};
    std::jthread killer;
  };
  auto killing = std::make_shared<Killing>();
  ChildProcess* primary = Primary().process.get();
  auto grpc = platform::SetRemoteActivator(nullptr);
  platform::SetRemoteActivator(std::make_shared<CallTap>(grpc, [killing, primary](std::int32_t op) {
    if (op == 1409 && !killing->started.exchange(true)) {
      killing->killer = std::jthread([primary] { primary->Kill(); });
    }
  }));
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0);
  CMonitorRdsServer& server = *manager_.CurrentServer();

  String info;
  EXPECT_EQ(Ask(1409, info), 0);
  ASSERT_TRUE(killing->started);
  killing->killer.join();
  // The answer comes from the standby, reached through the partner the primary had named; the
  // session goes on without a new log-on.
  EXPECT_EQ(info, u"standby");
  EXPECT_EQ(server.CurrentRecord(), server.PartnerRecord());
  EXPECT_EQ(server.SessionId(), 0u);
  EXPECT_EQ(server.AbortState(), 0);
  EXPECT_TRUE(user_.Waits().empty());
  String serial;
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"2222-STANDBY");

  const std::string log = Standby().Log();
  EXPECT_NE(log.find("activate generation=3"), std::string::npos) << log;
  EXPECT_NE(log.find("session=0 operation=1409 p1=0 p2=0 value=0 size=64 -> status=0"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("logon "), std::string::npos) << log;
  // The primary saw the question come (it may have logged that) but never answered it.
  EXPECT_EQ(Primary().Log().find("operation=1409 p1="), std::string::npos) << Primary().Log();
}

TEST_F(InstalledServerAccessE2E, PairOnItsOwnPortsNamedByServerNamesKeepsThePortsAcrossRuns) {
  // Each server on a port of its own, none the default one; the administrator's server file
  // names both with their ports.
  testing::AssertionResult started = testing::AssertionFailure();
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    const std::vector<int> ports = FreePorts(2);
    const std::string scenario = NamedPairScenario(ports[0]);
    started = Start("primary", scenario, ports[0], {"--role", "primary"});
    if (started) started = Start("standby", scenario, ports[1], {"--role", "standby"});
    if (!started) simulators_.clear();
  }
  ASSERT_TRUE(started);
  ASSERT_NE(Primary().port, static_cast<int>(platform::kDefaultServerPort));
  ASSERT_NE(Standby().port, static_cast<int>(platform::kDefaultServerPort));
  const String primaryAddress = FromUtf8("localhost:" + std::to_string(Primary().port));
  const String standbyAddress = FromUtf8("127.0.0.1:" + std::to_string(Standby().port));
  ASSERT_EQ(CServerFile::WriteServerFile(ServerFilePath(), primaryAddress, nullptr, standbyAddress,
                                         String()),
            0);
  auto expectFile = [&](const char* when) {
    SCOPED_TRACE(when);
    String primary, partner, partnerIp;
    ASSERT_EQ(CServerFile::ReadServerFile(ServerFilePath(), primary, partner, partnerIp), 0);
    EXPECT_EQ(primary, primaryAddress);
    EXPECT_EQ(partner, standbyAddress);
    EXPECT_EQ(partnerIp, u"127.0.0.1");
  };

  // The primary names its standby "127.0.0.1" and gives its IP address.
  String serial;
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0);
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"1111-PRIMARY");
  manager_.CloseServer();
  expectFile("after the primary's refresh");

  // The primary dies; the next run reaches the standby on its port, and the standby naming its
  // primary "localhost" leaves the primary's port in the file.
  Primary().process->Kill();
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0) << Standby().Log();
  CMonitorRdsServer& onStandby = *manager_.CurrentServer();
  EXPECT_EQ(onStandby.CurrentRecord(), onStandby.PartnerRecord());
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"2222-STANDBY");
  manager_.CloseServer();
  expectFile("after the standby's refresh");

  // The primary is back on its own port, and the next run reaches it there.
  ASSERT_TRUE(Restart("primary", "primary-again", {"--role", "primary"}));
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0);
  CMonitorRdsServer& onPrimary = *manager_.CurrentServer();
  EXPECT_EQ(onPrimary.CurrentRecord(), onPrimary.PrimaryRecord());
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"1111-PRIMARY");
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(InstalledServerAccessE2E, ReachesAServerOnTheIpv6LoopbackThroughItsServerFile) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  ASSERT_TRUE(Start("v6", "[server]\nserial = 6666\n", 0, {"--host", "::1"}));
  const String address = FromUtf8("[::1]:" + std::to_string(simulators_["v6"].port));
  // The file of "localhost" sends the monitor to the IPv6 address instead.
  const String file = FromUtf8(dir_.str() + "/common/SRV-localhost.QRV");
  ASSERT_EQ(CServerFile::WriteServerFile(file, address, nullptr, address, u"::1"), 0);
  String primary, partner, partnerIp;
  ASSERT_EQ(CServerFile::ReadServerFile(file, primary, partner, partnerIp), 0);
  EXPECT_EQ(primary, address);
  EXPECT_EQ(partner, address);
  EXPECT_EQ(partnerIp, u"::1");

  ASSERT_EQ(manager_.ConnectByName(u"localhost", nullptr), 0);
  String serial;
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"6666");
  EXPECT_EQ(manager_.CurrentServer()->CurrentRecord()->address, address);
  manager_.CloseServer();
  // A standalone server: the refresh dropped the partner and kept the address whole.
  ASSERT_EQ(CServerFile::ReadServerFile(file, primary, partner, partnerIp), 0);
  EXPECT_EQ(primary, address);
  EXPECT_EQ(partner, u"");
}

TEST_F(InstalledServerAccessE2E, ASilentBatchRunSaysNothingOfDamagedSettingsOrAFailedHandshake) {
  test::TestCertificates certificates;
  if (!certificates.Available()) GTEST_SKIP() << "openssl is not available";
  ASSERT_TRUE(Start(
      "tls", "[server]\nserial = 4711\n", 0,
      {"--tls-cert", certificates.ServerCertFile(), "--tls-key", certificates.ServerKeyFile()}));
  dir_.Write("registry/HKCU.reg", "Windows Registry Editor Version 5.00\n\n[Software\n");
  dir_.Write("definition.xml", "<logfile/>\n");
  // A certificate authority the server's certificate is not signed by.
  environment_.Set("ZOR_TLS_CA", certificates.OtherCaFile());

  auto run = [&](bool silent, std::string& output) {
    std::vector<std::string> arguments{"-createreport", "-Lang:1033",
                                       "-Servername:" + simulators_["tls"].Address(),
                                       "-Xmlfile:" + dir_.str() + "/definition.xml", "-Lastdays:1"};
    if (silent) arguments.push_back("-silent");
    ChildProcess monitor(BuiltProgram("zormonitor"), arguments, dir_.path() / "monitor.err");
    const int code = monitor.Finish(kProcessTimeout, &output);
    output += monitor.ErrorOutput();
    return code;
  };
  // Without -silent both are said, so that the silent run below has something to keep back.
  std::string said;
  EXPECT_EQ(run(false, said), 1);
  EXPECT_NE(said.find("HKCU.reg is damaged"), std::string::npos) << said;
  EXPECT_NE(said.find("transport: Handshake failed"), std::string::npos) << said;

  std::string silentOutput;
  EXPECT_EQ(run(true, silentOutput), 1);
  EXPECT_EQ(silentOutput, "");
  EXPECT_EQ(simulators_["tls"].Log(), "");  // the handshake failed before any activation
}

// A batch report from a server 200 ms away (each chunk held 100 ms each way), as a site reaches
// its license server over a WAN link: the run waits for it and writes the report.
TEST_F(InstalledServerAccessE2E, ABatchReportFromAFarServerIsWritten) {
  ASSERT_TRUE(Start("far",
                    "[server]\nname = FARSRV\nserial = 4711\n[packet 1]\nname = Office\n"
                    "system 1 = total 5\n[client 101]\ncomputer = PC-101\nuser = anna\n"
                    "domain = CORP\nprogram = Design\nlogin = 04.03.2024 08:00\npacket = 1\n"
                    "systems = 1\n[events]\n02.03.2024 10:00 OUT 101\n02.03.2024 11:00 IN 101\n"
                    "03.03.2024 09:00 OUT 101\n03.03.2024 12:00 IN 101\n",
                    0, {"--role", "standalone"}));
  test::DelayProxy far(simulators_["far"].port, 100ms);
  ASSERT_NE(far.Port(), 0);
  dir_.Write("events.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<logfile name="events" extension="txt" path="out" date="%d.%m.%Y" time="%H:%M:%S"
         separator="semicolon">
  <list>
    <datetime header="Time"/>
    <username header="User"/>
    <action header="Action"/>
  </list>
</logfile>
)");
  const std::string command =
      "cd " + test::ShellQuote(dir_.str()) + " && TZ=UTC LC_ALL=C.UTF-8 timeout 60 " +
      test::ShellQuote(BuiltProgram("zormonitor").string()) +
      " -createreport -Lang:1033 -Servername:" + far.Address() +
      " -Xmlfile:events.xml -From:01.03.2024 '-To:05.03.2024 23:59:59' -Timezone:UTC >" +
      test::ShellQuote(dir_.str() + "/monitor.out") + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = test::RunShell(command);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 0) << test::TempDir::Read(dir_.path() / "monitor.out");
  EXPECT_GT(took, 1s) << "the proxy did not hold the traffic";
  EXPECT_GT(far.Connections(), 0);
  const std::string report = test::TempDir::Read(dir_.path() / "out" / "events.txt");
  std::string ascii;
  for (char c : report) {
    if (c != '\0') ascii += c;
  }
  EXPECT_NE(ascii.find("anna"), std::string::npos) << ascii;
  EXPECT_NE(simulators_["far"].Log().find("logoff"), std::string::npos);
}

TEST_F(InstalledServerAccessE2E, StandbyNotActiveAnswers1607UntilThePrimaryIsBack) {
  ASSERT_TRUE(StartPair("no"));
  ASSERT_EQ(manager_.ConnectByName(u"zorsrv", nullptr), 0);
  CMonitorRdsServer& server = *manager_.CurrentServer();
  Primary().process->Kill();

  // The standby takes the object but is not the active server.
  String serial;
  EXPECT_EQ(Ask(1403, serial), kStatusNotActiveServer);
  EXPECT_EQ(serial, u"");
  EXPECT_EQ(server.CurrentRecord(), server.PartnerRecord());
  EXPECT_EQ(server.AbortState(), 0);
  EXPECT_TRUE(user_.Waits().empty());
  EXPECT_NE(Standby().Log().find("operation=1403 p1=0 p2=0 value=0 size=64 -> status=1607"),
            std::string::npos);

  // 1607 from the partner sends the proxy back to the primary, which answers again.
  ASSERT_TRUE(Restart("primary", "primary-again", {"--role", "primary"}));
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"1111-PRIMARY");
  EXPECT_EQ(server.CurrentRecord(), server.PrimaryRecord());
  EXPECT_EQ(server.AbortState(), 0);
  EXPECT_TRUE(user_.Waits().empty());
}

TEST_F(InstalledServerAccessE2E, LostServerIsWaitedForUntilTheUserGivesUp) {
  ASSERT_TRUE(Start("server", "[server]\nserial = 4711\n", 0));
  const String address = FromUtf8(simulators_["server"].Address());
  ASSERT_EQ(manager_.ConnectByName(address, nullptr), 0);
  CMonitorRdsServer& server = *manager_.CurrentServer();
  simulators_["server"].process->Kill();

  // The first wait ends with the server still away, so the wait comes back; during the second
  // one the server returns.
  user_.AnswerWaitsWith([&](int wait) {
    if (wait == 2) {
      EXPECT_TRUE(Restart("server", "server-again", {}));
    }
    return platform::kWaitTryAgain;
  });
  String serial;
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"4711");
  ASSERT_EQ(user_.Waits().size(), 2u);
  EXPECT_EQ(user_.Waits()[0].serverName, address);
  EXPECT_EQ(server.AbortState(), 0);
  const std::string log = simulators_["server-again"].Log();
  EXPECT_EQ(log.find("logon "), std::string::npos) << log;
  EXPECT_NE(log.find("session=0 operation=1403 "), std::string::npos) << log;

  // Lost again, and this time the user gives up: empty answers from now on, the abort state
  // tells the callers to stop, and nobody is asked again.
  simulators_["server-again"].process->Kill();
  user_.AnswerWaitsWith([](int) { return platform::kWaitGiveUp; });
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"");
  EXPECT_EQ(server.AbortState(), kStatusGivenUp);
  std::int32_t reporting = 7;
  EXPECT_EQ(server.QueryNumber(1700, &reporting), 0);
  EXPECT_EQ(user_.Waits().size(), 3u);
  EXPECT_TRUE(user_.Shown().empty());
}

TEST_F(InstalledServerAccessE2E, TlsServerIsReachedOnlyWithItsAuthorityAndTakesCredentials) {
  test::TestCertificates certificates;
  if (!certificates.Available()) GTEST_SKIP() << "openssl is not available";
  const std::string password = "tls-only-Secret-77";
  ASSERT_TRUE(Start(
      "tls",
      "[server]\nserial = 4711\nrequire-user = EU\\admin\nrequire-password = " + password + "\n", 0,
      {"--tls-cert", certificates.ServerCertFile(), "--tls-key", certificates.ServerKeyFile()}));
  const String address = FromUtf8(simulators_["tls"].Address());

  struct Row {
    const char* name;
    std::optional<std::string> authority;
  };
  const Row refused[] = {{"another authority", certificates.OtherCaFile()},
                         {"no TLS", std::nullopt}};
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    environment_.Set("ZOR_TLS_CA", row.authority);
    platform::InstallGrpcTransport();
    EXPECT_EQ(manager_.ConnectByName(address, nullptr), platform::HR_RPC_SERVER_UNAVAILABLE);
    EXPECT_TRUE(user_.Prompts().empty());
  }
  EXPECT_EQ(simulators_["tls"].Log(), "");  // no activation ever reached it

  environment_.Set("ZOR_TLS_CA", certificates.CaFile());
  platform::InstallGrpcTransport();
  user_.AddPromptAnswer(test::Typed(u"EU\\admin", FromUtf8(password)));
  ASSERT_EQ(manager_.ConnectByName(address, nullptr), 0);
  ASSERT_EQ(user_.Prompts().size(), 1u);
  EXPECT_EQ(user_.Prompts()[0].targetName, u"TALVO_" + address);
  String serial;
  EXPECT_EQ(Ask(1403, serial), 0);
  EXPECT_EQ(serial, u"4711");

  const std::string log = simulators_["tls"].Log();
  EXPECT_NE(log.find("activate generation=3 interface={4D74634D-FD8C-40F0-B9F2-A78A9A456E33} -> "
                     "0x80070005"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("user=EU\\admin -> 0x00000000"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos);
}

}  // namespace
}  // namespace zor
