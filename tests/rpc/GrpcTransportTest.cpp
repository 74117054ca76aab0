#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/ZorServerHost.h"
#include "platform/rpc/GrpcComponentServer.h"
#include "platform/rpc/GrpcTransport.h"
#include "support/DelayProxy.h"
#include "support/TestCertificates.h"

namespace zor::platform {
namespace {

// Records what reaches the server and answers with recognisable values. Operation 99 blocks
// until the test opens the gate, so a call can outlive its deadline.
class EchoServer : public IZorLicenseServer {
 public:
  HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                std::string_view userName, std::string_view domainName,
                std::string_view applicationName, std::string_view applicationVersion,
                std::uint32_t* sessionId, std::int32_t* status) override {
    seen = std::to_string(clientKind) + "|" + std::string(clientIdentity) + "|" +
           std::string(userName) + "|" + std::string(domainName) + "|" +
           std::string(applicationName) + "|" + std::string(applicationVersion);
    *sessionId = 4711;
    *status = 0;
    return S_OK;
  }
  HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                     std::string_view applicationName, std::string_view applicationVersion,
                     std::uint32_t* sessionId, std::int32_t* status) override {
    seen = std::string(clientIdentity) + "|" + std::string(userName) + "|" +
           std::string(applicationName) + "|" + std::string(applicationVersion);
    *sessionId = 12;
    *status = 1606;
    return S_OK;
  }
  HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status) override {
    seen = "logoff " + std::to_string(sessionId);
    *status = 0;
    return S_OK;
  }
  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    if (operation == 99) {
      std::unique_lock lock(mutex);
      gateChanged.wait(lock, [this] { return gateOpen; });
    }
    {
      std::lock_guard lock(mutex);
      calls.push_back("call " + std::to_string(operation));
    }
    seen = std::to_string(sessionId) + " " + std::to_string(operation) + " " +
           std::to_string(parameter1) + " " + std::to_string(parameter2) + " " +
           std::to_string(*value) + " " + std::string(buffer.begin(), buffer.end());
    const std::string answer = "answer";
    const auto n = std::min(answer.size() + 1, buffer.size());
    std::copy_n(answer.c_str(), n, buffer.begin());
    *value = -1;
    *size = 300;
    *status = 1977;
    return S_OK;
  }
  HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t reserved,
                   std::int32_t* status) override {
    seen = std::to_string(sessionId) + " " + std::to_string(operation) + " " +
           std::to_string(parameter1) + " " + std::to_string(*value) + " " +
           std::to_string(reserved) + " " + std::to_string(buffer.size());
    buffer[0] = 0x03;
    buffer[1] = 0x05;
    *value = 0x0503;
    *status = 0;
    return S_OK;
  }
  // Numbered lines of `size` bytes, as many as asked for; only while batches are on.
  HRESULT ReadReportLines(std::uint32_t sessionId, std::int32_t operation, std::int32_t stream,
                          std::uint32_t size, std::uint32_t maxLines, ReportLineBatch* lines,
                          std::int32_t* status) override {
    if (!batches) return E_NOTIMPL;
    if (streamLength) {
      std::lock_guard lock(mutex);
      const int first = streamNext;
      for (std::uint32_t i = 0; i < maxLines; ++i) {
        if (streamNext == *streamLength) {
          lines->push_back("");
          break;
        }
        lines->push_back("line " + std::to_string(streamNext++));
      }
      calls.push_back("lines " + std::to_string(first) + "-" + std::to_string(streamNext));
      *status = 0;
      return S_OK;
    }
    seen =
        std::to_string(sessionId) + " " + std::to_string(operation) + " " + std::to_string(stream);
    if (lineSizes) {
      for (std::uint32_t n = 0; lineNext < lineSizes->size() && n < maxLines; ++n, ++lineNext) {
        lines->push_back(
            std::string((*lineSizes)[lineNext], static_cast<char>('a' + lineNext % 26)));
      }
      *status = 0;
      return S_OK;
    }
    for (std::uint32_t n = 0; numbered < kNumberedLines && n < maxLines; ++n) {
      std::string line = std::to_string(numbered++);
      line.resize(size, '.');
      lines->push_back(line);
    }
    *status = numbered == kNumberedLines ? 1606 : 0;
    return S_OK;
  }
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    *version = 0x7105;
    *status = 0;
    return S_OK;
  }

  void OpenGate() {
    std::lock_guard lock(mutex);
    gateOpen = true;
    gateChanged.notify_all();
  }

  std::string seen;
  bool batches = true;
  // ReadReportLines hands out this many numbered lines, the last with status 1606 ...
  static constexpr int kNumberedLines = 3000;
  int numbered = 0;
  // ... or, when set, lines of these sizes, from lineNext on.
  std::optional<std::vector<std::size_t>> lineSizes;
  std::size_t lineNext = 0;
  // When set, ReadReportLines hands out a stream of this many lines and its empty end, and
  // `calls` tells the runs and calls in the order the server took them.
  std::optional<int> streamLength;
  int streamNext = 0;
  std::vector<std::string> calls;
  std::mutex mutex;
  std::condition_variable gateChanged;
  bool gateOpen = false;
};

class GrpcTransportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (echo_ != nullptr) echo_->OpenGate();
    server_.reset();
    SetRemoteActivator(nullptr);
  }

  void StartServer(std::vector<int> generations, GrpcComponentServer::Options options = {}) {
    echo_ = std::make_shared<EchoServer>();
    host_ = std::make_shared<ZorServerHost>(std::move(generations), [this](int) { return echo_; });
    std::string error;
    server_ = GrpcComponentServer::Start(options, host_, &error);
    ASSERT_NE(server_, nullptr) << error;
  }

  void UseTransport(TransportOptions options = {}) {
    SetRemoteActivator(MakeGrpcActivator(options));
  }

  String Address(const char* host = "127.0.0.1") const {
    return FromUtf8(std::string(host) + ":" + std::to_string(server_->Port()));
  }

  HRESULT Create(int generation, std::shared_ptr<IZorLicenseServer>* object,
                 std::optional<AuthIdentity> identity = std::nullopt, String address = {},
                 std::optional<Guid> interfaceId = std::nullopt) {
    ServerInfo info;
    info.name = address.empty() ? Address() : address;
    if (identity) {
      info.authInfo.emplace();
      info.authInfo->identity = std::move(identity);
    }
    return CoCreateInstanceEx(ClassIdOfGeneration(generation), CLSCTX_SERVER, &info,
                              interfaceId.value_or(InterfaceIdOfGeneration(generation)), object);
  }

  std::shared_ptr<EchoServer> echo_;
  std::shared_ptr<ZorServerHost> host_;
  std::unique_ptr<GrpcComponentServer> server_;
};

TEST_F(GrpcTransportTest, MethodsCarryTheirArgumentsBothWays) {
  StartServer({1, 2, 3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);

  std::uint32_t session = 0;
  std::int32_t status = -5;
  ASSERT_EQ(object->LogOn(22, "PC17:3", "user1", "EU", "ZorMonitor", "1.0", &session, &status),
            S_OK);
  EXPECT_EQ(echo_->seen, "22|PC17:3|user1|EU|ZorMonitor|1.0");
  EXPECT_EQ(session, 4711u);
  EXPECT_EQ(status, 0);

  std::vector<std::uint8_t> buffer(12, 'E');
  buffer[10] = 0;
  std::int32_t value = 7;
  std::uint32_t size = 10;
  ASSERT_EQ(object->Call(4711, 1403, -2, 3, &value, buffer, &size, &status), S_OK);
  EXPECT_EQ(echo_->seen, "4711 1403 -2 3 7 EEEEEEEEEE");
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "answer");
  EXPECT_EQ(value, -1);
  EXPECT_EQ(size, 300u);  // larger than offered: the caller asks again
  EXPECT_EQ(status, 1977);

  std::uint32_t version = 0;
  ASSERT_EQ(object->GetVersion(&version, &status), S_OK);
  EXPECT_EQ(version, 0x7105u);
  ASSERT_EQ(object->LogOff(4711, &status), S_OK);
  EXPECT_EQ(echo_->seen, "logoff 4711");

  std::shared_ptr<IZorLicenseServer> first;
  ASSERT_EQ(Create(1, &first), S_OK);
  ASSERT_EQ(first->LogOnGen12("PC17", "user1", "ZorMonitor", "1.0", &session, &status), S_OK);
  EXPECT_EQ(echo_->seen, "PC17|user1|ZorMonitor|1.0");
  EXPECT_EQ(status, 1606);
  std::vector<std::uint8_t> small(2, 'E');
  value = 0;
  ASSERT_EQ(first->CallGen1(12, 3001, 0, &value, small, 0, &status), S_OK);
  EXPECT_EQ(echo_->seen, "12 3001 0 0 0 2");
  EXPECT_EQ(value, 0x0503);
  EXPECT_EQ(small, (std::vector<std::uint8_t>{0x03, 0x05}));
}

// Report lines come in several replies of one call, all of them in order with the outcome; a
// server object without them answers as unimplemented, as a server without the method does.
TEST_F(GrpcTransportTest, ReportLinesArriveWholeOrAsUnimplemented) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  ReportLineBatch lines;
  lines.push_back("kept");
  std::int32_t status = 0;
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 1000, 3000, &lines, &status), S_OK);
  EXPECT_EQ(echo_->seen, "4711 11702 3");
  EXPECT_EQ(status, 1606);
  ASSERT_EQ(lines.size(), 3001u);
  EXPECT_EQ(lines[0], "kept");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, lines[i].find('.')), std::to_string(i - 1));
    ASSERT_EQ(lines[i].size(), 1000u);
  }

  echo_->batches = false;
  lines.clear();
  EXPECT_EQ(object->ReadReportLines(4711, 11702, 3, 1000, 10, &lines, &status), E_NOTIMPL);
  EXPECT_TRUE(lines.empty());
}

// The lines of a batch travel as one run of bytes with their lengths, cut into replies of about
// a megabyte: each arrives whole and in its place, the empty end of the stream as well.
TEST_F(GrpcTransportTest, ReportLinesKeepTheirBytesAcrossReplies) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  constexpr std::size_t kLarge = std::size_t{3} << 20;  // more than a reply, less than a message
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
  } const cases[] = {
      {"none", {}},
      {"end of the stream after a line", {7, 0}},
      {"only the end", {0}},
      {"split across replies", std::vector<std::size_t>(2500, 1000)},
      {"a line of the largest size between small ones", {10, kLarge, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echo_->lineSizes = c.sizes;
    echo_->lineNext = 0;
    ReportLineBatch lines;
    std::int32_t status = -1;
    // The room offered for the lines stays within what the server holds for a run.
    const std::size_t largest = std::max<std::size_t>(
        1000, c.sizes.empty() ? 0 : *std::max_element(c.sizes.begin(), c.sizes.end()));
    const std::uint32_t maxLines = largest > 1000 ? 16 : 4096;
    ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, static_cast<std::uint32_t>(largest), maxLines,
                                      &lines, &status),
              S_OK);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), c.sizes.size());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      ASSERT_EQ(lines[i], std::string(c.sizes[i], static_cast<char>('a' + i % 26))) << i;
    }
  }
}

// While the caller reads a run of the stream, the next run is on its way: the caller still gets
// every line once and in order, the server takes the calls one at a time in the caller's order,
// and a caller that stops early is not held up by a run it no longer wants.
TEST_F(GrpcTransportTest, TheNextRunOfAStreamIsReadAheadInOrder) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  echo_->streamLength = 25;
  ReportLineBatch lines;
  std::int32_t status = -1;
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 10, &lines, &status), S_OK);
  ASSERT_EQ(lines.size(), 10u);
  // A call of the caller's own goes out after the run read ahead.
  std::vector<std::uint8_t> buffer(8, 0);
  std::uint32_t size = 8;
  std::int32_t value = 0;
  ASSERT_EQ(object->Call(4711, 3003, 0, 0, &value, buffer, &size, &status), S_OK);
  while (lines.empty() || !lines.back().empty()) {
    ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 10, &lines, &status), S_OK);
    ASSERT_EQ(status, 0);
  }
  ASSERT_EQ(lines.size(), 26u);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i));
  {
    std::lock_guard lock(echo_->mutex);
    // After the run with the end no further run is asked for.
    EXPECT_EQ(echo_->calls,
              (std::vector<std::string>{"lines 0-10", "lines 10-20", "call 3003", "lines 20-25"}));
  }

  // A caller that asks for runs of another size gets the run read ahead first: no line is lost
  // or given twice.
  echo_->streamLength = 60;
  echo_->streamNext = 0;
  lines.clear();
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 10, &lines, &status), S_OK);
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 40, &lines, &status), S_OK);
  while (lines.empty() || !lines.back().empty()) {
    ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 4, &lines, &status), S_OK);
    ASSERT_EQ(status, 0);
  }
  ASSERT_EQ(lines.size(), 61u);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i));

  // A caller that asks for another stream gets none of the lines read ahead for the first; one
  // that lets go of the object while a run is on its way is not held up by it.
  echo_->streamLength = 1000;
  echo_->streamNext = 0;
  lines.clear();
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 3, 100, 10, &lines, &status), S_OK);
  lines.clear();
  ASSERT_EQ(object->ReadReportLines(4711, 11702, 4, 100, 5, &lines, &status), S_OK);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "line 20");
  object.reset();
}

TEST(ReportLineBatchTest, TakesPackedLinesOnlyWhenTheLengthsMatchTheBytes) {
  ReportLineBatch lines;
  lines.push_back("one");
  const std::uint32_t good[] = {3, 0, 2};
  ASSERT_TRUE(lines.Append("twoxy", good));
  const std::uint32_t tooMany[] = {3, 3};
  const std::uint32_t tooFew[] = {1};
  EXPECT_FALSE(lines.Append("abcde", tooMany));
  EXPECT_FALSE(lines.Append("abcde", tooFew));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "xy");
  lines.Truncate(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "two");

  ReportLineBatch more;
  more.push_back("three");
  more.push_back("");
  lines.Append(std::move(more));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "three");
  EXPECT_EQ(lines[3], "");
  ReportLineBatch empty;
  empty.Append(std::move(lines));
  ASSERT_EQ(empty.size(), 4u);
  EXPECT_EQ(empty[0], "one");
}

TEST_F(GrpcTransportTest, ActivationFailuresArriveAsTheirHresults) {
  StartServer({2, 3});
  host_->RequireIdentity(AuthIdentity(u"user1", u"EU", u"secret"));
  UseTransport();
  const AuthIdentity good(u"user1", u"EU", u"secret");
  struct Case {
    const char* name;
    int generation;
    std::optional<AuthIdentity> identity;
    std::optional<Guid> interfaceId;
    HRESULT expected;
  } const cases[] = {
      {"class not offered", 1, good, std::nullopt, REGDB_E_CLASSNOTREG},
      {"no identity", 3, std::nullopt, std::nullopt, E_ACCESSDENIED},
      {"wrong password", 3, AuthIdentity(u"user1", u"EU", u"guess"), std::nullopt, E_ACCESSDENIED},
      {"interface not offered", 3, good, kIidZorLicenseServer2, E_NOINTERFACE},
      {"accepted over loopback", 3, good, std::nullopt, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<IZorLicenseServer> object;
    EXPECT_EQ(Create(c.generation, &object, c.identity, {}, c.interfaceId), c.expected);
    EXPECT_EQ(object != nullptr, c.expected == S_OK);
  }
}

TEST_F(GrpcTransportTest, AnUnreachableHostIsRpcServerUnavailable) {
  StartServer({3});
  const String address = Address();
  server_.reset();  // nothing listens there any more
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  EXPECT_EQ(Create(3, &object, std::nullopt, address), HR_RPC_SERVER_UNAVAILABLE);
  EXPECT_EQ(Create(3, &object, std::nullopt, u"127.0.0.1:99999"), HR_RPC_SERVER_UNAVAILABLE);
}

TEST_F(GrpcTransportTest, AServerThatGoesAwayFailsTheCallsAndReleasesNothingTwice) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  EXPECT_EQ(server_->ObjectCount(), 1u);
  server_->Shutdown(std::chrono::milliseconds(0));
  std::uint32_t version = 0;
  std::int32_t status = 0;
  EXPECT_EQ(object->GetVersion(&version, &status), HR_RPC_SERVER_UNAVAILABLE);
  object.reset();  // its release cannot reach the server; that must not hang or fail
}

TEST_F(GrpcTransportTest, ReleasingTheProxyReleasesTheServerObject) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  EXPECT_EQ(server_->ObjectCount(), 1u);
  object.reset();
  EXPECT_EQ(server_->ObjectCount(), 0u);
}

TEST_F(GrpcTransportTest, ACallPastItsDeadlineFailsWithTimeout) {
  StartServer({3});
  TransportOptions options;
  options.deadline = std::chrono::milliseconds(300);
  UseTransport(options);
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object), S_OK);
  std::vector<std::uint8_t> buffer(4);
  std::int32_t value = 0;
  std::uint32_t size = 4;
  std::int32_t status = 0;
  EXPECT_EQ(object->Call(1, 99, 0, 0, &value, buffer, &size, &status), HR_TIMEOUT);
  echo_->OpenGate();
}

// A host a slow link away (each chunk held on the way, both ways) is connected to and answers;
// one that stalls fails with a timeout only when the call's time is spent, and a check's end
// bounds every call.
TEST_F(GrpcTransportTest, AFarHostIsWaitedForAsLongAsTheDeadlineAllows) {
  StartServer({3});
  test::DelayProxy far(server_->Port(), std::chrono::milliseconds(150));
  ASSERT_NE(far.Port(), 0);
  const String address = FromUtf8(far.Address());
  TransportOptions options;
  options.deadline = std::chrono::milliseconds(4000);
  UseTransport(options);
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(3, &object, std::nullopt, address), S_OK);
  std::uint32_t version = 0;
  std::int32_t status = 0;
  EXPECT_EQ(object->GetVersion(&version, &status), S_OK);
  EXPECT_EQ(version, 0x7105u);
  object.reset();

  far.Stall(true);
  options.deadline = std::chrono::milliseconds(700);
  UseTransport(options);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Create(3, &object, std::nullopt, address), HR_TIMEOUT);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(650));
  EXPECT_LT(took, std::chrono::milliseconds(3000));

  // The end of the whole run comes before the call's own deadline.
  options.deadline = std::chrono::milliseconds(20000);
  options.endBy = std::chrono::system_clock::now() + std::chrono::milliseconds(500);
  UseTransport(options);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Create(3, &object, std::nullopt, address), HR_TIMEOUT);
  took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(400));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  far.Stall(false);
}

TEST_F(GrpcTransportTest, APasswordIsNotSentInTheClearToAnotherComputer) {
  StartServer({3});
  UseTransport();
  std::shared_ptr<IZorLicenseServer> object;
  // 192.0.2.1 is a documentation address: the refusal must come before any attempt to reach it.
  EXPECT_EQ(Create(3, &object, AuthIdentity(u"user1", u"EU", u"secret"), u"192.0.2.1:47110"),
            E_ACCESSDENIED);
  EXPECT_EQ(Create(3, &object, AuthIdentity(u"user1", u"EU", u"secret"), u"srv.example.com"),
            E_ACCESSDENIED);
  // The same identity to this computer is fine.
  EXPECT_EQ(Create(3, &object, AuthIdentity(u"user1", u"EU", u"secret"), Address("localhost")),
            S_OK);
}

TEST(GrpcTlsTest, TheServerCertificateIsChecked) {
  zor::test::TestCertificates certificates;
  if (!certificates.Available()) GTEST_SKIP() << "openssl is not available";
  auto echo = std::make_shared<EchoServer>();
  auto host = std::make_shared<ZorServerHost>(std::vector<int>{3}, [echo](int) { return echo; });
  GrpcComponentServer::Options serverOptions;
  serverOptions.tlsCertFile = certificates.ServerCertFile();
  serverOptions.tlsKeyFile = certificates.ServerKeyFile();
  std::string error;
  auto server = GrpcComponentServer::Start(serverOptions, host, &error);
  ASSERT_NE(server, nullptr) << error;
  const String address = FromUtf8("localhost:" + std::to_string(server->Port()));

  struct Case {
    const char* name;
    std::string caFile;
    std::string serverName;
    HRESULT expected;
  } const cases[] = {
      {"trusted", certificates.CaFile(), "", S_OK},
      {"plain client", "", "", HR_RPC_SERVER_UNAVAILABLE},
      {"other authority", certificates.OtherCaFile(), "", HR_RPC_SERVER_UNAVAILABLE},
      {"name not in the certificate", certificates.CaFile(), "srv.example.com",
       HR_RPC_SERVER_UNAVAILABLE},
      {"missing CA file", "/nonexistent/ca.pem", "", HR_RPC_SERVER_UNAVAILABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransportOptions options;
    options.tlsCaFile = c.caFile;
    options.tlsServerName = c.serverName;
    SetRemoteActivator(MakeGrpcActivator(options));
    ServerInfo info{address, AuthInfo{}};
    info.authInfo->identity = AuthIdentity(u"user1", u"EU", u"secret");
    std::shared_ptr<IZorLicenseServer> object;
    EXPECT_EQ(CoCreateInstanceEx(kClsidZorLicenseServer3, CLSCTX_SERVER, &info,
                                 kIidZorLicenseServer3, &object),
              c.expected);
    if (c.expected == S_OK) {
      std::shared_ptr<IClientSecurity> security;
      ASSERT_EQ(object->QueryClientSecurity(&security), S_OK);
      SecurityBlanket blanket;
      ASSERT_EQ(security->QueryBlanket(&blanket), S_OK);
      EXPECT_EQ(blanket.authnLevel, RPC_C_AUTHN_LEVEL_PKT_PRIVACY);
      std::uint32_t version = 0;
      std::int32_t status = 0;
      EXPECT_EQ(object->GetVersion(&version, &status), S_OK);
    }
  }
  SetRemoteActivator(nullptr);
}

TEST(TransportOptionsTest, ReadsTheEnvironment) {
  ::setenv("ZOR_TLS_CA", "/etc/zor/ca.pem", 1);
  ::setenv("ZOR_CALL_DEADLINE_MS", "250", 1);
  auto options = TransportOptions::FromEnvironment();
  EXPECT_EQ(options.tlsCaFile, "/etc/zor/ca.pem");
  EXPECT_EQ(options.deadline, std::chrono::milliseconds(250));
  for (const char* bad : {"0", "-3", "12x", ""}) {
    ::setenv("ZOR_CALL_DEADLINE_MS", bad, 1);
    EXPECT_EQ(TransportOptions::FromEnvironment().deadline, kDefaultCallDeadline) << bad;
  }
  ::unsetenv("ZOR_TLS_CA");
  ::unsetenv("ZOR_CALL_DEADLINE_MS");
  EXPECT_TRUE(TransportOptions::FromEnvironment().tlsCaFile.empty());
}

}  // namespace
}  // namespace zor::platform
