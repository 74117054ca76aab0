// The exporter's HTTP endpoint in the test's process, with short time limits: request heads as
// clients send them, and clients that never finish theirs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/zorexporter/HttpEndpoint.h"
#include "app/zorexporter/HttpRequestHead.h"
#include "support/SocketRead.h"

namespace zor {
namespace {

using namespace std::chrono_literals;

TEST(HttpRequestHeadTest, ReadsHeadsAndRefusesWhatIsNoSoundHead) {
  const struct {
    std::string bytes;
    HeadOutcome outcome;
    std::string method;
    bool keepAlive;
  } cases[] = {
      {"GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n", HeadOutcome::Complete, "GET", true},
      {"\r\nGET / HTTP/1.1\r\n\r\n", HeadOutcome::Complete, "GET", true},
      {"GET / HTTP/1.1\nConnection: Close\n\n", HeadOutcome::Complete, "GET", false},
      {"GET / HTTP/1.0\r\n\r\n", HeadOutcome::Complete, "GET", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", HeadOutcome::Complete, "GET", true},
      {"HEAD / HTTP/1.1\r\nConnection: foo, close\r\n\r\n", HeadOutcome::Complete, "HEAD", false},
      {"GET /metrics HTTP/1.1\r\nHost: a\r\n", HeadOutcome::Incomplete, "", true},
      {"GET /metrics HTTP/2.0\r\n\r\n", HeadOutcome::NotHttp1, "", true},
      {"GET /metrics\r\n\r\n", HeadOutcome::Malformed, "", true},
      {"GET  /metrics HTTP/1.1\r\n\r\n", HeadOutcome::Malformed, "", true},
      {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", HeadOutcome::Malformed, "", true},
      {"GET / HTTP/1.1\r\n folded\r\n\r\n", HeadOutcome::Malformed, "", true},
      {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", HeadOutcome::Malformed,
       "", true},
      {"GET / HTTP/1.1\r\nX: a\x01"
       "b\r\n\r\n",
       HeadOutcome::Malformed, "", true},
  };
  // From the cases: an empty line before the request line is skipped, and bare LF line ends are
  // accepted. HTTP/1.0 keeps the connection only with keep-alive, and a close token anywhere in
  // Connection ends it. A head without its blank line is Incomplete. Refused are HTTP/2.0, a
  // missing version, a double space, a space in a field name, a folded line, two Content-Length
  // fields and a control byte in a value.
  for (const auto& c : cases) {
    HttpRequestHead head;
    std::size_t consumed = 0;
    EXPECT_EQ(ParseRequestHead(c.bytes, {}, head, consumed), c.outcome) << c.bytes;
    if (c.outcome != HeadOutcome::Complete) continue;
    EXPECT_EQ(head.method, c.method) << c.bytes;
    EXPECT_EQ(head.keepAlive, c.keepAlive) << c.bytes;
    // consumed covers the whole head, blank line included, which is where a following request
    // starts.
    EXPECT_EQ(consumed, c.bytes.size()) << c.bytes;
  }

  // Two requests in one go: the first is read, the second stays.
  const std::string two = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
  HttpRequestHead head;
  std::size_t consumed = 0;
  ASSERT_EQ(ParseRequestHead(two, {}, head, consumed), HeadOutcome::Complete);
  EXPECT_EQ(head.target, "/a");
  // The second call parses from consumed onward, so the pipelined request is read whole.
  ASSERT_EQ(ParseRequestHead(two.substr(consumed), {}, head, consumed), HeadOutcome::Complete);
  EXPECT_EQ(head.target, "/b");

  // Limits hold before the head has ended.
  const HttpHeadLimits limits{64, 3};
  EXPECT_EQ(
      ParseRequestHead("GET / HTTP/1.1\r\nA: b\r\nA: b\r\nA: b\r\n\r\n", limits, head, consumed),
      HeadOutcome::Complete);
  EXPECT_EQ(ParseRequestHead("GET / HTTP/1.1\r\nA: b\r\nA: b\r\nA: b\r\nA: b\r\n", limits, head,
                             consumed),
            HeadOutcome::TooLarge);
  EXPECT_EQ(ParseRequestHead("GET /" + std::string(80, 'x'), limits, head, consumed),
            HeadOutcome::TooLarge);
  EXPECT_EQ(ParseRequestHead("GET / HTTP/1.1\r\nContent-Length: 4\r\n\r\n", {}, head, consumed),
            HeadOutcome::Complete);
  EXPECT_TRUE(head.hasBody);
  // Field finds a name regardless of case, and a Content-Length field marks the head as having a
  // body.
  EXPECT_EQ(head.Field("content-length"), "4");
}

class HttpEndpointTest : public ::testing::Test {
 protected:
  // Each test gets its own endpoint: heads must arrive within 300 ms, and at most 4 connections
  // are kept. The handler answers with the target, so a response can be traced to its request.
  void SetUp() override {
    HttpEndpointLimits limits;
    limits.headTime = 300ms;
    limits.maxConnections = 4;
    endpoint_ = std::make_unique<HttpEndpoint>(
        [](const HttpRequestHead& request) {
          HttpAnswer answer;
          answer.body = "at " + request.target;
          return answer;
        },
        limits);
    std::string error;
    // Port 0 lets the system choose a free port, which Connect reads back through Port().
    ASSERT_TRUE(endpoint_->Listen("127.0.0.1", 0, error)) << error;
    // Run serves on its own thread until TearDown calls Stop, and the join waits for it to return.
    server_ = std::thread([this] { endpoint_->Run(); });
  }
  void TearDown() override {
    endpoint_->Stop();
    server_.join();
  }

  int Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(endpoint_->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  // What comes back until the end or the time limit.
  static std::string ReadAll(int fd, std::chrono::milliseconds limit) {
    return zor::test::ReadUntilClosed(fd, limit);
  }

  std::unique_ptr<HttpEndpoint> endpoint_;
  std::thread server_;
};

// A head that does not come whole within its time is answered 408 and the connection closed;
// one that never starts is closed; past the connection limit the one waiting longest goes.
TEST_F(HttpEndpointTest, ClientsThatDoNotFinishTheirHeadsAreLetGo) {
  const int partial = Connect();
  // Eight bytes of a request line that is never finished.
  ASSERT_EQ(::send(partial, "GET /met", 8, MSG_NOSIGNAL), 8);
  const int idle = Connect();
  const auto start = std::chrono::steady_clock::now();
  // headTime is 300 ms, so both connections should end well within the 2 s checked below. The 3 s
  // read limit only bounds a hang, and the idle one gets no 408, only the close.
  const std::string answer = ReadAll(partial, 3s);
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << answer;
  EXPECT_EQ(ReadAll(idle, 3s), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::close(partial);
  ::close(idle);

  int waiting[4];
  for (int& fd : waiting) fd = Connect();
  // The pause lets the endpoint take the four in order, so waiting[0] is the oldest when the fifth
  // arrives.
  std::this_thread::sleep_for(50ms);
  const int fifth = Connect();
  // The oldest waiting one is closed to make room, and the new one is served.
  EXPECT_EQ(ReadAll(waiting[0], 1s), "");
  // 38 is the request's length. Connection: close makes the endpoint close after answering, which
  // ends ReadAll.
  ASSERT_EQ(::send(fifth, "GET /x HTTP/1.1\r\nConnection: close\r\n\r\n", 38, MSG_NOSIGNAL), 38);
  const std::string served = ReadAll(fifth, 2s);
  EXPECT_EQ(served.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << served;
  EXPECT_NE(served.find("at /x"), std::string::npos);
  for (const int fd : waiting) ::close(fd);
  ::close(fifth);
}

}  // namespace
}  // namespace zor
