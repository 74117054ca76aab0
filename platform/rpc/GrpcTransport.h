// The component runtime's transport to remote hosts, over gRPC: the activator that
// CoCreateInstanceEx uses for every host outside the in-process table.
//
// Address "host" or "host:port" ("[v6]:port"); without a port, kDefaultServerPort. Every call has
// a deadline (TransportOptions::deadline). With a CA file the channel is TLS and the server's
// certificate must be signed by that CA and name the host; without one the channel is plain, and
// an identity's password is then sent to loopback addresses only (anywhere else activation fails
// with E_ACCESSDENIED before anything is sent).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ComponentRuntime.h"

namespace zor::platform {

// The port a ZOR server listens on when its address names none.
inline constexpr std::uint16_t kDefaultServerPort = 47110;
// How long one call (activation included) may take before it fails with HR_TIMEOUT.
inline constexpr std::chrono::milliseconds kDefaultCallDeadline{5000};

struct TransportOptions {
  // The time one call may take, connecting to the host included: a host a slow link away is
  // waited for as long as this allows.
  std::chrono::milliseconds deadline = kDefaultCallDeadline;
  // A point in time no call outlasts, whatever its own deadline (a check's whole time).
  std::chrono::system_clock::time_point endBy = std::chrono::system_clock::time_point::max();
  // PEM file of the CA that signs the servers' certificates; non-empty turns TLS on.
  std::string tlsCaFile;
  // The name the server certificate must carry, when it is not the host name of the address.
  std::string tlsServerName;

  // From the environment: ZOR_TLS_CA (CA file), ZOR_TLS_SERVER_NAME, ZOR_CALL_DEADLINE_MS
  // (a positive number of milliseconds; anything else keeps the default).
  static TransportOptions FromEnvironment();
};

// A remote activator over gRPC with these options.
std::shared_ptr<IRemoteActivator> MakeGrpcActivator(const TransportOptions& options);

// Makes the gRPC transport the runtime's remote activator; programs call this once at start-up.
void InstallGrpcTransport(const TransportOptions& options = TransportOptions::FromEnvironment());

}  // namespace zor::platform
