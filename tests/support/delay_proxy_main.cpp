// The delaying proxy for shell scripts: forwards 127.0.0.1:<port it prints> to a loopback port,
// holding each chunk in each direction. SIGUSR1 stalls it, SIGUSR2 lets traffic pass again,
// SIGTERM or SIGINT end it.
//
//   zor-test-delay-proxy <target port> <milliseconds>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/DelayProxy.h"

int main(int argc, char** argv) {
  const int port = argc == 3 ? std::atoi(argv[1]) : 0;
  const long delay = argc == 3 ? std::atol(argv[2]) : -1;
  if (port <= 0 || port > 65535 || delay < 0) {
    std::fprintf(stderr, "usage: zor-test-delay-proxy <target port> <milliseconds>\n");
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  for (const int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  zor::test::DelayProxy proxy(port, std::chrono::milliseconds(delay));
  if (proxy.Port() == 0) {
    std::fprintf(stderr, "zor-test-delay-proxy: cannot listen\n");
    return 1;
  }
  std::printf("listening on %s\n", proxy.Address().c_str());
  std::fflush(stdout);
  for (int taken = 0; sigwait(&signals, &taken) == 0;) {
    if (taken == SIGUSR1 || taken == SIGUSR2) {
      proxy.Stall(taken == SIGUSR1);
    } else {
      break;
    }
  }
  return 0;
}
