// zor-exporter: serves a ZOR server's licenses, connections, license end and failover role as
// metrics over HTTP (/metrics). It asks the server on its own period and serves the last answers.
//
// Prints "listening on <address>:<port>" once it accepts scrapes (an IPv6 address in brackets).
// SIGTERM or SIGINT end it with exit status 0 at once; a bad command line or an address it cannot
// listen on (a port in use included) end it with 2.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/LITNameSource.h"
#include "app/MonitoringStart.h"
#include "app/zorexporter/ExporterSwitches.h"
#include "app/zorexporter/HttpEndpoint.h"
#include "app/zorexporter/MetricsPoller.h"
#include "monitoring/MetricsText.h"
#include "monitoring/SnapshotTaker.h"
#include "platform/rpc/GrpcTransport.h"
#include "zor-exporter_usage.h"

namespace {

// How long the end waits for a poll under way.
constexpr std::chrono::milliseconds kStopWait{1000};

// Many scrapers at once need a descriptor each: the soft limit goes up to what is allowed.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 4096);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  std::string error;
  const auto switches =
      zor::ParseExporterSwitches(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!switches) {
    std::fprintf(stderr, "zor-exporter: %s\n%s", error.c_str(), zor::kProgramUsage.text.data());
    return 2;
  }

  // The signals are taken by a thread of their own; every other thread keeps them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  zor::platform::InstallGrpcTransport();
  zor::CMonitorManagerCL manager;
  zor::CLITFile nameTable;
  zor::StartMonitoringProgram(manager, nameTable);
  const zor::CLITNameSource names(nameTable);
  const zor::String server = zor::FromLocal(switches->server);

  zor::MetricsPoller poller(
      switches->server, [&] { return zor::monitoring::TakeSnapshot(manager, server, &names); },
      std::chrono::seconds(switches->pollSeconds),
      [](const zor::monitoring::ServerSnapshot& snapshot) {
        if (snapshot.up) {
          std::fprintf(stderr, "zor-exporter: %s answers at %s (%s)\n", snapshot.serverName.c_str(),
                       snapshot.address.c_str(), zor::monitoring::RoleName(snapshot.role));
        } else {
          std::fprintf(stderr, "zor-exporter: %s does not answer: %s\n",
                       snapshot.serverName.c_str(), snapshot.failure.c_str());
        }
      });

  zor::HttpEndpoint http([&poller](const zor::HttpRequestHead& request) {
    zor::HttpAnswer answer;
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/metrics") {
      const auto texts = poller.Latest();
      if (request.Field("Accept").find("application/openmetrics-text") != std::string::npos) {
        answer.contentType = zor::monitoring::kOpenMetricsContentType;
        answer.body = texts->openMetrics;
      } else {
        answer.contentType = zor::monitoring::kPrometheusContentType;
        answer.body = texts->prometheus;
      }
    } else if (path == "/") {
      answer.body = "zor-exporter: the metrics are at /metrics\n";
    } else {
      answer.status = 404;
      answer.body = "404 Not Found\n";
    }
    return answer;
  });
  RaiseDescriptorLimit();
  std::string reason;
  if (!http.Listen(switches->listenAddress, switches->port, reason)) {
    std::fprintf(stderr, "zor-exporter: cannot listen on %s port %d: %s\n",
                 switches->listenAddress.c_str(), switches->port, reason.c_str());
    return 2;
  }
  poller.Start();
  std::thread stopper([&http, &signals] {
    int taken = 0;
    sigwait(&signals, &taken);
    http.Stop();
  });
  std::printf("listening on %s\n", http.Where().c_str());
  std::fflush(stdout);
  const bool served = http.Run();
  // Ended by a signal, or the endpoint failed: either way the stopper is released.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  // A poll under way may wait on a far or stalled server for its whole deadline; the end does
  // not: the server sees the session end with the connection.
  if (!poller.StopWithin(kStopWait)) std::_Exit(served ? 0 : 1);
  manager.ReleaseProcessResources();
  if (!served) {
    std::fprintf(stderr, "zor-exporter: the endpoint failed: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
