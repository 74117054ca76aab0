// The head of an HTTP/1.x request (request line and header fields) read from the bytes a client
// sent so far, with the limits that keep a hostile client from holding memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zor {

struct HttpRequestHead {
  std::string method;
  std::string target;
  int minorVersion = 1;  // HTTP/1.0 or HTTP/1.1
  std::vector<std::pair<std::string, std::string>> fields;
  bool keepAlive = true;  // the connection may carry the next request
  bool hasBody = false;   // a body follows (which this server never reads)

  // The first field of that name (any case), or empty.
  std::string Field(std::string_view name) const;
};

struct HttpHeadLimits {
  std::size_t maxBytes = 16 * 1024;  // request line and fields together
  std::size_t maxFields = 100;
};

enum class HeadOutcome {
  Incomplete,  // more bytes are needed
  Complete,    // head parsed; `consumed` bytes are its own
  Malformed,   // 400
  TooLarge,    // 431: too many bytes or fields
  NotHttp1,    // 505: another protocol version
};

// Reads the head at the start of `bytes` (empty lines before it are skipped, as HTTP/1.1 allows).
HeadOutcome ParseRequestHead(std::string_view bytes, const HttpHeadLimits& limits,
                             HttpRequestHead& head, std::size_t& consumed);

}  // namespace zor
