// Serves a component host over gRPC: what a ZOR server (zor-simulator, test servers) runs so that
// monitors can activate its objects and call them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ComponentRuntime.h"

namespace zor::platform {

class GrpcComponentServer {
 public:
  struct Options {
    std::string listenHost = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port, see Port()
    // PEM files of the server certificate and its key; both set turn TLS on.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // How many objects may be alive at once; activations beyond answer E_OUTOFMEMORY.
    std::size_t maxObjects = 4096;
  };

  // Starts serving `host`. Null with a reason in `error` when the port cannot be bound or the
  // TLS files cannot be read.
  static std::unique_ptr<GrpcComponentServer> Start(const Options& options,
                                                    std::shared_ptr<IComponentHost> host,
                                                    std::string* error);
  ~GrpcComponentServer();
  GrpcComponentServer(const GrpcComponentServer&) = delete;
  GrpcComponentServer& operator=(const GrpcComponentServer&) = delete;

  std::uint16_t Port() const;
  // Stops accepting calls; calls in progress are given up to `grace` to end.
  void Shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(500));
  // Blocks until Shutdown (from another thread or a signal handler's helper thread).
  void Wait();
  // Objects currently alive; for tests.
  std::size_t ObjectCount() const;

 private:
  struct State;
  explicit GrpcComponentServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zor::platform
