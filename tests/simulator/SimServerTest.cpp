/*
 * Exercises a simulated license server end to end. SimScenario::Parse turns an INI-like scenario
 * text into a SimScenario, resolving "today" against the fixed clock kNow. CSimServer is built
 * from that scenario with a report directory, a question log and a clock callback. Start() must
 * succeed before the server is registered as in-process host "sim", where
 * platform::CoCreateInstanceEx finds it for generation 1, 2 or 3 objects. Ask sends one operation
 * through the chosen generation's call and collects the status, the value, the size and the
 * NUL-ended text. Other tests cover scenario errors, times, the password hash, day files, busy
 * answers, standby failover and the 8-bit code page.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/HexText.h"
#include "platform/ComponentRuntime.h"
#include "support/ScopedCodePage.h"
#include "support/TempDir.h"
#include "tools/simulator/SimServer.h"

namespace zor::tools {
namespace {

using platform::HRESULT;
using platform::S_OK;

// 12.12.2024 10:00:00 UTC.
constexpr std::int64_t kNow = 1733997600;

// The shared scenario has server SRV01 with version word 0x7105, a failover pair, two packets, two
// clients and three events. "today" is 12.12.2024, so two events fall on the day before.
const char* const kScenario = R"(
[server]
name = SRV01
version = 0x7105
password = demo
end-date = 31.12.2025

[failover]
primary = SRV01
standby = SRV02
standby-ip = 10.0.0.2

[packet 7]
name = Pool 7
pool = yes
system 5 = total 10, inuse 3, borrowed 1, limit 10
module 12 = total 4

[packet 9]
name = Office
system 42 = total 2

[client 101]
computer = PC1
user = user1
domain = EU
program = App1
client-version = 02060A5F
program-version = 2.6
login = 1.2.2023 08:00
packet = 7
systems = 5
modules = 12

[client 102]
computer = NB2
user = user2
borrowed-until = today+3
packet = 9
systems = 42

[events]
today-1 08:00 OUT 101
today-1 17:00 IN 101 actor=admin
today 07:00 ZORSTART
)";

// Parse failures are recorded as non-fatal test failures that show the parser's error text. The
// partly filled scenario is still returned.
SimScenario ParseScenario(const std::string& text, SimRole role = SimRole::Primary) {
  std::istringstream in(text);
  SimScenario scenario;
  std::string error;
  EXPECT_TRUE(SimScenario::Parse(in, role, kNow, &scenario, &error)) << error;
  return scenario;
}

// An answer as the monitor sees it.
struct Reply {
  HRESULT hr = S_OK;
  // The server's own status code, separate from hr, which only tells whether the call went
  // through.
  std::int32_t status = 0;
  std::int32_t value = 0;
  std::uint32_t size = 0;
  std::string text;  // the bytes up to the first NUL
};

class SimServerTest : public ::testing::Test {
 protected:
  // The server receives a callback that returns now_, so a test can move the clock by changing
  // that field. The host is registered only after Start succeeded.
  void Start(const std::string& scenario, SimRole role = SimRole::Primary) {
    logPath_ = dir_.path() / "questions.log";
    log_ = std::fopen(logPath_.c_str(), "w");
    server_ = std::make_unique<CSimServer>(ParseScenario(scenario, role), dir_.str(), log_,
                                           [this] { return now_; });
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    platform::InProcessHosts::Register(u"sim", server_->Host());
  }
  // The hosts are cleared before the server is destroyed so no registration outlives it. The log
  // is closed last because the server writes to it. Tests call TearDown themselves to restart with
  // a new scenario, and Start then reopens the log.
  void TearDown() override {
    platform::InProcessHosts::Clear();
    server_.reset();
    if (log_ != nullptr) std::fclose(log_);
  }

  // The class and interface ids depend on the generation. Creation fails the test unless it
  // returns S_OK.
  std::shared_ptr<platform::IZorLicenseServer> Object(int generation) {
    platform::ServerInfo info{u"sim", std::nullopt};
    std::shared_ptr<platform::IZorLicenseServer> object;
    EXPECT_EQ(platform::CoCreateInstanceEx(platform::ClassIdOfGeneration(generation),
                                           platform::CLSCTX_SERVER, &info,
                                           platform::InterfaceIdOfGeneration(generation), &object),
              S_OK);
    return object;
  }

  // value goes in as given and comes back as the answer. The stream tests use it to pass a stream
  // handle. offered is the room given to the server, which generation 2 and 3 also get back in
  // size.
  Reply Ask(int generation, std::int32_t op, std::int32_t p1 = 0, std::int32_t p2 = 0,
            std::uint32_t offered = 512, std::int32_t value = 0, std::string input = {}) {
    auto object = Object(generation);
    Reply reply;
    reply.value = value;
    // The buffer holds offered bytes of 'E' and a NUL at offered. An answer the server does not
    // write therefore reads back as exactly offered 'E's: offering 4 gives "EEEE".
    std::vector<std::uint8_t> buffer(offered + 2, 'E');
    buffer[offered] = 0;
    if (!input.empty()) {
      std::copy(input.begin(), input.end(), buffer.begin());
      buffer[input.size()] = 0;
    }
    // The generation 1 call has no p2 and no size in or out, so reply.size stays 0 for it.
    if (generation == 1) {
      reply.hr =
          object->CallGen1(1, op, p1, &reply.value, std::span<std::uint8_t>(buffer.data(), offered),
                           0, &reply.status);
    } else {
      reply.size = offered;
      reply.hr = object->Call(1, op, p1, p2, &reply.value, buffer, &reply.size, &reply.status);
    }
    reply.text = reinterpret_cast<const char*>(buffer.data());
    return reply;
  }

  // Flushes first so the server's pending writes are in the file before it is read.
  std::string QuestionLog() {
    std::fflush(log_);
    return test::TempDir::Read(logPath_);
  }

  test::TempDir dir_;
  std::filesystem::path logPath_;
  std::FILE* log_ = nullptr;
  std::int64_t now_ = kNow;
  std::unique_ptr<CSimServer> server_;
};

// --- Scenario files -----------------------------------------------------------------------

TEST(SimScenarioTest, RefusesMistakesWithTheirLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  } const cases[] = {
      {"unknown section", "[servers]\n", "line 1: unknown section [servers]"},
      {"unknown key", "[server]\nnmae = x\n", "line 2: unknown key nmae"},
      {"bad generation", "[server]\ngenerations = 1,4\n", "line 2: generations are 1, 2 or 3"},
      {"packet without number", "[packet]\n", "line 1: [packet N] needs a number"},
      {"bad counter", "[packet 1]\nsystem 1 = total ten\n", "line 2: counters are"},
      {"bad date", "[client 1]\nlogin = 31.2.2024\n", "line 2: not a time: 31.2.2024"},
      {"unknown packet", "[client 1]\npacket = 3\n", "client 1 holds unknown packet 3"},
      {"event of nobody", "[events]\ntoday 08:00 OUT 5\n", "event of unknown connection 5"},
      {"license event without client", "[events]\ntoday OUT\n", "line 2: a license event"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    SimScenario scenario;
    std::string error;
    EXPECT_FALSE(SimScenario::Parse(in, SimRole::Standalone, kNow, &scenario, &error));
    // rfind(prefix, 0) == 0 means the error starts with the expected text. Anything after the
    // prefix is free.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// kNow is 10:00, so midnight today is kNow - 36000. "today-1" is midnight of the day before, and
// "today+2 00:30" is two days on plus 1800 s. Refused are 29 February of a non-leap year, hour 24,
// an unknown word and the dotted form followed by a time.
TEST(SimScenarioTest, ReadsTimesInEveryForm) {
  struct Case {
    const char* text;
    std::int64_t expected;  // -1: refused
  } const cases[] = {
      {"12.12.2024 10:00", kNow},
      {"12.12.2024 10:00:30", kNow + 30},
      {"12.12.2024.10.0.0", kNow},
      {"today 10:00", kNow},
      {"today-1", kNow - 10 * 3600 - 86400},
      {"today+2 00:30", kNow - 10 * 3600 + 2 * 86400 + 1800},
      {"29.2.2023", -1},
      {"12.12.2024 24:00", -1},
      {"yesterday", -1},
      {"12.12.2024.10.0.0 10:00", -1},
  };
  for (const auto& c : cases) {
    std::int64_t seconds = 0;
    EXPECT_EQ(ParseSimTime(c.text, kNow, &seconds), c.expected >= 0) << c.text;
    if (c.expected >= 0) {
      EXPECT_EQ(seconds, c.expected) << c.text;
    }
  }
}

// Only the keys the [standby] section names replace those of [server], and only for the standby
// role. info is taken from [server].
TEST(SimScenarioTest, TheStandbySectionOverridesTheServerForTheStandbyOnly) {
  const std::string text = "[server]\nname = A\ninfo = main\n[standby]\nname = B\n";
  EXPECT_EQ(ParseScenario(text, SimRole::Primary).name, "A");
  const auto standby = ParseScenario(text, SimRole::Standby);
  EXPECT_EQ(standby.name, "B");
  EXPECT_EQ(standby.info, "main");
}

// The empty password hashes to 0. The other values pin the exact hash, including that "a" and "A"
// differ.
TEST(SimPasswordHashTest, MatchesTheReferenceValues) {
  EXPECT_EQ(SimPasswordHash(""), 0u);
  EXPECT_EQ(SimPasswordHash("a"), 0x792106D2u);
  EXPECT_EQ(SimPasswordHash("A"), 0x451041C3u);
  EXPECT_EQ(SimPasswordHash("demo"), 0x0F639DA0u);
  EXPECT_EQ(SimPasswordHash("secret"), 0x2B649620u);
}

// --- Answers ------------------------------------------------------------------------------

TEST_F(SimServerTest, AnswersTheServerFactsAndTheConfiguration) {
  Start(kScenario);
  struct Case {
    std::int32_t op;
    std::int32_t status;
    std::int32_t value;
    const char* text;
  } const cases[] = {
      {1403, 0, 0, "100200-300"},
      {1411, 0, 0, "31.12.2025.0.0.0"},
      {1410, 0, 0, "2025-12-31"},
      {1700, 0, 1, ""},
      {8051, 0, 1, ""},
      {3016, 0, kSimRolePrimary, "SRV02"},
      {3019, 0, 0, "10.0.0.2"},
      {3003, 0, 0, "7.1.5"},
      {1070, 0, 30, ""},
      {1608, 0, 91, ""},
      {4711, kSimUnknownOperation, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    const Reply reply = Ask(3, c.op);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.value, c.value);
    if (c.status == 0 && c.text[0] != '\0') {
      EXPECT_EQ(reply.text, c.text);
    }
  }
}

// Generation 3 lists systems as four hex digits each, followed by their packet in four digits: 5
// in packet 7, 0x2A (42) in packet 9. Generation 2 writes the packet first, in two digits.
// Generation 1 lists only the systems.
TEST_F(SimServerTest, ListAnswersTakeTheFormOfEachGeneration) {
  Start(kScenario);
  struct Case {
    const char* name;
    int generation;
    std::int32_t op;
    std::int32_t p1;
    const char* text;
    std::int32_t value;
  } const cases[] = {
      {"packets, generation 3", 3, 1501, 0,
       "000700010009"
       "0000",
       0},
      {"packets, generation 2", 2, 1501, 0, "00070009", 0},
      {"systems, generation 3", 3, 1502, 0, "00050007002A0009", 0},
      {"systems, generation 2", 2, 1502, 0,
       "070005"
       "09002A",
       0},
      {"systems, generation 1", 1, 1011, 0, "0005002A", 0},
      {"modules, generation 3", 3, 1503, 0, "000C0007", 0},
      {"user systems, generation 3", 3, 1659, 101, "0005", 7},
      {"user systems, generation 2", 2, 1659, 101, "070005", 7},
      {"clients", 3, 1150, 0, "0000006500000066", 0},
      {"holders of system 5", 3, 1603, 5, "00000065", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the holders question 1603 takes the packet 7 in p2. The other list questions get 0.
    const Reply reply = Ask(c.generation, c.op, c.p1, c.op == 1603 ? 7 : 0);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(reply.value, c.value);
  }
}

TEST_F(SimServerTest, CountersAndItemListsFollowTheScenario) {
  Start(kScenario);
  EXPECT_EQ(Ask(2, 1541, 5, 7).value, 10);  // total, generation 2 form
  EXPECT_EQ(Ask(3, 1547, 5, 7).value, 3);   // in use as the scenario says
  EXPECT_EQ(Ask(1, 1047, 42).value, 1);     // generation 1 asks without packet; counted holders
  // Packet 9 does not hold system 5, so the counter is 0 rather than an error.
  EXPECT_EQ(Ask(3, 1541, 5, 9).value, 0);   // not in that packet

  // Mask 127: type, flag, item and seven values, 36 characters a record.
  const Reply items = Ask(3, 1605, 7, 127, 1024);
  EXPECT_EQ(items.text,
            "01000005"
            "000A"
            "0003"
            "000A"
            "0001"
            "0000"
            "000A"
            "000A"
            "0000000C"
            "0004"
            "0001"
            "0000"
            "0000"
            "0000"
            "0004"
            "0000");
  EXPECT_EQ(Ask(3, 1605, 99, 15).status, kSimNoSuchPacket);
  EXPECT_EQ(Ask(3, 1500, 7).text, "Pool 7");
  EXPECT_EQ(Ask(3, 1500, 7).value, 1);
}

// Mask 1023 covers the first ten fields, computer through clientMark. Empty fields go out as a
// single blank, because an empty token would take no field when read back.
TEST_F(SimServerTest, UserRecordsLeaveNoEmptyTokens) {
  Start(kScenario);
  EXPECT_EQ(Ask(3, 1171, 101, 1023).text, "PC1;user1;App1; ;02060A5F;2.6;1.2.2023.8.0.0; ;0;0");
  // Wide form: the texts hex-coded; the borrowed client has an end date.
  const Reply wide = Ask(3, 11171, 102, 0x9C3, 2048);
  EXPECT_EQ(wide.text,
            EncodeHexUtf16(u"NB2") + ";" + EncodeHexUtf16(u"user2") + ";0; ;15.12.2024.0.0.0; ");
  EXPECT_EQ(Ask(3, 1171, 555, 3).status, kSimNoSuchConnection);
}

// With version word 0x7105 an operation plus 10000 is its wide variant, whose texts are hex-coded
// UTF-16. The restarted server with 0x7104 knows only the 8-bit form.
TEST_F(SimServerTest, WideVariantsNeedABuildAboveFour) {
  Start(std::string(kScenario) + "[standby]\n");
  EXPECT_EQ(Ask(3, 11500, 7).text, EncodeHexUtf16(u"Pool 7"));
  EXPECT_EQ(Ask(3, 11403).status, kSimUnknownOperation);  // 1403 has no wide variant
  EXPECT_NE(Ask(3, 13169).status, kSimUnknownOperation);  // the second identity, wide

  TearDown();
  Start("[server]\nversion = 0x7104\n[packet 7]\nname = P\n");
  EXPECT_EQ(Ask(3, 11500, 7).status, kSimUnknownOperation);
  EXPECT_EQ(Ask(3, 1500, 7).text, "P");
}

// The answer needs 10 characters. With 4 offered, size reports 10 and the buffer stays untouched.
// Offering size + 2 then gets the text, with size still 10.
TEST_F(SimServerTest, AnAnswerLargerThanOfferedComesWithItsSizeOnly) {
  Start(kScenario);
  const Reply small = Ask(3, 1403, 0, 0, 4);
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.size, 10u);
  EXPECT_EQ(small.text, "EEEE");  // untouched
  const Reply fits = Ask(3, 1403, 0, 0, small.size + 2);
  EXPECT_EQ(fits.text, "100200-300");
  EXPECT_EQ(fits.size, 10u);
}

// With only 2 bytes offered, generation 1 and 2 still give their version in value: 0x0503 and
// 0x0601. Generation 3 asks GetVersion and gets the scenario's version word.
TEST_F(SimServerTest, VersionsOfTheOlderGenerations) {
  Start(kScenario);
  const Reply first = Ask(1, 3001, 0, 0, 2);
  EXPECT_EQ(first.value, 0x0503);
  EXPECT_EQ(Ask(1, 3001, 0, 0, 64).text, "5.3");  // the version text of generation 1
  EXPECT_EQ(Ask(2, 3001, 0, 0, 2).value, 0x0601);
  std::uint32_t word = 0;
  std::int32_t status = -1;
  EXPECT_EQ(Object(3)->GetVersion(&word, &status), S_OK);
  EXPECT_EQ(word, 0x7105u);
}

// 8050 takes the password's hash in p1, so a different case gives a different hash and is refused.
// Without a password in the scenario, 8051 gives 0 and even hash 0 is accepted.
TEST_F(SimServerTest, PasswordCheckUsesTheHash) {
  Start(kScenario);
  EXPECT_EQ(Ask(3, 8050, static_cast<std::int32_t>(SimPasswordHash("demo"))).status, 0);
  EXPECT_EQ(Ask(3, 8050, static_cast<std::int32_t>(SimPasswordHash("Demo"))).status,
            kStatusWrongPassword);
  EXPECT_EQ(Ask(3, 8050, 0).status, kStatusWrongPassword);

  TearDown();
  Start("[server]\n");
  EXPECT_EQ(Ask(3, 8051).value, 0);
  EXPECT_EQ(Ask(3, 8050, 0).status, 0);
}

// The monitor's session id is the only entry of ConnectionIds(true). 1149 then lists one id of 8
// hex digits, as 1150 lists two for the clients. The log shows the decoded texts.
TEST_F(SimServerTest, LogOnMakesAMonitorConnectionThatLogOffEnds) {
  Start(kScenario);
  auto object = Object(3);
  std::uint32_t session = 0;
  std::int32_t status = -1;
  // Kind 22 sends hex-coded texts.
  ASSERT_EQ(
      object->LogOn(22, EncodeHexUtf16(u"PC17:3"), EncodeHexUtf16(u"user1"), EncodeHexUtf16(u"EU"),
                    EncodeHexUtf16(u"ZorMonitor"), "1.0", &session, &status),
      S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server_->ConnectionIds(true), std::vector<std::int32_t>{static_cast<int>(session)});
  EXPECT_EQ(Ask(3, 1172, static_cast<std::int32_t>(session), 3).text, "PC17:3;user1");
  EXPECT_EQ(Ask(3, 1149).text.size(), 8u);
  ASSERT_EQ(object->LogOff(session, &status), S_OK);
  EXPECT_TRUE(server_->ConnectionIds(true).empty());
  EXPECT_NE(QuestionLog().find("logon generation=3 kind=22 identity=PC17:3 user=user1 domain=EU"),
            std::string::npos);
}

TEST_F(SimServerTest, ReleasingAUserEndsItsLicencesAndLogsIt) {
  Start(kScenario);
  auto object = Object(3);
  std::uint32_t session = 0;
  std::int32_t status = -1;
  // Kind 21 sends plain 8-bit texts.
  ASSERT_EQ(object->LogOn(21, "ADM", "admin", "EU", "ZorMonitor", "1.0", &session, &status), S_OK);
  std::vector<std::uint8_t> buffer{'E', 'E', 0};
  std::int32_t value = 0;
  std::uint32_t size = 2;
  // Releasing client 101 leaves only 102 as a client connection. The in-use count of system 5
  // drops from 3 to 2, and releasing the same client again gives kSimNoSuchConnection.
  ASSERT_EQ(object->Call(session, 1170, 101, 0, &value, buffer, &size, &status), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server_->ConnectionIds(false), std::vector<std::int32_t>{102});
  EXPECT_EQ(Ask(3, 1547, 5, 7).value, 2);
  ASSERT_EQ(object->Call(session, 1170, 101, 0, &value, buffer, &size, &status), S_OK);
  EXPECT_EQ(status, kSimNoSuchConnection);

  // The release is the last line of today's log, with the releasing user as actor.
  CSimReportLog log(dir_.str(), false);
  const auto lines = log.ReadRange(kNow, kNow);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].fields[8], "10");
  EXPECT_EQ(lines[0].fields[3], "user1");
  EXPECT_EQ(lines[0].fields[9], "0;admin;-;0");
}

// busy-calls answers that many calls in a row with busy-code, whatever the operation. AddBusyCalls
// queues more while the server runs.
TEST_F(SimServerTest, BusyAnswersOnDemand) {
  Start(std::string(kScenario) + "[server]\nbusy-calls = 2\nbusy-code = 1977\n");
  EXPECT_EQ(Ask(3, 1403).status, 1977);
  EXPECT_EQ(Ask(3, 1403).status, 1977);
  EXPECT_EQ(Ask(3, 1403).status, 0);
  server_->AddBusyCalls(1);
  EXPECT_EQ(Ask(3, 1700).status, 1977);
  EXPECT_EQ(Ask(3, 1700).status, 0);
}

// busy-operation restricts the stretch to 1403, and busy-after lets one call of it through first.
// Without busy-code the stretch answers 1606.
TEST_F(SimServerTest, BusyStretchOfOneOperationInTheMiddleOfARun) {
  Start(std::string(kScenario) +
        "[server]\nbusy-calls = 2\nbusy-operation = 1403\nbusy-after = 1\n");
  EXPECT_EQ(Ask(3, 1403).status, 0);
  EXPECT_EQ(Ask(3, 1700).status, 0);  // other operations are not held up
  EXPECT_EQ(Ask(3, 1403).status, 1606);
  EXPECT_EQ(Ask(3, 1403).status, 1606);
  EXPECT_EQ(Ask(3, 1403).status, 0);
}

// The reachability callback is asked about primary-address. While it returns true, every question
// gets kStatusNotActiveServer except 3016, which reports the standby role and the primary's name.
TEST_F(SimServerTest, AStandbyServesOnlyWhileItsPrimaryIsGone) {
  Start(std::string(kScenario) + "[failover]\nprimary-address = 127.0.0.1:1\n", SimRole::Standby);
  bool primaryUp = true;
  server_->SetReachable([&](const std::string& address) {
    EXPECT_EQ(address, "127.0.0.1:1");
    return primaryUp;
  });
  auto object = Object(3);
  std::uint32_t session = 0;
  std::int32_t status = 0;
  ASSERT_EQ(object->LogOn(21, "PC", "u", "d", "ZorMonitor", "1", &session, &status), S_OK);
  EXPECT_EQ(status, kStatusNotActiveServer);
  EXPECT_EQ(Ask(3, 1403).status, kStatusNotActiveServer);
  const Reply role = Ask(3, 3016);
  EXPECT_EQ(role.value, kSimRoleStandby);
  EXPECT_EQ(role.text, "SRV01");
  EXPECT_EQ(Ask(3, 1608).status, kStatusNotActiveServer);

  // Once the primary is gone and a second has passed, the standby serves and writes its own report
  // log, read with the standby flag true.
  primaryUp = false;
  ++now_;  // the primary is looked at once a second
  EXPECT_EQ(Ask(3, 1403).status, 0);
  EXPECT_EQ(Ask(3, 1608).value, 95);
  CSimReportLog standbyLog(dir_.str(), true);
  const auto lines = standbyLog.ReadRange(kNow - 86400, kNow + 10);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().fields[8], "101");
}

// 1701 opens a stream on a range text given as input, with p1 its length including the NUL. The
// handle comes back in value. Each 1702 passes that handle in value and returns one line; size 0
// marks the end. The first read uses the wide variant 11702.
TEST_F(SimServerTest, TheReportStreamHandsOutTheLinesOfTheRange) {
  Start(kScenario);
  std::string range = "11.12.2024 00:00:00-12.12.2024 23:59:59";
  const Reply opened = Ask(3, 1701, static_cast<std::int32_t>(range.size() + 1), 0,
                           static_cast<std::uint32_t>(range.size() + 1), 0, range);
  ASSERT_EQ(opened.status, 0);
  const std::int32_t stream = opened.value;
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) {
    const Reply line = Ask(3, i == 0 ? 11702 : 1702, 0, 0, 2048, stream);
    ASSERT_EQ(line.status, 0);
    if (line.size == 0) break;
    lines.push_back(line.text);
  }
  ASSERT_EQ(lines.size(), 3u);
  // The wide form hex-codes the user, domain and computer; the plain form does not.
  EXPECT_NE(lines[0].find("\t" + EncodeHexUtf16(u"user1") + "\t" + EncodeHexUtf16(u"EU") + "\t"),
            std::string::npos);
  EXPECT_EQ(
      lines[1].rfind("#2\t11.12.2024\t17:00:00\tuser1\tEU\tPC1\t101\t-\t10\t0;admin;-;0\t1,7\t"
                     "Pool 7\t5/10/3/10/1\t12/4/1/0/0\t",
                     0),
      0u)
      << lines[1];
  // The third line is the ZORSTART event of today.
  EXPECT_NE(lines[2].find("\tSRV01\t-\tSRV01\t0\t-\t100\t0\t"), std::string::npos) << lines[2];
  // 1703 closes the stream. Afterwards 1702 on the same handle gives kSimBadRequest, as does a
  // range text that cannot be read.
  EXPECT_EQ(Ask(3, 1703, 0, 0, 2, stream).status, 0);
  EXPECT_EQ(Ask(3, 1702, 0, 0, 2048, stream).status, kSimBadRequest);
  EXPECT_EQ(Ask(3, 1701, 0, 0, 8, 0, "garbage").status, kSimBadRequest);
  // The range text has 39 characters, so p1 and size are both 40 with the NUL.
  EXPECT_NE(QuestionLog().find("operation=1701 p1=40 p2=0 value=0 size=40 input=\"" + range + "\""),
            std::string::npos);
}

// Runs of stream lines are the answers the line question gives one call at a time: in both
// forms, with a name outside ASCII, and with a line too large for the room offered, whether each
// line goes through a call of its own (a question log is kept) or the run is read at once.
TEST_F(SimServerTest, RunsOfStreamLinesAreTheAnswersOfOneCallEach) {
  std::string scenario = kScenario;
  scenario.replace(scenario.find("user = user1"), 12, "user = m\xC3\xBCller");
  Start(scenario);
  CSimServer quiet(ParseScenario(scenario), dir_.str(), nullptr, [this] { return now_; });
  const std::string range = "11.12.2024 00:00:00-12.12.2024 23:59:59";
  // The stream is opened directly with generation 3 and session 1. ReadReportLines first takes 2
  // lines and then up to 100 more into the same batch.
  auto read = [&](CSimServer& server, std::int32_t operation, std::uint32_t size) {
    std::vector<std::uint8_t> input(range.begin(), range.end());
    input.push_back(0);
    std::uint32_t inputSize = static_cast<std::uint32_t>(input.size());
    std::int32_t stream = 0;
    std::int32_t status = -1;
    EXPECT_EQ(server.Call(3, 1, 1701, static_cast<std::int32_t>(input.size()), 0, &stream, input,
                          &inputSize, &status),
              S_OK);
    EXPECT_EQ(status, 0);
    platform::ReportLineBatch lines;
    EXPECT_EQ(server.ReadReportLines(3, 1, operation, stream, size, 2, &lines, &status), S_OK);
    EXPECT_EQ(server.ReadReportLines(3, 1, operation, stream, size, 100, &lines, &status), S_OK);
    EXPECT_EQ(status, 0);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) texts.emplace_back(lines[i]);
    return texts;
  };
  for (const std::int32_t operation : {1702, 11702}) {
    SCOPED_TRACE(operation);
    const std::vector<std::string> oneByOne = read(*server_, operation, 2048);
    ASSERT_EQ(oneByOne.size(), 4u);
    // The batch ends with an empty entry after the three lines, standing for the answer of size 0.
    EXPECT_EQ(oneByOne.back(), "");
    EXPECT_EQ(read(quiet, operation, 2048), oneByOne);
    EXPECT_EQ(read(quiet, operation, 40), read(*server_, operation, 40));
  }
  // The per-line calls of the logging server reach the question log.
  EXPECT_NE(QuestionLog().find("operation=11702"), std::string::npos);
}

// The 8-bit texts a server sends and receives are in the code page of its computer: Windows-1252
// unless --codepage names another. The scenario's UTF-8 texts go out in it, and come back from it.
TEST_F(SimServerTest, EightBitTextsAreInTheCodePage) {
  std::string scenario = kScenario;
  // 12 and 13 are the lengths of "user = user1" and "name = Office". The UTF-8 ü replaces them.
  scenario.replace(scenario.find("user = user1"), 12, "user = m\xC3\xBCller");
  scenario.replace(scenario.find("name = Office"), 13, "name = B\xC3\xBCro");
  Start(scenario);
  // The 8-bit answers carry ü as the single byte 0xFC, while the wide variant sends hex-coded
  // UTF-16.
  EXPECT_EQ(Ask(3, 1500, 9).text, "B\xFCro");
  EXPECT_EQ(Ask(3, 1172, 101, 3).text, "PC1;m\xFCller");
  EXPECT_EQ(Ask(3, 11172, 101, 3).text,
            EncodeHexUtf16(u"PC1") + ";" + EncodeHexUtf16(u"m\u00fcller"));
  std::string range = "11.12.2024 00:00:00-12.12.2024 23:59:59";
  const Reply opened = Ask(3, 1701, static_cast<std::int32_t>(range.size() + 1), 0,
                           static_cast<std::uint32_t>(range.size() + 1), 0, range);
  ASSERT_EQ(opened.status, 0);
  EXPECT_NE(Ask(3, 1702, 0, 0, 2048, opened.value).text.find("\tm\xFCller\t"), std::string::npos);
  // What comes in 8-bit is read in the code page too.
  auto object = Object(3);
  std::uint32_t session = 0;
  std::int32_t status = -1;
  // The 8-bit logon texts are read in the code page and logged as UTF-8.
  ASSERT_EQ(object->LogOn(21, "PC\xE9", "J\xFCrg", "EU", "ZorMonitor", "1", &session, &status),
            S_OK);
  EXPECT_NE(QuestionLog().find("identity=PC\xC3\xA9 user=J\xC3\xBCrg"), std::string::npos);

  // With the code page switched to UTF-8, the same answer comes out as the two UTF-8 bytes.
  test::ScopedCodePage utf8(u"UTF-8");
  EXPECT_EQ(Ask(3, 1500, 9).text, "B\xC3\xBCro");
}

// Start writes the day file of 11.12.2024, the day of the earlier events. It begins with the
// UTF-16LE mark and "#", and ends with CR LF as 16-bit units.
TEST_F(SimServerTest, DayFilesAreUtf16WithAMarkAndCrLf) {
  Start(kScenario);
  const std::string bytes = test::TempDir::Read(dir_.path() / "Zor20241211u.rlog");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE#\0", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

// With generations = 2 only, the generation 3 class is not registered. The generation 2 object is
// created only for the required user and password.
TEST_F(SimServerTest, OffersOnlyTheConfiguredGenerationsAndIdentity) {
  Start("[server]\ngenerations = 2\nrequire-user = EU\\user1\nrequire-password = pw\n");
  platform::ServerInfo info{u"sim", platform::AuthInfo{}};
  info.authInfo->identity = platform::AuthIdentity(u"user1", u"EU", u"pw");
  std::shared_ptr<platform::IZorLicenseServer> object;
  EXPECT_EQ(platform::CoCreateInstanceEx(platform::kClsidZorLicenseServer3, platform::CLSCTX_SERVER,
                                         &info, platform::kIidZorLicenseServer3, &object),
            platform::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(platform::CoCreateInstanceEx(platform::kClsidZorLicenseServer2, platform::CLSCTX_SERVER,
                                         &info, platform::kIidZorLicenseServer2, &object),
            S_OK);
  // Changing the password in info makes the next creation fail with E_ACCESSDENIED. The log
  // records the user and that result, but never the password.
  info.authInfo->identity->password = u"wrong";
  EXPECT_EQ(platform::CoCreateInstanceEx(platform::kClsidZorLicenseServer2, platform::CLSCTX_SERVER,
                                         &info, platform::kIidZorLicenseServer2, &object),
            platform::E_ACCESSDENIED);
  const std::string log = QuestionLog();
  EXPECT_NE(log.find("user=EU\\user1 -> 0x80070005"), std::string::npos);
  EXPECT_EQ(log.find("wrong"), std::string::npos);  // passwords never reach the log
}

}  // namespace
}  // namespace zor::tools
