// zor-simulator: serves a simulated ZOR server over the component runtime's gRPC transport.
//
//   zor-simulator --scenario FILE [--port 47110] [--host 127.0.0.1] [--role R] [--log FILE]
//                 [--report-dir DIR] [--generations 1,2,3] [--partner-address HOST:PORT]
//                 [--busy N] [--busy-burst N] [--tls-cert FILE --tls-key FILE]
//                 [--codepage Windows-1252] [--report-batches yes|no]
//
// Prints "listening on <port>" when it accepts calls. SIGTERM or SIGINT end it; SIGUSR1 makes
// the next --busy-burst calls busy; SIGUSR2 switches a standby between active and not active.
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/HeapTuning.h"
#include "platform/rpc/GrpcComponentServer.h"
#include "platform/rpc/GrpcTransport.h"
#include "tools/simulator/SimServer.h"
#include "zor-simulator_usage.h"

namespace {

// Prints the problem, if there is one, before the usage text, and returns exit code 2, which main
// returns directly for every bad or missing option.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "zor-simulator: " << problem << "\n";
  std::cerr << zor::kProgramUsage.text;
  return 2;
}

// Reads the whole string as one base-10 number; it fails on empty text, overflow, trailing
// characters or a value outside [low, high], leaving *out untouched so the caller's default stays.
// For example, "70000" as a port fails against the high bound 65535.
bool ParseInt(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// The whole of a file or a pipe alike; 0 or the errno of the failed call.
int ReadAll(const std::string& path, std::string& text) {
  // A failed open returns its errno at once, so text stays as it was.
  zor::platform::FileSystem& files = zor::platform::SystemFileSystem();
  int fd = -1;
  if (const int rc = files.Open(path, zor::platform::kOpenRead, 0, fd); rc != 0) return rc;
  const zor::platform::FileHandle file(fd);
  char chunk[65536];
  // Reads 64 KiB chunks until a read returns zero bytes, so a pipe of unknown length is read
  // whole; a failed read returns its errno with the chunks read so far already appended.
  for (;;) {
    std::size_t got = 0;
    if (const int rc = files.Read(fd, chunk, sizeof chunk, got); rc != 0) return rc;
    if (got == 0) return 0;
    text.append(chunk, got);
  }
}

// True only when the directories could be made and the path is then a directory.
bool MakeFolder(const std::string& path) {
  return zor::platform::MakeDirectories(path) == 0 && zor::platform::IsDirectory(path);
}

// Whole seconds since the epoch in UTC; used both as the server's clock and as "now" when the
// scenario is parsed.
std::int64_t NowUtc() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  zor::platform::KeepLargeBlocksForReuse();
  zor::platform::ShareOneHeapAcrossThreads();
  std::string scenarioFile, host = "127.0.0.1", logFile, reportDir, generations, partner;
  std::string tlsCert, tlsKey, role;
  bool reportBatches = true;
  long port = zor::platform::kDefaultServerPort;
  long busy = 0;
  long burst = 3;
  // Every option takes a value, so i moves on by two per option.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A trailing option without a value, such as a final "--port", ends the program with "missing
    // value after --port".
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--scenario") {
      scenarioFile = value;
    } else if (arg == "--port") {
      if (!ParseInt(value, 0, 65535, &port)) return Usage("bad port " + value);
    } else if (arg == "--host") {
      host = value;
    } else if (arg == "--role") {
      role = value;
      if (role != "standalone" && role != "primary" && role != "standby") {
        return Usage("role is standalone, primary or standby");
      }
    } else if (arg == "--log") {
      logFile = value;
    } else if (arg == "--report-dir") {
      reportDir = value;
    } else if (arg == "--generations") {
      generations = value;
    } else if (arg == "--partner-address") {
      partner = value;
    } else if (arg == "--busy") {
      if (!ParseInt(value, 0, 1000000, &busy)) return Usage("bad count " + value);
    } else if (arg == "--busy-burst") {
      if (!ParseInt(value, 1, 1000000, &burst)) return Usage("bad count " + value);
    } else if (arg == "--tls-cert") {
      tlsCert = value;
    } else if (arg == "--tls-key") {
      tlsKey = value;
    } else if (arg == "--report-batches") {
      if (value != "yes" && value != "no") return Usage("--report-batches is yes or no");
      reportBatches = value == "yes";
    } else if (arg == "--codepage") {
      // The code page is set as soon as the option is read, before the scenario file is read
      // below.
      if (!zor::SetEightBitCodePage(zor::FromUtf8(value)))
        return Usage("unknown code page " + value);
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (scenarioFile.empty()) return Usage("no --scenario");
  // A certificate without a key, or a key without a certificate, is refused.
  if (tlsCert.empty() != tlsKey.empty()) return Usage("--tls-cert and --tls-key go together");

  using zor::tools::SimRole;
  // An empty --role parses the scenario as standalone.
  const SimRole parseRole = role == "standby"   ? SimRole::Standby
                            : role == "primary" ? SimRole::Primary
                                                : SimRole::Standalone;
  std::string scenarioText;
  if (ReadAll(scenarioFile, scenarioText) != 0) {
    std::cerr << "zor-simulator: cannot read " << scenarioFile << "\n";
    return 1;
  }
  std::istringstream in(scenarioText);
  zor::tools::SimScenario scenario;
  std::string error;
  if (!zor::tools::SimScenario::Parse(in, parseRole, NowUtc(), &scenario, &error)) {
    std::cerr << "zor-simulator: " << scenarioFile << ": " << error << "\n";
    return 1;
  }
  // Without --role, a scenario that names a primary or a standby is served as the primary.
  if (role.empty() && (!scenario.primaryName.empty() || !scenario.standbyName.empty())) {
    scenario.role = SimRole::Primary;
  }
  // The list is checked by wrapping it in a one-key scenario text, "[server]\ngenerations =
  // 1,3\n", and parsing that; only its generations are taken over.
  if (!generations.empty()) {
    std::istringstream list("[server]\ngenerations = " + generations + "\n");
    zor::tools::SimScenario only;
    if (!zor::tools::SimScenario::Parse(list, SimRole::Standalone, 0, &only, &error)) {
      return Usage("bad generations " + generations);
    }
    scenario.generations = only.generations;
  }
  if (!partner.empty()) scenario.primaryAddress = partner;
  // --busy adds to the scenario's own busy count rather than replacing it.
  scenario.busyCalls += static_cast<std::int32_t>(busy);

  // A relative report folder from the scenario is resolved against the scenario file's folder:
  // "cfg/a.ini" with folder "rep" gives "cfg/rep". A scenario path without a slash leaves the
  // folder relative to the working directory.
  if (reportDir.empty() && !scenario.reportFolder.empty()) {
    reportDir = scenario.reportFolder;
    if (reportDir.front() != '/') {
      const auto slash = scenarioFile.rfind('/');
      if (slash != std::string::npos) reportDir = scenarioFile.substr(0, slash + 1) + reportDir;
    }
  }
  // With no folder from either source, a fresh folder under /tmp is made; mkdtemp fills in the X's
  // of templ in place.
  if (reportDir.empty()) {
    char templ[] = "/tmp/zor-simulator-XXXXXX";
    if (::mkdtemp(templ) == nullptr) {
      std::cerr << "zor-simulator: cannot make a report folder: " << std::strerror(errno) << "\n";
      return 1;
    }
    reportDir = templ;
  }
  if (!MakeFolder(reportDir)) {
    std::cerr << "zor-simulator: cannot make the report folder " << reportDir << "\n";
    return 1;
  }
  // The folder is printed so that a caller can find the day files written there.
  std::cerr << "zor-simulator: report folder " << reportDir << "\n";

  std::FILE* log = nullptr;
  if (!logFile.empty()) {
    log = std::fopen(logFile.c_str(), "w");
    if (log == nullptr) {
      std::cerr << "zor-simulator: cannot write " << logFile << ": " << std::strerror(errno)
                << "\n";
      return 1;
    }
  }

  // The signals are taken by this thread alone, in sigwait below; block them before gRPC makes
  // its threads, which inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // The server is made only after the signal mask is set, as the comment above requires.
  zor::tools::CSimServer server(scenario, reportDir, log, NowUtc);
  server.SetReportBatches(reportBatches);
  if (!server.Start(&error)) {
    std::cerr << "zor-simulator: " << error << "\n";
    return 1;
  }
  zor::platform::GrpcComponentServer::Options options;
  options.listenHost = host;
  options.port = static_cast<std::uint16_t>(port);
  options.tlsCertFile = tlsCert;
  options.tlsKeyFile = tlsKey;
  auto grpcServer = zor::platform::GrpcComponentServer::Start(options, server.Host(), &error);
  if (grpcServer == nullptr) {
    std::cerr << "zor-simulator: " << error << "\n";
    return 1;
  }
  // The port printed is the one the running gRPC server reports, not options.port; std::endl
  // flushes the line so a parent reading stdout sees it at once.
  std::cout << "listening on " << grpcServer->Port() << std::endl;

  // Starts not forced, so the first SIGUSR2 sets "yes", the next "no", and so on; "auto" is never
  // set again.
  bool forcedActive = false;
  for (;;) {
    int received = 0;
    // A failed wait is retried rather than taken as a signal.
    if (sigwait(&signals, &received) != 0) continue;
    if (received == SIGUSR1) {
      server.AddBusyCalls(static_cast<int>(burst));
    } else if (received == SIGUSR2) {
      forcedActive = !forcedActive;
      server.SetStandbyActive(forcedActive ? "yes" : "no");
    } else {
      break;
    }
  }
  // The gRPC server is shut down and destroyed before the log closes, so no call still being
  // answered writes its question to a closed file.
  grpcServer->Shutdown();
  grpcServer.reset();
  if (log != nullptr) std::fclose(log);
  return 0;
}
