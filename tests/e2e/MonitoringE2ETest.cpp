// End to end: the built zor-check and zor-exporter against the built zor-simulator on loopback
// ports, in a settings store prepared by the built zor-setup. Every wait is bounded and every
// started process is ended by the fixture.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DelayProxy.h"
#include "support/SocketRead.h"
#include "support/SimulatedServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zor::test::BuiltProgram;
using zor::test::ChildProcess;

constexpr auto kProcessTimeout = 30s;

// A server whose license ends in 20 days, with one system and one module in use.
constexpr const char* kScenario = R"([server]
name = MONSRV
end-date = today+20
[packet 1]
name = Office
system 1 = total 10, inuse 7, borrowed 1, limit 2
module 2 = total 4, inuse 4
)";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A loopback port nobody listens on (bound and released at once).
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// One GET of a loopback HTTP endpoint: the whole response, head and body.
std::string HttpGet(int port, const std::string& path, const std::string& accept = "") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (accept.empty() ? "" : "Accept: " + accept + "\r\n") +
                                "Connection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char chunk[16384];
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        response.append(chunk, static_cast<std::size_t>(n));
      }
    }
  }
  if (fd >= 0) ::close(fd);
  return response;
}

// A loopback TCP connection to the port (IPv4 or IPv6), or -1.
int Connect(int port, bool v6 = false) {
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int connected = -1;
  if (v6) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    address.sin6_addr = in6addr_loopback;
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (connected != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the bytes as they are and reads what comes back until the server closes or `limit`
// passes; the connection is then closed.
std::string Exchange(int port, const std::string& bytes, std::chrono::milliseconds limit = 5s,
                     bool v6 = false) {
  const int fd = Connect(port, v6);
  if (fd < 0) return "(no connection)";
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string response = zor::test::ReadUntilClosed(fd, limit);
  ::close(fd);
  return response;
}

// The numbers of the status lines of the responses in `text`, in order.
std::vector<int> Statuses(const std::string& text) {
  std::vector<int> statuses;
  for (auto at = text.find("HTTP/1.1 "); at != std::string::npos;
       at = text.find("HTTP/1.1 ", at + 1)) {
    statuses.push_back(std::atoi(text.c_str() + at + 9));
  }
  return statuses;
}

// Resident memory of a process in kB.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// A listener that answers every connection with bytes no server sends, then hangs up.
class GarbageServer {
 public:
  GarbageServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0 || stopping_) {
          if (client >= 0) ::close(client);
          return;
        }
        static const char kJunk[] = "\x17\x03\x03 garbage, not a frame \xff\xfe\x00\x01\r\n\r\n";
        (void)::send(client, kJunk, sizeof kJunk, MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~GarbageServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  GarbageServer(const GarbageServer&) = delete;
  GarbageServer& operator=(const GarbageServer&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

struct Outcome {
  int status = -1;
  std::string out;
};

class MonitoringE2E : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BuiltProgram("zor-check").empty());
    ASSERT_FALSE(BuiltProgram("zor-exporter").empty());
    ASSERT_FALSE(BuiltProgram("zor-simulator").empty());
    ::setenv("ZOR_REGISTRY_DIR", (dir_.str() + "/registry").c_str(), 1);
    fs::create_directories(dir_.path() / "registry");
    fs::create_directories(dir_.path() / "data");
    ChildProcess setup(BuiltProgram("zor-setup"), {}, dir_.path() / "setup.err");
    ASSERT_EQ(setup.Finish(kProcessTimeout), 0) << setup.ErrorOutput();
    // Server files are looked for in the common data root, which points into the test's folder.
    std::ofstream(dir_.path() / "registry" / "HKLM.reg", std::ios::app)
        << "\n[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" << dir_.str()
        << "/data/\"\n";
  }

  void TearDown() override { ::unsetenv("ZOR_REGISTRY_DIR"); }

  // Starts a simulator of the scenario under a name of the test; its port, or 0.
  int StartServer(const std::string& name, const std::string& scenario,
                  std::vector<std::string> arguments = {}, int port = 0) {
    dir_.Write(name + ".scenario", scenario);
    std::vector<std::string> all{"--scenario",   dir_.str() + "/" + name + ".scenario",
                                 "--port",       std::to_string(port),
                                 "--log",        dir_.str() + "/" + name + ".log",
                                 "--report-dir", dir_.str() + "/" + name + "-logs"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto& process = processes_[name];
    process = std::make_unique<ChildProcess>(BuiltProgram("zor-simulator"), all,
                                             dir_.path() / (name + ".err"));
    const auto line = process->WaitForLine("listening on ", kProcessTimeout);
    return line ? std::stoi(line->substr(13)) : 0;
  }

  std::string ServerLog(const std::string& name) const {
    return zor::test::TempDir::Read(dir_.path() / (name + ".log"));
  }

  // The server file of `name`: its address, and the partner's when there is one.
  void WriteServerFile(const std::string& name, int port, int partnerPort = 0) {
    zor::test::WriteServerFile(dir_, name, port, partnerPort);
  }

  // The server file of `name` as an administrator writes it, addresses as given.
  void WriteServerFileText(const std::string& name, const std::string& primary,
                           const std::string& partner, const std::string& partnerIp) {
    const std::string text = "[RdsServer]\r\nNetworkAddress=" + primary +
                             "\r\n[ZorPartner]\r\nNetworkAddress=" + partner +
                             "\r\nIPAddress=" + partnerIp +
                             "\r\n[LastConnected]\r\nNetworkAddress=" + primary + "\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    dir_.Write("data/SRV-" + name + ".QRV", bytes);
  }
  // The server file's text (ASCII out of UTF-16LE).
  std::string ServerFileText(const std::string& name) const {
    std::string text;
    for (const std::string& line : zor::test::Utf16Lines(
             zor::test::TempDir::Read(dir_.path() / "data" / ("SRV-" + name + ".QRV")))) {
      text += line + "\n";
    }
    return text;
  }

  // zor-exporter for the server, polling every second; its HTTP port (0 when it did not start).
  int StartExporter(std::unique_ptr<ChildProcess>& exporter, const std::string& server,
                    std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{
        "-H", server, "--port", "0", "--poll-period", "1", "--min-poll-period", "1"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    exporter = std::make_unique<ChildProcess>(BuiltProgram("zor-exporter"), arguments,
                                              dir_.path() / "exporter.err");
    const auto line = exporter->WaitForLine("listening on ", kProcessTimeout);
    return line ? std::stoi(line->substr(line->rfind(':') + 1)) : 0;
  }

  Outcome Check(std::vector<std::string> arguments) {
    ChildProcess check(BuiltProgram("zor-check"), arguments, dir_.path() / "check.err");
    Outcome o;
    o.status = check.Finish(kProcessTimeout, &o.out);
    return o;
  }

  zor::test::TempDir dir_;
  std::map<std::string, std::unique_ptr<ChildProcess>> processes_;
};

// The check's line with the measured time of an answer made a constant.
std::string WithoutTime(const std::string& text) {
  return std::regex_replace(text, std::regex("'time'=[0-9.]+s"), "'time'=Ts");
}

std::string DateInDays(int days) {
  const std::time_t t = std::time(nullptr) + days * 86400;
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

TEST_F(MonitoringE2E, CheckGivesEachStateWithItsLine) {
  const int port = StartServer("MONSRV", kScenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("MONSRV", port);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // The end is at midnight 20 days ahead: 19 whole days and some hours are left.
  const std::string end = DateInDays(20);
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  } cases[] = {
      {{}, 0, "ZOR OK - MONSRV answers at " + address + " (standalone) | 'time'=Ts;;;0;\n"},
      {{"--check", "license-end"},
       1,
       "ZOR WARNING - the license of MONSRV ends in 19 days (" + end +
           ") | 'days_left'=19;30:;7:;;\n"},
      {{"--check", "license-end", "-w", "10:", "-c", "5:"},
       0,
       "ZOR OK - the license of MONSRV ends in 19 days (" + end + ") | 'days_left'=19;10:;5:;;\n"},
      {{"--check=license-end", "--critical=25:"},
       2,
       "ZOR CRITICAL - the license of MONSRV ends in 19 days (" + end +
           ") | 'days_left'=19;30:;25:;;\n"},
      {{"--check", "usage", "--item", "<System 1>", "-w", "6", "-c", "8"},
       1,
       "ZOR WARNING - <System 1>: 7 of 10 in use | '<System 1>'=7;6;8;0;10\n"},
      {{"--check", "usage", "--item", "module:2", "--percent", "-c", "~:90"},
       2,
       "ZOR CRITICAL - <Module 2>: 4 of 4 in use (100%) | '<Module 2>'=100%;;~:90;0;100\n"},
      {{"--check", "borrow", "--item", "system:1", "-w", "0"},
       1,
       "ZOR WARNING - <System 1>: 1 of 2 borrowed | '<System 1>'=1;0;;0;2\n"},
      {{"--check", "usage"},
       0,
       "ZOR OK - 11 of 14 in use over 2 systems and modules | '<System 1>'=7;;;0;10 "
       "'<Module 2>'=4;;;0;4\n"},
      {{"--check", "usage", "--item", "Plotter"},
       3,
       "ZOR UNKNOWN - no system or module 'Plotter' on MONSRV\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"-H", "MONSRV"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome o = Check(arguments);
    EXPECT_EQ(o.status, c.status) << o.out;
    EXPECT_EQ(WithoutTime(o.out), c.out);
  }
  // Every check logged off.
  const std::string log = ServerLog("MONSRV");
  EXPECT_EQ(Count(log, "\nlogon "), std::size(cases)) << log;
  EXPECT_EQ(Count(log, "\nlogoff "), std::size(cases)) << log;
}

TEST_F(MonitoringE2E, UnlimitedLicenseIsOk) {
  std::string scenario = kScenario;
  scenario.replace(scenario.find("today+20"), 8, "none");
  const int port = StartServer("MONSRV", scenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("MONSRV", port);
  const Outcome o = Check({"-H", "MONSRV", "--check", "license-end"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "ZOR OK - the license of MONSRV does not end\n");
}

TEST_F(MonitoringE2E, BadInputAndUnreachableOrGarbledServersAreUnknownWithAClearLine) {
  // Switches that do not parse: the reason, then the usage; nothing is asked.
  Outcome o = Check({"-H", "MONSRV", "-w", "ten"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(
      o.out.substr(0, o.out.find('\n') + 1),
      "ZOR UNKNOWN - the threshold 'ten' is no range (write 10, 10:, ~:10, 10:20 or @10:20)\n");
  EXPECT_NE(o.out.find("Usage: zor-check -H <server>"), std::string::npos);
  o = Check({"--check", "usage"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), "ZOR UNKNOWN - no server given (-H SERVER)\n");

  o = Check({"-H", "127.0.0.1:99999"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1),
            "ZOR UNKNOWN - the server address '127.0.0.1:99999' has no port from 1 to 65535\n");

  // A name with a line end and a "|" (its server file names a port nobody listens on) stays on
  // one line, before any performance data.
  WriteServerFileText("TWO\nLINES|X", "127.0.0.1:" + std::to_string(UnusedPort()), "", "");
  o = Check({"-H", "TWO\nLINES|X", "-t", "5"});
  EXPECT_EQ(o.status, 2) << o.out;
  EXPECT_EQ(o.out.rfind("ZOR CRITICAL - TWO LINES/X does not answer: ", 0), 0u) << o.out;
  EXPECT_EQ(Count(o.out, "\n"), 1u) << o.out;
  EXPECT_EQ(Count(o.out, "|"), 0u) << o.out;

  // Nobody listens: the server check is critical, the others cannot tell.
  WriteServerFile("DEADSRV", UnusedPort());
  o = Check({"-H", "DEADSRV", "--check", "usage"});
  EXPECT_EQ(o.status, 3) << o.out;
  EXPECT_EQ(
      o.out.rfind(
          "ZOR UNKNOWN - DEADSRV does not answer: The communication with the ZOR server failed.",
          0),
      0u)
      << o.out;
  EXPECT_EQ(Count(o.out, "\n"), 1u) << o.out;
  o = Check({"-H", "DEADSRV"});
  EXPECT_EQ(o.status, 2) << o.out;
  EXPECT_EQ(
      o.out.rfind(
          "ZOR CRITICAL - DEADSRV does not answer: The communication with the ZOR server failed.",
          0),
      0u)
      << o.out;

  // Something answers, but not as a server does.
  GarbageServer garbage;
  ASSERT_NE(garbage.Port(), 0);
  WriteServerFile("JUNKSRV", garbage.Port());
  o = Check({"-H", "JUNKSRV", "--check", "license-end"});
  EXPECT_EQ(o.status, 3) << o.out;
  EXPECT_EQ(
      o.out.rfind(
          "ZOR UNKNOWN - JUNKSRV does not answer: The communication with the ZOR server failed.",
          0),
      0u)
      << o.out;
  EXPECT_EQ(Count(o.out, "\n"), 1u) << o.out;
}

TEST_F(MonitoringE2E, ASlowServerEndsInItsOwnTimeout) {
  std::string scenario = kScenario;
  scenario.replace(scenario.find("end-date"), 0, "delay-operation = 13016\ndelay-ms = 20000\n");
  const int port = StartServer("SLOWSRV", scenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("SLOWSRV", port);
  // A server that has not answered when the time is up does not answer: the server check is
  // critical, the others cannot tell. Either way the check ends with its time.
  for (const bool serverCheck : {true, false}) {
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = serverCheck ? Check({"-H", "SLOWSRV", "-t", "1"})
                                  : Check({"-H", "SLOWSRV", "-t", "1", "--check", "usage"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, serverCheck ? 2 : 3) << o.out;
    EXPECT_EQ(o.out.rfind(serverCheck ? "ZOR CRITICAL - SLOWSRV does not answer: "
                                      : "ZOR UNKNOWN - SLOWSRV does not answer: ",
                          0),
              0u)
        << o.out;
    EXPECT_EQ(Count(o.out, "\n"), 1u) << o.out;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 3s);
  }
  EXPECT_NE(ServerLog("SLOWSRV").find("delaying operation="), std::string::npos);
}

TEST_F(MonitoringE2E, FailoverPairReportsTheActiveMember) {
  int primary = 0;
  int standby = 0;
  for (int attempt = 0; attempt < 3 && standby == 0; ++attempt) {
    const std::string first = std::to_string(UnusedPort());
    const std::string second = std::to_string(UnusedPort());
    const std::string scenario = std::string(kScenario) +
                                 "[failover]\nprimary = 127.0.0.1:" + first +
                                 "\nstandby = 127.0.0.1:" + second +
                                 "\nstandby-ip = 127.0.0.1\nprimary-address = 127.0.0.1:" + first +
                                 "\nstandby-active = auto\n";
    primary = StartServer("primary", scenario, {"--role", "primary"}, std::stoi(first));
    if (primary != 0) {
      standby = StartServer("standby", scenario, {"--role", "standby"}, std::stoi(second));
    }
  }
  ASSERT_NE(standby, 0);
  WriteServerFile("PAIRSRV", primary, standby);

  Outcome o = Check({"-H", "PAIRSRV"});
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(WithoutTime(o.out), "ZOR OK - PAIRSRV answers at 127.0.0.1:" + std::to_string(primary) +
                                    " (primary, active) | 'time'=Ts;;;0;\n");

  processes_["primary"]->Kill();
  // The standby takes over once it sees the primary gone (it looks once a second).
  const std::string expected = "ZOR OK - PAIRSRV answers at 127.0.0.1:" + std::to_string(standby) +
                               " (standby, active) | 'time'=Ts;;;0;\n";
  for (int attempt = 0; attempt < 20; ++attempt) {
    o = Check({"-H", "PAIRSRV"});
    if (o.status == 0) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(WithoutTime(o.out), expected);
}

// A server 200 ms away (each chunk held 100 ms each way) is waited for as long as -t allows and
// answers; one whose link stalls is CRITICAL only once -t has passed.
TEST_F(MonitoringE2E, CheckWaitsForAFarServerAsLongAsItsTimeoutAllows) {
  const int port = StartServer("FARSRV", kScenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  zor::test::DelayProxy far(port, 100ms);
  ASSERT_NE(far.Port(), 0);
  WriteServerFile("FARSRV", far.Port());

  auto start = std::chrono::steady_clock::now();
  Outcome o = Check({"-H", "FARSRV", "-t", "30", "--check", "usage", "--item", "module:2"});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.out, "ZOR OK - <Module 2>: 4 of 4 in use | '<Module 2>'=4;;;0;4\n");
  EXPECT_GT(took, 1s) << "the proxy did not hold the traffic";

  far.Stall(true);
  start = std::chrono::steady_clock::now();
  o = Check({"-H", "FARSRV", "-t", "2"});
  took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(o.status, 2) << o.out;
  EXPECT_EQ(o.out.rfind("ZOR CRITICAL - FARSRV does not answer: ", 0), 0u) << o.out;
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 4s);
  far.Stall(false);
}

// A pair whose server file names both servers by address and port, the standby also by a name
// this computer cannot resolve (with its IP address); the servers name each other by such names:
// the primary is lost, the standby answers, the primary comes back and is reached again, by
// zor-check and by zor-exporter, with the file as the administrator wrote it.
class PairE2E : public MonitoringE2E, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(PartnerByNameOrAddress, PairE2E, testing::Bool());

TEST_P(PairE2E, FailoverAndBackReachTheServersOfTheFile) {
  int primary = 0;
  int standby = 0;
  std::string scenario;
  for (int attempt = 0; attempt < 3 && standby == 0; ++attempt) {
    const std::string first = std::to_string(UnusedPort());
    scenario = std::string(kScenario) +
               "[failover]\nprimary = zorsrv01.invalid\nstandby = zorsrv02.invalid\n"
               "standby-ip = 127.0.0.1\nprimary-address = 127.0.0.1:" +
               first + "\nstandby-active = auto\n";
    primary = StartServer("primary", scenario, {"--role", "primary"}, std::stoi(first));
    if (primary != 0) standby = StartServer("standby", scenario, {"--role", "standby"});
  }
  ASSERT_NE(standby, 0);
  const std::string primaryAddress = "127.0.0.1:" + std::to_string(primary);
  // By name: as an administrator who knows the names writes it; by address: as the demo does.
  const std::string standbyAddress =
      (GetParam() ? "zorsrv02.invalid:" : "127.0.0.1:") + std::to_string(standby);
  WriteServerFileText("PAIRSRV", primaryAddress, standbyAddress, "127.0.0.1");
  const std::string written = ServerFileText("PAIRSRV");
  std::unique_ptr<ChildProcess> exporter;
  const int http = StartExporter(exporter, "PAIRSRV");
  ASSERT_NE(http, 0) << exporter->ErrorOutput();

  // Until the check says `expected` (the standby looks for its primary once a second).
  auto checkUntil = [&](const std::string& expected) {
    Outcome o;
    for (int attempt = 0; attempt < 40; ++attempt) {
      o = Check({"-H", "PAIRSRV"});
      if (WithoutTime(o.out) == expected) break;
      std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(WithoutTime(o.out), expected);
  };
  const std::string onPrimary =
      "ZOR OK - PAIRSRV answers at " + primaryAddress + " (primary, active) | 'time'=Ts;;;0;\n";
  checkUntil(onPrimary);
  EXPECT_EQ(ServerFileText("PAIRSRV"), written);

  processes_["primary"]->Kill();
  // Named as the file names it (a name that does not resolve is reached at its IP address).
  checkUntil("ZOR OK - PAIRSRV answers at " + standbyAddress +
             " (standby, active) | 'time'=Ts;;;0;\n");
  EXPECT_EQ(ServerFileText("PAIRSRV"), written);

  ASSERT_EQ(StartServer("primary-again", scenario, {"--role", "primary"}, primary), primary);
  checkUntil(onPrimary);
  EXPECT_EQ(ServerFileText("PAIRSRV"), written);

  // The exporter, polling all along, sees the primary again too.
  const std::string up = "zor_up{server=\"PAIRSRV\"} 1";
  const std::string role =
      "zor_server_role{server=\"PAIRSRV\",role=\"primary\",address=\"" + primaryAddress + "\"} 1";
  std::string metrics;
  for (int i = 0; i < 100; ++i) {
    metrics = HttpGet(http, "/metrics");
    if (metrics.find(up) != std::string::npos && metrics.find(role) != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(metrics.find(up), std::string::npos) << metrics;
  EXPECT_NE(metrics.find(role), std::string::npos) << metrics;
  EXPECT_EQ(ServerFileText("PAIRSRV"), written);
}

// Only a standby that is not serving answers: the line says what a person should look at.
TEST_F(MonitoringE2E, ALoneInactiveStandbySaysWhatToCheck) {
  const int dead = UnusedPort();
  const std::string scenario = std::string(kScenario) +
                               "[failover]\nprimary = zorsrv01.invalid\nstandby = "
                               "zorsrv02.invalid\nstandby-active = no\n";
  const int standby = StartServer("standby", scenario, {"--role", "standby"});
  ASSERT_NE(standby, 0);
  WriteServerFileText("PAIRSRV", "127.0.0.1:" + std::to_string(dead),
                      "127.0.0.1:" + std::to_string(standby), "127.0.0.1");
  const Outcome o = Check({"-H", "PAIRSRV"});
  EXPECT_EQ(o.status, 2) << o.out;
  EXPECT_EQ(o.out,
            "ZOR CRITICAL - PAIRSRV does not answer: only the standby server answered, and it is "
            "not active: the primary did not answer. Check that the primary's license service "
            "runs and is reachable, and that " +
                dir_.str() +
                "/data/SRV-PAIRSRV.QRV names the primary's address and port under [RdsServer] "
                "(QAV 16.07)\n");
}

// Clients that hold connections open, send one byte a second, pipeline, use other methods or
// send thousands of header fields, and five hundred at once: every scrape is still answered at
// once, each of them gets its answer, and SIGTERM ends the exporter at once.
TEST_F(MonitoringE2E, ExporterAnswersScrapesWhateverTheOtherClientsDo) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  const int port = StartServer("MONSRV", kScenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("MONSRV", port);
  std::unique_ptr<ChildProcess> exporter;
  const int http = StartExporter(exporter, "MONSRV");
  ASSERT_NE(http, 0) << exporter->ErrorOutput();
  const std::string scrape =
      "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

  // 200 slow clients, each sending its request one byte a second.
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    const int fd = Connect(http);
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (std::size_t k = 0; k < scrape.size() && !stop; ++k) {
      for (const int fd : slow) (void)::send(fd, &scrape[k], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(100ms);
    }
  });
  for (int i = 0; i < 6; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string got = Exchange(http, scrape, 3s);
    EXPECT_EQ(Statuses(got), std::vector<int>{200}) << got.substr(0, 300);
    EXPECT_NE(got.find("zor_up{server=\"MONSRV\"}"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    std::this_thread::sleep_for(200ms);
  }

  // Two requests in one go are answered in order.
  std::string got = Exchange(http,
                             "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n"
                             "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(Statuses(got), (std::vector<int>{200, 200})) << got.substr(0, 300);
  EXPECT_NE(got.find("the metrics are at /metrics"), std::string::npos);
  got = Exchange(http, "HEAD /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(Statuses(got), std::vector<int>{200});
  EXPECT_EQ(got.find("zor_up"), std::string::npos) << got;
  EXPECT_EQ(Statuses(Exchange(http, "GET /nothing HTTP/1.1\r\nConnection: close\r\n\r\n")),
            std::vector<int>{404});

  // Other methods, header fields past the limits, and heads that are no HTTP/1.x.
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    got = Exchange(http, std::string(method) +
                             " /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(Statuses(got), std::vector<int>{405}) << method << ": " << got;
    EXPECT_NE(got.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << got;
  }
  const auto fields = [](int count, const std::string& field) {
    std::string request = "GET /metrics HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i) request += field;
    return request + "Connection: close\r\n\r\n";
  };
  EXPECT_EQ(Statuses(Exchange(http, fields(10000, "X-Field: value\r\n"))), std::vector<int>{431});
  EXPECT_EQ(Statuses(Exchange(http, fields(120, "A: b\r\n"))), std::vector<int>{431});
  EXPECT_EQ(Statuses(Exchange(http, fields(60, "A: b\r\n"))), std::vector<int>{200});
  EXPECT_EQ(Statuses(Exchange(http, "GET /metrics HTTP/2.0\r\n\r\n")), std::vector<int>{505});
  EXPECT_EQ(Statuses(Exchange(http, "GET /metrics\r\n\r\n")), std::vector<int>{400});
  EXPECT_EQ(Statuses(Exchange(http, "GET /metrics HTTP/1.1\r\nBad Field: x\r\n\r\n")),
            std::vector<int>{400});

  // Five hundred clients at once, each answered.
  std::vector<int> crowd;
  for (int i = 0; i < 500; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(http));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_GE(fd, 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << std::strerror(errno);
    crowd.push_back(fd);
  }
  std::vector<std::string> answers(crowd.size());
  std::vector<bool> sent(crowd.size(), false), ended(crowd.size(), false);
  const auto crowdEnd = std::chrono::steady_clock::now() + 15s;
  std::size_t open = crowd.size();
  while (open > 0 && std::chrono::steady_clock::now() < crowdEnd) {
    std::vector<pollfd> fds;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      fds.push_back(
          pollfd{ended[i] ? -1 : crowd[i], static_cast<short>(sent[i] ? POLLIN : POLLOUT), 0});
    }
    if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      if (ended[i] || fds[i].revents == 0) continue;
      if (!sent[i]) {
        sent[i] = ::send(crowd[i], scrape.data(), scrape.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(scrape.size());
        if (!sent[i]) ended[i] = true, --open;
        continue;
      }
      char chunk[16384];
      const ssize_t n = ::read(crowd[i], chunk, sizeof chunk);
      if (n > 0) {
        answers[i].append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        ended[i] = true;
        --open;
      }
    }
  }
  int answered = 0;
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    answered += Statuses(answers[i]) == std::vector<int>{200};
    ::close(crowd[i]);
  }
  EXPECT_EQ(answered, 500);

  // The slow clients are still there; the end does not wait for them.
  const auto stopping = std::chrono::steady_clock::now();
  exporter->Signal(SIGTERM);
  EXPECT_EQ(exporter->Finish(kProcessTimeout), 0) << exporter->ErrorOutput();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1500ms);
  stop = true;
  trickle.join();
  for (const int fd : slow) ::close(fd);
}

// The exporter's address is its own: a second one on the same port ends with 2, and an IPv6
// address is said in brackets.
TEST_F(MonitoringE2E, ExporterListensAloneAndSaysWhere) {
  const int port = StartServer("MONSRV", kScenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("MONSRV", port);
  std::unique_ptr<ChildProcess> first;
  const int http = StartExporter(first, "MONSRV");
  ASSERT_NE(http, 0) << first->ErrorOutput();
  ChildProcess second(BuiltProgram("zor-exporter"),
                      {"-H", "MONSRV", "--port", std::to_string(http)}, dir_.path() / "second.err");
  EXPECT_EQ(second.Finish(kProcessTimeout), 2);
  EXPECT_NE(second.ErrorOutput().find("cannot listen on 127.0.0.1 port " + std::to_string(http)),
            std::string::npos)
      << second.ErrorOutput();
  EXPECT_EQ(Statuses(HttpGet(http, "/")), std::vector<int>{200});

  const int v6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  loopback.sin6_addr = in6addr_loopback;
  const bool hasV6 =
      v6 >= 0 && ::bind(v6, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
  if (v6 >= 0) ::close(v6);
  if (!hasV6) GTEST_SKIP() << "no IPv6 loopback on this machine";
  ChildProcess onV6(BuiltProgram("zor-exporter"),
                    {"-H", "MONSRV", "--listen", "::1", "--port", "0"}, dir_.path() / "v6.err");
  const auto line = onV6.WaitForLine("listening on ", kProcessTimeout);
  ASSERT_TRUE(line) << onV6.ErrorOutput();
  ASSERT_EQ(line->rfind("listening on [::1]:", 0), 0u) << *line;
  const int v6Port = std::stoi(line->substr(line->rfind(':') + 1));
  EXPECT_EQ(Statuses(Exchange(v6Port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", 5s, true)),
            std::vector<int>{200});
}

TEST_F(MonitoringE2E, ExporterUnderManyScrapesAsksOnlyOnItsPeriodAndKeepsItsMemory) {
  const int port = StartServer("MONSRV", kScenario, {"--role", "standalone"});
  ASSERT_NE(port, 0);
  WriteServerFile("MONSRV", port);
  ChildProcess exporter(
      BuiltProgram("zor-exporter"),
      {"-H", "MONSRV", "--port", "0", "--poll-period", "1", "--min-poll-period", "1"},
      dir_.path() / "exporter.err");
  const auto line = exporter.WaitForLine("listening on 127.0.0.1:", kProcessTimeout);
  ASSERT_TRUE(line) << exporter.ErrorOutput();
  const int http = std::stoi(line->substr(line->rfind(':') + 1));
  // The first poll's answers.
  std::string metrics;
  for (int i = 0; i < 500 && metrics.find("zor_up{server=\"MONSRV\"} 1") == std::string::npos;
       ++i) {
    metrics = HttpGet(http, "/metrics");
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(metrics.find("zor_up{server=\"MONSRV\"} 1"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  EXPECT_NE(
      metrics.find("zor_license_in_use{server=\"MONSRV\",kind=\"system\",number=\"1\","
                   "name=\"<System 1>\",packet=\"1\",packet_name=\"Office\",pool=\"false\"} 7"),
      std::string::npos)
      << metrics;
  const std::string open = HttpGet(http, "/metrics", "application/openmetrics-text; version=1.0.0");
  EXPECT_NE(open.find("Content-Type: application/openmetrics-text"), std::string::npos);
  EXPECT_EQ(open.substr(open.size() - 6), "# EOF\n");

  // Warm up the endpoint's threads and buffers, then measure.
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(HttpGet(http, "/metrics").empty());
  const long before = ResidentKb(exporter.Pid());
  const std::size_t logonsBefore = Count(ServerLog("MONSRV"), "\nlogon ");
  const auto start = std::chrono::steady_clock::now();
  constexpr int kScrapes = 3000;
  for (int i = 0; i < kScrapes; ++i) ASSERT_FALSE(HttpGet(http, "/metrics").empty());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long after = ResidentKb(exporter.Pid());
  const std::size_t polls = Count(ServerLog("MONSRV"), "\nlogon ") - logonsBefore;

  // One poll a second at most, whatever the scrapes; each poll logs off again.
  EXPECT_LE(polls, static_cast<std::size_t>(seconds) + 1) << kScrapes << " scrapes in " << seconds;
  EXPECT_LE(after - before, 1024) << "resident kB before " << before << ", after " << after;
  exporter.Signal(SIGTERM);
  EXPECT_EQ(exporter.Finish(kProcessTimeout), 0) << exporter.ErrorOutput();
  const std::string log = ServerLog("MONSRV");
  EXPECT_EQ(Count(log, "\nlogon "), Count(log, "\nlogoff ")) << log;
}

}  // namespace
