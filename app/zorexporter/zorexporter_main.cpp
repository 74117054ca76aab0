// zor-exporter: serves a ZOR server's licenses, connections, license end and failover role as
// metrics over HTTP (/metrics). It asks the server on its own period and serves the last answers.
//
// Prints "listening on <address>:<port>" once it accepts scrapes. SIGTERM or SIGINT end it with
// exit status 0; a bad command line or an address it cannot bind end it with 2.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/LITNameSource.h"
#include "app/MonitoringStart.h"
#include "app/zorexporter/ExporterSwitches.h"
#include "app/zorexporter/MetricsPoller.h"
#include "monitoring/MetricsText.h"
#include "monitoring/SnapshotTaker.h"
#include "platform/rpc/GrpcTransport.h"
#include "zor-exporter_usage.h"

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

  httplib::Server http;
  http.Get("/metrics", [&poller](const httplib::Request& request, httplib::Response& response) {
    const auto texts = poller.Latest();
    if (request.get_header_value("Accept").find("application/openmetrics-text") !=
        std::string::npos) {
      response.set_content(texts->openMetrics, zor::monitoring::kOpenMetricsContentType);
    } else {
      response.set_content(texts->prometheus, zor::monitoring::kPrometheusContentType);
    }
  });
  http.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("zor-exporter: the metrics are at /metrics\n", "text/plain");
  });

  const int port =
      switches->port == 0
          ? http.bind_to_any_port(switches->listenAddress)
          : (http.bind_to_port(switches->listenAddress, switches->port) ? switches->port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "zor-exporter: cannot listen on %s:%d\n", switches->listenAddress.c_str(),
                 switches->port);
    return 2;
  }
  poller.Start();
  std::thread stopper([&http, &signals] {
    int taken = 0;
    sigwait(&signals, &taken);
    http.stop();
  });
  std::printf("listening on %s:%d\n", switches->listenAddress.c_str(), port);
  std::fflush(stdout);
  http.listen_after_bind();
  // Ended by a signal, or the server failed: either way the stopper is released.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  poller.Stop();
  manager.ReleaseProcessResources();
  return 0;
}
