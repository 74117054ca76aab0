// A loopback TCP proxy that acts like a far network: every chunk that passes, in either
// direction, is held for a chosen time before it goes on, and the proxy can stall (hold
// everything until it is released). It listens on 127.0.0.1 and forwards to a loopback port;
// everything it started ends when it goes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zor::test {

class DelayProxy {
 public:
  // Forwards to 127.0.0.1:targetPort, holding each chunk `delay` in each direction.
  DelayProxy(int targetPort, std::chrono::milliseconds delay)
      : targetPort_(targetPort), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~DelayProxy() {
    stopping_ = true;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::shared_ptr<Pipe>> pipes;
    {
      std::lock_guard lock(mutex_);
      pipes = pipes_;
    }
    for (const auto& pipe : pipes) pipe->Stop();
    for (const auto& pipe : pipes) pipe->Join();
    // Closed only now, so that no socket number is reused under a running pipe.
    for (const int socket : sockets_) ::close(socket);
    if (listener_ >= 0) ::close(listener_);
  }
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // The port it listens on; 0 when it could not listen.
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // While stalled, nothing passes in either direction; connections are still taken.
  void Stall(bool on) {
    std::lock_guard lock(mutex_);
    stalled_ = on;
    for (const auto& pipe : pipes_) pipe->Wake();
  }

  // Connections taken so far.
  int Connections() const { return connections_; }

 private:
  // One direction of one connection: a reader that stamps each chunk with the time it may go on,
  // and a writer that sends it then.
  class Pipe {
   public:
    Pipe(int from, int to, std::chrono::milliseconds delay, const bool& stalled,
         std::mutex& stallMutex)
        : from_(from), to_(to), delay_(delay), stalled_(stalled), stallMutex_(stallMutex) {}

    void Start() {
      reader_ = std::thread([this] { Read(); });
      writer_ = std::thread([this] { Write(); });
    }
    void Stop() {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      ::shutdown(from_, SHUT_RDWR);
      ::shutdown(to_, SHUT_RDWR);
      changed_.notify_all();
    }
    void Wake() { changed_.notify_all(); }
    void Join() {
      if (reader_.joinable()) reader_.join();
      if (writer_.joinable()) writer_.join();
    }

   private:
    struct Chunk {
      std::chrono::steady_clock::time_point due;
      std::string bytes;  // empty: the end of the stream
    };

    void Read() {
      char buffer[16384];
      for (;;) {
        const ssize_t n = ::recv(from_, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex_);
        chunks_.push_back(
            Chunk{std::chrono::steady_clock::now() + delay_,
                  n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string()});
        changed_.notify_all();
        if (n <= 0) return;
      }
    }

    bool Stalled() {
      std::lock_guard lock(stallMutex_);
      return stalled_;
    }

    void Write() {
      std::unique_lock lock(mutex_);
      for (;;) {
        changed_.wait_for(lock, std::chrono::milliseconds(5), [this] {
          return stopping_ ||
                 (!chunks_.empty() && std::chrono::steady_clock::now() >= chunks_.front().due);
        });
        if (stopping_) return;
        if (chunks_.empty() || std::chrono::steady_clock::now() < chunks_.front().due) continue;
        lock.unlock();
        const bool stalled = Stalled();
        lock.lock();
        if (stalled) continue;
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        lock.unlock();
        if (chunk.bytes.empty()) {
          ::shutdown(to_, SHUT_WR);
          return;
        }
        std::size_t sent = 0;
        while (sent < chunk.bytes.size()) {
          const ssize_t n =
              ::send(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) {
            ::shutdown(from_, SHUT_RD);
            return;
          }
          sent += static_cast<std::size_t>(n);
        }
        lock.lock();
      }
    }

    int from_;
    int to_;
    std::chrono::milliseconds delay_;
    const bool& stalled_;
    std::mutex& stallMutex_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> chunks_;
    bool stopping_ = false;
    std::thread reader_;
    std::thread writer_;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void AcceptLoop() {
    while (!stopping_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (stopping_ || (errno != EINTR && errno != ECONNABORTED)) return;
        continue;
      }
      ++connections_;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in target = Loopback(targetPort_);
      if (server < 0 ||
          ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        // Nobody at the target: the client sees the connection end, as through a real hop.
        if (server >= 0) ::close(server);
        ::close(client);
        continue;
      }
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto up = std::make_shared<Pipe>(client, server, delay_, stalled_, mutex_);
      auto down = std::make_shared<Pipe>(server, client, delay_, stalled_, mutex_);
      {
        std::lock_guard lock(mutex_);
        pipes_.push_back(up);
        pipes_.push_back(down);
        sockets_.push_back(client);
        sockets_.push_back(server);
      }
      up->Start();
      down->Start();
    }
  }

  int targetPort_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  bool stalled_ = false;
  std::vector<std::shared_ptr<Pipe>> pipes_;
  std::vector<int> sockets_;
  std::thread acceptor_;
};

}  // namespace zor::test
