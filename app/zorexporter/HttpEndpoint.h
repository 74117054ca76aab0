// A small HTTP/1.1 server for a metrics endpoint that must stay up under slow and hostile
// clients: one thread waits on every connection at once (so slow clients cannot take workers
// away from a scrape), each request head must arrive whole within a time limit and within size
// and field-count limits, pipelined requests are answered in order, and Stop() ends it at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/zorexporter/HttpRequestHead.h"

namespace zor {

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> fields;  // further header fields
};

struct HttpEndpointLimits {
  HttpHeadLimits head;
  // From a connection's start (or its last answer) until a whole request head has come.
  std::chrono::milliseconds headTime{10000};
  // For an answer to be taken by the client.
  std::chrono::milliseconds writeTime{10000};
  // Connections at once; past it the one that has waited longest for its head is closed.
  std::size_t maxConnections = 1000;
  int backlog = 4096;  // the kernel lowers it to its own limit
};

class HttpEndpoint {
 public:
  // Answers one request: GET and HEAD only reach it (other methods get 405 here).
  using Handler = std::function<HttpAnswer(const HttpRequestHead&)>;

  explicit HttpEndpoint(Handler handler, HttpEndpointLimits limits = {});
  ~HttpEndpoint();
  HttpEndpoint(const HttpEndpoint&) = delete;
  HttpEndpoint& operator=(const HttpEndpoint&) = delete;

  // Binds the address (an IPv4 or IPv6 address, with or without brackets, or a name) and port
  // (0: a free one) and listens. False with `error` set when it cannot, a port in use included:
  // the address is never shared with another process.
  bool Listen(const std::string& address, int port, std::string& error);
  int Port() const { return port_; }
  // "address:port", an IPv6 address in brackets.
  std::string Where() const;

  // Serves until Stop(); false when waiting on the connections failed.
  bool Run();
  // From any thread: Run() returns promptly, its connections closed.
  void Stop();

 private:
  struct Connection;
  // Takes the connections waiting; false when out of descriptors.
  bool Accept();
  bool Read(Connection& connection);
  void Answer(Connection& connection);
  void Queue(Connection& connection, const HttpAnswer& answer, bool head, bool close);
  bool Write(Connection& connection);
  void CloseOldestWaiting();

  Handler handler_;
  HttpEndpointLimits limits_;
  int listener_ = -1;
  int wake_ = -1;  // an eventfd that Stop() writes
  int port_ = 0;
  std::string host_;
  bool v6_ = false;
  std::atomic<bool> stopping_{false};
  std::vector<Connection> connections_;
  std::uint64_t accepted_ = 0;
};

}  // namespace zor
