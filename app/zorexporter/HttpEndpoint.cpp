#include "app/zorexporter/HttpEndpoint.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace zor {
namespace {

using Clock = std::chrono::steady_clock;

// After an answer that closes the connection, what the client still sends is read away for this
// long, so that the closing does not reset the connection under the answer.
constexpr std::chrono::milliseconds kDrainTime{2000};
// Answers waiting to be sent on one connection before its next requests are read.
constexpr std::size_t kMaxPendingAnswerBytes = 1024 * 1024;
// Connections taken in one go, so that a flood does not starve the ones already open.
constexpr int kAcceptsPerRound = 64;
constexpr std::size_t kReadChunk = 16 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

HttpAnswer Refusal(int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = std::to_string(status) + " " + Reason(status) + "\n";
  return answer;
}

}  // namespace

struct HttpEndpoint::Connection {
  int fd = -1;
  std::uint64_t order = 0;
  std::string in;
  std::string out;
  std::size_t sent = 0;
  Clock::time_point due;    // the head's, the answer's or the draining's end
  bool closeAfter = false;  // close once the answers are sent
  bool draining = false;    // answered and shut for writing; reading away until the end
  bool peerDone = false;    // the client sent its end
  bool dead = false;

  bool Writing() const { return sent < out.size(); }
};

HttpEndpoint::HttpEndpoint(Handler handler, HttpEndpointLimits limits)
    : handler_(std::move(handler)), limits_(limits) {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

HttpEndpoint::~HttpEndpoint() {
  for (Connection& connection : connections_) ::close(connection.fd);
  if (listener_ >= 0) ::close(listener_);
  if (wake_ >= 0) ::close(wake_);
}

bool HttpEndpoint::Listen(const std::string& address, int port, std::string& error) {
  std::string host = address;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int failed = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
      failed != 0) {
    error = ::gai_strerror(failed);
    return false;
  }
  error = "no address";
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int fd =
        ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) {
      error = std::strerror(errno);
      continue;
    }
    // Reuse of an address in TIME_WAIT only: never a port shared with a listener that runs.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, limits_.backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      error = std::strerror(errno);
      ::close(fd);
      continue;
    }
    listener_ = fd;
    v6_ = at->ai_family == AF_INET6;
    port_ = ntohs(v6_ ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                      : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    host_ = host;
    break;
  }
  ::freeaddrinfo(found);
  if (listener_ < 0) return false;
  error.clear();
  return true;
}

std::string HttpEndpoint::Where() const {
  const bool brackets = host_.find(':') != std::string::npos;
  return (brackets ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void HttpEndpoint::Stop() {
  stopping_ = true;
  const std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]]
    const auto written = ::write(wake_, &one, sizeof one);
}

bool HttpEndpoint::Run() {
  if (listener_ < 0 || wake_ < 0) return false;
  std::vector<pollfd> fds;
  auto pauseAccepting = Clock::time_point();
  while (!stopping_) {
    fds.clear();
    fds.push_back(pollfd{wake_, POLLIN, 0});
    const bool accepting = Clock::now() >= pauseAccepting;
    fds.push_back(pollfd{listener_, static_cast<short>(accepting ? POLLIN : 0), 0});
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    for (const Connection& connection : connections_) {
      const short events = connection.Writing() ? POLLOUT : !connection.peerDone ? POLLIN : 0;
      fds.push_back(pollfd{connection.fd, events, 0});
      next = std::min(next, connection.due);
    }
    if (!accepting) next = std::min(next, pauseAccepting);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    const int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait.count()) + 1));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents != 0 || stopping_) break;

    for (std::size_t i = 0; i < connections_.size(); ++i) {
      Connection& connection = connections_[i];
      const short events = fds[i + 2].revents;
      if ((events & POLLNVAL) != 0) {
        connection.dead = true;
      } else if ((events & POLLOUT) != 0) {
        Answer(connection);
      } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (Read(connection)) Answer(connection);
      }
      if (connection.dead || Clock::now() < connection.due) continue;
      // Its time is up: a head that has not come whole is answered 408, anything else ends.
      if (!connection.Writing() && !connection.draining && !connection.in.empty() &&
          !connection.closeAfter) {
        Queue(connection, Refusal(408), false, true);
        Answer(connection);
      } else {
        connection.dead = true;
      }
    }
    for (Connection& connection : connections_) {
      if (connection.dead) ::close(connection.fd);
    }
    std::erase_if(connections_, [](const Connection& c) { return c.dead; });

    // Out of descriptors with nothing to give up: the backlog waits a moment.
    if ((fds[1].revents & POLLIN) != 0 && !Accept()) {
      pauseAccepting = Clock::now() + std::chrono::milliseconds(100);
    }
  }
  for (Connection& connection : connections_) ::close(connection.fd);
  connections_.clear();
  return true;
}

bool HttpEndpoint::Accept() {
  for (int taken = 0; taken < kAcceptsPerRound; ++taken) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EMFILE && errno != ENFILE) return true;
      CloseOldestWaiting();
      return false;
    }
    if (connections_.size() >= limits_.maxConnections) CloseOldestWaiting();
    if (connections_.size() >= limits_.maxConnections) {
      ::close(fd);  // every connection is being answered; this one tries again
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection connection;
    connection.fd = fd;
    connection.order = ++accepted_;
    connection.due = Clock::now() + limits_.headTime;
    connections_.push_back(std::move(connection));
  }
  return true;
}

void HttpEndpoint::CloseOldestWaiting() {
  auto oldest = connections_.end();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->Writing() || it->draining) continue;
    if (oldest == connections_.end() || it->order < oldest->order) oldest = it;
  }
  if (oldest == connections_.end()) return;
  ::close(oldest->fd);
  connections_.erase(oldest);
}

bool HttpEndpoint::Read(Connection& connection) {
  char chunk[kReadChunk];
  const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
    connection.dead = true;
    return false;
  }
  if (n == 0) {
    connection.peerDone = true;
    // What came before the end is still answered; a draining connection is done.
    if (connection.draining || connection.in.empty()) connection.dead = !connection.Writing();
    return !connection.dead;
  }
  if (!connection.draining) connection.in.append(chunk, static_cast<std::size_t>(n));
  return true;
}

void HttpEndpoint::Answer(Connection& connection) {
  if (connection.dead) return;
  for (;;) {
    if (connection.draining) return;
    // Requests that have come whole are answered in order, while the answers are not piling up.
    while (!connection.closeAfter &&
           connection.out.size() - connection.sent < kMaxPendingAnswerBytes) {
      HttpRequestHead head;
      std::size_t consumed = 0;
      const HeadOutcome outcome = ParseRequestHead(connection.in, limits_.head, head, consumed);
      if (outcome == HeadOutcome::Incomplete) break;
      if (outcome != HeadOutcome::Complete) {
        connection.in.clear();
        Queue(connection,
              Refusal(outcome == HeadOutcome::TooLarge   ? 431
                      : outcome == HeadOutcome::NotHttp1 ? 505
                                                         : 400),
              false, true);
        break;
      }
      connection.in.erase(0, consumed);
      const bool readable = head.method == "GET" || head.method == "HEAD";
      HttpAnswer answer;
      if (readable) {
        try {
          answer = handler_(head);
        } catch (const std::bad_alloc&) {
          answer = Refusal(503);  // out of memory for this answer; the endpoint goes on
        }
      } else {
        answer = Refusal(405);
        answer.fields.emplace_back("Allow", "GET, HEAD");
      }
      // A body is never read, so a request with one is the connection's last.
      Queue(connection, answer, head.method == "HEAD", !head.keepAlive || head.hasBody);
    }
    if (!connection.Writing()) {
      if (connection.peerDone && !connection.closeAfter) connection.dead = true;
      return;
    }
    // Sent at once where the socket takes it; the rest when it can take more.
    while (connection.Writing()) {
      const ssize_t n =
          ::send(connection.fd, connection.out.data() + connection.sent,
                 connection.out.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        connection.dead = true;
        return;
      }
      connection.sent += static_cast<std::size_t>(n);
    }
    connection.out.clear();
    connection.sent = 0;
    if (connection.closeAfter) {
      ::shutdown(connection.fd, SHUT_WR);
      connection.draining = true;
      connection.in.clear();
      connection.due = Clock::now() + kDrainTime;
      if (connection.peerDone) connection.dead = true;
      return;
    }
    // The next request has its own time, from now.
    connection.due = Clock::now() + limits_.headTime;
  }
}

void HttpEndpoint::Queue(Connection& connection, const HttpAnswer& answer, bool head, bool close) {
  if (!connection.Writing()) connection.due = Clock::now() + limits_.writeTime;
  std::string& out = connection.out;
  out += "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
  out += "Content-Type: " + answer.contentType + "\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.fields) out += name + ": " + value + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head) out += answer.body;
  connection.closeAfter = connection.closeAfter || close;
}

}  // namespace zor
