/*
 * Drives the RDS server proxy through ProxyFixture. Scripted hosts answer its activations and
 * operations, and the fixture's sleeper, user interaction and credential store record pauses,
 * waits, prompts and messages. Parameterized suites cover the choice of generation, the version
 * checks and busy repetition, and each has a PrintTo that names the case in gtest output. Each
 * test keeps one order: register libraries and script the host, create the proxy, Connect, then
 * query. It then checks the returned status, the calls the scripted server recorded, and what the
 * user was asked or shown. Failover tests also write and read the server file, and credential
 * tests go through a guarded host that refuses anonymous activation.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "foundation/HexText.h"
#include "platform/SystemErrorText.h"
#include "server/HostIdentity.h"
#include "server/LogOnIdentity.h"
#include "server/ProxyFixture.h"
#include "server/RdsServer.h"
#include "server/ServerFile.h"
#include "support/FileFaultSweep.h"

namespace zor::test {
namespace {

using platform::HRESULT;

// --- Choosing the generation -----------------------------------------------------------------

struct GenerationCase {
  const char* name;
  // Three flags for Register, in the order generation 3, 2, 1, as the version suite's Register
  // call shows; cases that leave it empty expect generation 3 to be tried first.
  Libraries libraries;
  std::vector<int> served;       // generations the server computer offers
  HRESULT generation3Failure;    // every activation of generation 3 fails so (S_OK: none)
  std::int32_t status;           // of Connect
  int generation;                // chosen, 0 for none
  std::vector<int> activations;  // generations tried, in order
};

// gtest finds this overload by argument-dependent lookup and prints a parameter with it, so a
// failing case shows its name rather than the raw bytes of the struct.
void PrintTo(const GenerationCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds gtest's parameter interface to the fixture so each TEST_P body reads its GenerationCase
// through GetParam.
class GenerationChoiceTest : public ProxyFixture,
                             public testing::WithParamInterface<GenerationCase> {};

// Only a class-not-registered failure may move the proxy to an older generation; any other
// activation failure must end Connect with that code.
TEST_P(GenerationChoiceTest, TriesNewestFirstAndFallsBackOnlyForAnUnregisteredClass) {
  const GenerationCase& c = GetParam();
  // Libraries must be registered before the host and the proxy are made, so the proxy sees them
  // when it picks a generation.
  Register(c.libraries);
  auto host = Host(u"srv01");
  // A generation the host does not serve fails activation as not registered: with nothing served,
  // the last case tries 3, 2, 1 and ends with REGDB_E_CLASSNOTREG.
  for (int g : c.served) host->Serve(g);
  if (c.generation3Failure != platform::S_OK) {
    // Ten queued failures cover every activation of generation 3 the case makes; the cases expect
    // at most one.
    host->failures[3].assign(10, c.generation3Failure);
  }
  auto proxy = Proxy();
  proxy->SetSilent(true);  // a refused identity asks nobody

  EXPECT_EQ(Connect(*proxy), c.status);
  EXPECT_EQ(proxy->Generation(), c.generation);
  std::vector<int> tried;
  // Only the generation of each recorded activation is compared, in the order the host recorded
  // them.
  for (const auto& a : host->activations) tried.push_back(a.generation);
  EXPECT_EQ(tried, c.activations);
}

// A trace: ClassNotRegisteredFallsBack serves 1 and 2, so generation 3 fails as unregistered and
// the proxy takes 2 after trying {3, 2}; AccessDenied with 3 served stops after one try and
// returns that code; with no library registered nothing is tried and Connect returns 1934.
INSTANTIATE_TEST_SUITE_P(
    Proxy, GenerationChoiceTest,
    testing::Values(
        GenerationCase{"AllRegisteredTakesGeneration3", {}, {1, 2, 3}, platform::S_OK, 0, 3, {3}},
        GenerationCase{"ClassNotRegisteredFallsBack", {}, {1, 2}, platform::S_OK, 0, 2, {3, 2}},
        GenerationCase{"AccessDeniedDoesNotFallBack",
                       {},
                       {1, 2, 3},
                       platform::E_ACCESSDENIED,
                       platform::E_ACCESSDENIED,
                       0,
                       {3}},
        GenerationCase{"OnlyTheOldLibraryTakesGeneration1",
                       {false, false, true},
                       {1, 2, 3},
                       platform::S_OK,
                       0,
                       1,
                       {1}},
        GenerationCase{"NothingOfferedEndsWithTheLastFailure",
                       {},
                       {},
                       platform::S_OK,
                       platform::REGDB_E_CLASSNOTREG,
                       0,
                       {3, 2, 1}},
        GenerationCase{
            "NoLibraryRegistered", {false, false, false}, {3}, platform::S_OK, 1934, 0, {}}));

// Connect is refused before any activation in two ways: status 1941 while the machine switch is
// off, and 1913 for an empty address.
TEST_F(ProxyFixture, RefusesWithoutTheRuntimeSwitchOrAnAddress) {
  Host(u"srv01")->Serve(3);
  LoadMachine("y");  // only an upper-case Y switches it on
  auto proxy = Proxy();
  EXPECT_EQ(Connect(*proxy), 1941);

  LoadMachine("Y");
  auto nameless = Proxy();
  // With the switch on, an empty address gives 1913, and the version text then holds the server
  // file path for the name that was passed.
  EXPECT_EQ(Connect(*nameless, u"", "nothing"), 1913);
  EXPECT_EQ(nameless->VersionText(), ServerFilePath("nothing"));
}

TEST_F(ProxyFixture, ClassifiesCreationFailures) {
  struct Row {
    HRESULT hr;
    bool generic;
    std::uint32_t messageId;
  };
  // Known creation codes map to their own message ids, and only some of them count as generic;
  // E_FAIL has no id of its own and gets the step id kStepCreate.
  const Row rows[] = {{platform::REGDB_E_CLASSNOTREG, false, 1936},
                      {platform::E_NOINTERFACE, false, 1939},
                      {platform::HR_RPC_SERVER_UNAVAILABLE, true, 1948},
                      {platform::E_ACCESSDENIED, true, 1942},
                      {platform::E_FAIL, true, CRdsServer::kStepCreate}};
  // Only the generation 3 library is registered, so each code comes from a generation 3 activation
  // and no fallback can hide it.
  Register({true, false, false});
  for (const Row& row : rows) {
    auto host = Host(u"srv01");
    host->Serve(3);
    host->failures[3].assign(10, row.hr);
    auto proxy = Proxy();
    proxy->SetSilent(true);
    // Connect returns the HRESULT itself, and GetStatus marks each of these rows as a transport
    // failure.
    EXPECT_EQ(Connect(*proxy), row.hr);
    const auto status = proxy->GetStatus();
    EXPECT_EQ(status.code, row.hr);
    EXPECT_TRUE(status.transportFailure);
    // std::hex makes a failing row print its HRESULT in hex, the form the constants are usually
    // read in.
    EXPECT_EQ(status.genericFailure, row.generic) << std::hex << row.hr;
    EXPECT_EQ(status.messageId, row.messageId) << std::hex << row.hr;
  }
}

// --- Version checks --------------------------------------------------------------------------

struct VersionCase {
  const char* name;
  int generation;
  std::int32_t version;        // GetVersion word, or the value of operation 3001
  std::int32_t identityValue;  // answer of operation 3015
  std::int32_t status;
  // Whether the proxy is expected to have switched to wide texts after Connect.
  bool wide;
  // Expected version text after Connect; empty when the version was accepted.
  const char16_t* versionText;
  // Expected required version text; empty when the version was accepted.
  const char16_t* requiredText;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds gtest's parameter interface to the fixture so each TEST_P body reads its VersionCase.
class VersionCheckTest : public ProxyFixture, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheckTest, AcceptsOnlyTheRequiredMajorVersion) {
  const VersionCase& c = GetParam();
  // Only the library of the case's generation is registered, so Connect lands on exactly that
  // generation.
  Register({c.generation == 3, c.generation == 2, c.generation == 1});
  auto server = Host(u"srv01")->Serve(c.generation);
  if (c.generation == 3) {
    // Both identity numbers are scripted because the proxy asks 13015 or 3015 depending on whether
    // the version word turned wide texts on.
    server->ScriptVersion({Value(c.version)});
    server->Script(3015, {Value(c.identityValue)});
    server->Script(13015, {Value(c.identityValue)});
  } else {
    // Older generations give their version only as the value of operation 3001.
    server->Script(3001, {Value(c.version)});
  }
  auto proxy = Proxy();

  EXPECT_EQ(Connect(*proxy), c.status);
  EXPECT_EQ(proxy->WideTexts(), c.wide);
  EXPECT_EQ(proxy->VersionText(), c.versionText);
  EXPECT_EQ(proxy->RequiredVersionText(), c.requiredText);
  // An accepted version leaves the proxy logged on; a refused one leaves it without a server
  // object.
  if (c.status == 0) {
    EXPECT_TRUE(proxy->LoggedOn());
  } else {
    EXPECT_FALSE(proxy->HasServerObject());
  }
}

// IdentityNotAccepted shows that a 0 answer to the identity check ends Connect with 1022 even
// though the version was accepted and wide texts are already on. Generation 1 requires 5.3, while
// generations 2 and 3 are reported against 7.1.
INSTANTIATE_TEST_SUITE_P(
    Proxy, VersionCheckTest,
    testing::Values(
        VersionCase{"Build5SetsWideTexts", 3, 0x7105, 1, 0, true, u"", u""},
        VersionCase{"Build4KeepsEightBitTexts", 3, 0x7104, 1, 0, false, u"", u""},
        VersionCase{"NoBuildKeepsEightBitTexts", 3, 0x0701, 1, 0, false, u"", u""},
        VersionCase{"OtherMajorOnGeneration3", 3, 0x0602, 1, 1020, false, u"6.2", u"7.1"},
        VersionCase{"UnknownVersion", 3, 0, 1, 1020, false, u"?.?", u"7.1"},
        VersionCase{"IdentityNotAccepted", 3, 0x7105, 0, 1022, true, u"", u""},
        VersionCase{"Generation2Accepts6", 2, 0x0601, 1, 0, false, u"", u""},
        VersionCase{"Generation2Reports5_3Against7_1", 2, 0x0503, 1, 1020, false, u"5.3", u"7.1"},
        VersionCase{"Generation1Accepts5_3", 1, 0x0503, 1, 0, false, u"", u""},
        VersionCase{"Generation1Refuses5_2AfterLogOn", 1, 0x0502, 1, 1020, false, u"5.2", u"5.3"}));

// On generation 1 the version is asked after log-on, so refusing it means logging off the session
// just opened; the failing step is then kStepLogOn, not a transport step.
TEST_F(ProxyFixture, Generation1TooOldIsLoggedOffAgain) {
  Register({false, false, true});
  auto server = Host(u"srv01")->Serve(1);
  server->Script(3001, {Value(0x0502)});
  auto proxy = Proxy();

  EXPECT_EQ(Connect(*proxy), 1020);
  ASSERT_EQ(server->logOffs.size(), 1u);
  // nextSession equals the session id the proxy got at log-on, as the log-on test checks, so the
  // log-off must name it.
  EXPECT_EQ(server->logOffs[0], server->nextSession);
  EXPECT_FALSE(proxy->LoggedOn());
  EXPECT_EQ(proxy->GetStatus().messageId, CRdsServer::kStepLogOn);
  EXPECT_FALSE(proxy->GetStatus().transportFailure);
  // The version is asked only after log-on on generation 1.
  EXPECT_EQ(server->calls.front().operation, 3001);
  EXPECT_EQ(server->calls.front().session, server->nextSession);
}

TEST_F(ProxyFixture, SendsTheSecondIdentityInTheFormOfTheServer) {
  // The first word is the wide case and the second the 8-bit one, as the wide flag below decides.
  for (std::int32_t word : {0x7105, 0x7104}) {
    auto server = Host(u"srv01")->Serve(3);
    server->ScriptVersion({Value(word)});
    auto proxy = Proxy();
    ASSERT_EQ(Connect(*proxy), 0);
    const bool wide = word == 0x7105;
    // Wide servers get the identity as hex of its UTF-16 units; others get the plain 8-bit text.
    const std::string text = wide ? EncodeHexUtf16(u"EU\\user1") : std::string("EU\\user1");
    const CallRecord* check = server->Last(wide ? 13015 : 3015);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->input, text + '\0');
    // parameter1 is the byte length with the terminating nul: in the 8-bit form the eight
    // characters give 9.
    EXPECT_EQ(check->parameter1, static_cast<std::int32_t>(text.size() + 1));
    // The log-on uses 13169 on wide servers and 1169 otherwise, carries the same text, and goes
    // out under the session just opened.
    const CallRecord* logOn = server->Last(wide ? 13169 : 1169);
    ASSERT_NE(logOn, nullptr);
    EXPECT_EQ(logOn->input, text + '\0');
    EXPECT_EQ(logOn->session, server->nextSession);
  }
}

// --- Log-on identity -------------------------------------------------------------------------

TEST_F(ProxyFixture, LogsOnWithTheIdentityTextsInTheServersForm) {
  struct Row {
    std::int32_t word;
    std::uint32_t kind;
    bool hex;
  };
  // Wide servers expect client kind 22 with hex texts, 8-bit servers kind 21 with UTF-8 texts.
  for (const Row row : {Row{0x7105, 22, true}, Row{0x7104, 21, false}}) {
    auto server = Host(u"srv01")->Serve(3);
    server->ScriptVersion({Value(row.word)});
    auto proxy = Proxy();
    ASSERT_EQ(Connect(*proxy), 0);
    ASSERT_EQ(server->logOns.size(), 1u);
    const LogOnRecord& logOn = server->logOns[0];
    // The expected identity comes from the same builder and inputs the proxy uses, GetAccountNames
    // and TerminalSessionNumber with an empty third argument, so it follows the machine that runs
    // the test.
    const LogOnIdentity expected =
        BuildLogOnIdentity(GetAccountNames(), TerminalSessionNumber(), u"");
    // Converts an expected text into the form the server receives it in for this row.
    auto form = [&](const String& s) { return row.hex ? EncodeHexUtf16(s) : ToUtf8(s); };
    EXPECT_EQ(logOn.clientKind, row.kind);
    EXPECT_EQ(logOn.clientIdentity, form(expected.clientIdentity));
    EXPECT_EQ(logOn.userName, form(u"user1.corp.example"));
    EXPECT_EQ(logOn.domainName, form(u"corp.example"));
    EXPECT_EQ(logOn.applicationName, form(u"ZOR Monitor x64"));
    EXPECT_EQ(logOn.applicationVersion, "2.9.3");  // always 8-bit
    EXPECT_EQ(proxy->SessionId(), server->nextSession);
  }
}

// --- Busy repetition -------------------------------------------------------------------------

struct BusyCase {
  const char* name;
  int busyAnswers;  // before the real answer; -1: busy for ever
  // Expected result of QueryText.
  std::int32_t status;
  // Expected number of 1403 calls, the first one included.
  int calls;
  // Expected number of 100 ms pauses, one before each repeat.
  int pauses;
};

void PrintTo(const BusyCase& c, std::ostream* os) {
  *os << c.name;
}

// Adds gtest's parameter interface to the fixture so each TEST_P body reads its BusyCase.
class BusyRepetitionTest : public ProxyFixture, public testing::WithParamInterface<BusyCase> {};

TEST_P(BusyRepetitionTest, RepeatsAfter100msUpToTheRetryCount) {
  const BusyCase& c = GetParam();
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  // Clearing the pauses drops any that Connect made, so only those of the query are counted.
  sleeper_.pauses.clear();
  std::vector<ScriptedAnswer> answers;
  if (c.busyAnswers < 0) {
    // One scripted answer is enough: BusyForEver expects four calls, so the last scripted answer
    // keeps being given.
    answers.push_back(Busy(1606));
  } else {
    // Busy answers alternate between 1398 and 1977, so both codes must count as busy.
    for (int i = 0; i < c.busyAnswers; ++i) answers.push_back(Busy(i % 2 ? 1977 : 1398));
    answers.push_back(Text("ZOR-1"));
  }
  server->Script(1403, answers);

  String text;
  EXPECT_EQ(proxy->QueryText(1403, text), c.status);
  EXPECT_EQ(server->Count(1403), c.calls);
  // Count(100) and the total size must agree, so every pause is 100 ms.
  EXPECT_EQ(sleeper_.Count(100), c.pauses);
  EXPECT_EQ(sleeper_.pauses.size(), static_cast<std::size_t>(c.pauses));
  EXPECT_EQ(text, c.status == 0 ? u"ZOR-1" : u"");
}

// The settings give 3 retries.
INSTANTIATE_TEST_SUITE_P(Proxy, BusyRepetitionTest,
                         testing::Values(BusyCase{"NotBusy", 0, 0, 1, 0},
                                         BusyCase{"BusyTwice", 2, 0, 3, 2},
                                         BusyCase{"BusyUpToTheLastRetry", 3, 0, 4, 3},
                                         BusyCase{"BusyForEver", -1, 1606, 4, 3}));

// Two busy version answers give three questions and two pauses of 700 ms. Log-on is then busy on
// every try, so Connect ends with its busy code 1623 after 100 ms pauses only.
TEST_F(ProxyFixture, PacesTheVersionQuestionAndLogOnDifferently) {
  auto server = Host(u"srv01")->Serve(3);
  server->ScriptVersion({Busy(), Busy(), Value(0x7105)});
  server->ScriptLogOn({Busy(1623)});  // busy for ever
  auto proxy = Proxy();

  EXPECT_EQ(Connect(*proxy), 1623);
  EXPECT_EQ(server->versionQuestions, 3);
  EXPECT_EQ(sleeper_.Count(700), 2);
  EXPECT_EQ(server->logOns.size(), 31u);  // 10 x 3 repeats after the first
  EXPECT_EQ(sleeper_.Count(100), 30);
}

// A zero or negative setting falls back to 100 retries; a positive one is taken as it is.
TEST_F(ProxyFixture, RetryCountDefaultsTo100) {
  for (int setting : {0, -5}) {
    LoadUser(setting);
    EXPECT_EQ(Proxy()->BusyRetries(), 100) << setting;
  }
  LoadUser(7);
  EXPECT_EQ(Proxy()->BusyRetries(), 7);
}

// --- Answer sizes ----------------------------------------------------------------------------

TEST_F(ProxyFixture, FetchesALargerAnswerWithExactlyOneMoreCall) {
  auto server = Host(u"srv01")->Serve(3);
  server->ScriptVersion({Value(0x7104)});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  const std::string big(300, 'x');
  server->Script(1403, {Text(big)});

  String text;
  // Offering 64 bytes for a 300-byte answer: the server names the size it needs, and the proxy
  // repeats once with a larger offer.
  ASSERT_EQ(proxy->QueryText(1403, text, 64), 0);
  EXPECT_EQ(text, FromUtf8(big));
  ASSERT_EQ(server->Count(1403), 2);
  std::vector<std::uint32_t> offered;
  for (const auto& call : server->calls) {
    if (call.operation == 1403) offered.push_back(call.offered);
  }
  // The expected second offer is 303 for 300 characters, written as 301 + 2, and there is no third
  // call.
  EXPECT_EQ(offered, (std::vector<std::uint32_t>{64, 301 + 2}));
  // The buffer goes out filled with "E" up to the offered size.
  EXPECT_EQ(server->Last(1403)->input, std::string(303, 'E'));
}

// 8-bit answers are in the server's code page (Windows-1252 unless the installation says else),
// not in this computer's locale.
TEST_F(ProxyFixture, EightBitAnswersAreInTheCodePage) {
  auto server = Host(u"srv01")->Serve(3);
  server->ScriptVersion({Value(0x7104)});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  server->Script(1403, {Text("M\xFCller \x80")});
  String text;
  ASSERT_EQ(proxy->QueryText(1403, text), 0);
  // 0x80 shows the code page at work: in Latin-1 it is a control character, in Windows-1252 the
  // euro sign.
  EXPECT_EQ(text, u"M\u00fcller \u20ac");
}

TEST_F(ProxyFixture, RefusesAnAnswerSizeBeyondTheBound) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  const std::uint32_t capacity = proxy->BufferCapacity();
  ScriptedAnswer huge = Text("abc");
  // The named size is one byte over kMaxAnswerBytes.
  huge.size = CRdsServer::kMaxAnswerBytes + 1;
  server->Script(1605, {huge});

  std::string_view bytes = "unchanged";
  // The oversized size gives status 12 after a single call. The buffer keeps its capacity, and the
  // view is emptied instead of keeping its old text.
  EXPECT_EQ(proxy->QueryBytes(1605, 64, bytes), 12);
  EXPECT_EQ(server->Count(1605), 1);
  EXPECT_EQ(proxy->BufferCapacity(), capacity);
  EXPECT_TRUE(bytes.empty());

  // A size at the bound is still fetched.
  ScriptedAnswer large = Text(std::string(1000, 'y'));
  server->Script(1605, {large});
  EXPECT_EQ(proxy->QueryBytes(1605, 64, bytes), 0);
  EXPECT_EQ(bytes.substr(0, 1000), std::string(1000, 'y'));
}

// The first answer names 100 bytes and the repeat names 5000. The proxy stops after the second
// call and hands out 102 bytes, so the size named on the repeat is not followed.
TEST_F(ProxyFixture, NeverHandsOutMoreBytesThanTheBufferHolds) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  ScriptedAnswer first = Text("a");
  first.size = 100;
  ScriptedAnswer second = Text("b");
  second.size = 5000;  // names still more on the repeated call
  server->Script(1171, {first, second});

  std::string_view bytes;
  ASSERT_EQ(proxy->QueryBytes(1171, 64, bytes), 0);
  EXPECT_EQ(server->Count(1171), 2);
  EXPECT_EQ(bytes.size(), 102u);
  EXPECT_LE(bytes.size(), proxy->BufferCapacity());
}

// The shape of a fuzz input that ran for two minutes: a generation 2 server names a larger size
// twice and writes nothing, so the whole enlarged buffer of "E" fill is the answer. It is read
// once, in one pass, and nothing past the buffer.
TEST_F(ProxyFixture, AnUnterminatedAnswerOfTheLargestSizeIsReadInOnePass) {
  Register({false, true, false});
  auto server = Host(u"srv01")->Serve(2);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  ScriptedAnswer first;
  // No terminator is written, so the end of the answer is the end of the buffer.
  first.nul = false;
  first.size = CRdsServer::kMaxAnswerBytes - 2;
  ScriptedAnswer second = first;
  second.size = CRdsServer::kMaxAnswerBytes + 1;
  server->Script(1502, {first, second});

  CHexString pairs(4);
  ASSERT_EQ(proxy->QueryItemList(1011, pairs), 0);
  EXPECT_EQ(server->Count(1502), 2);
  // Every 6 hex characters give one pair, a four-digit value and a two-digit one, so a buffer of
  // kMaxAnswerBytes characters yields kMaxAnswerBytes / 6 * 2 values, here 0xEEEE and 0xEE from
  // the fill.
  ASSERT_EQ(pairs.Count(), CRdsServer::kMaxAnswerBytes / 6 * 2);
  EXPECT_EQ(pairs.Get(0), 0xEEEEu);
  EXPECT_EQ(pairs.Get(1), 0xEEu);
}

// A failing status with text still written must clear the caller's string and leave the proxy's
// answer buffer starting with a nul.
TEST_F(ProxyFixture, AFailedOutputOperationLeavesAnEmptyAnswer) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  server->Script(1408, {[] {
                   ScriptedAnswer a = Text("half an answer");
                   a.status = 1299;
                   return a;
                 }()});
  String text = u"old";
  EXPECT_EQ(proxy->QueryText(1408, text), 1299);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(proxy->Answer()[0], '\0');
}

// --- Reconnection and the abort state --------------------------------------------------------

TEST_F(ProxyFixture, ReconnectsAfterATransportFailureAndRepeatsTheCall) {
  auto host = Host(u"srv01");
  auto server = host->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  // The first call fails as RPC server unavailable; the proxy activates again and repeats the
  // call, which gets the second answer.
  server->Script(1403, {Hr(platform::HR_RPC_SERVER_UNAVAILABLE), Text("back")});

  String text;
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(text, u"back");
  EXPECT_EQ(host->activations.size(), 2u);
  // No wait is shown, because the reconnection succeeded on the first try.
  EXPECT_TRUE(user_.Waits().empty());
  // Operations go on without a new log-on.
  EXPECT_EQ(server->logOns.size(), 1u);
  // The repeated call goes out with session 0, not the logged-on session.
  EXPECT_EQ(server->Last(1403)->session, 0u);
  // A successful reconnection leaves the abort state at 0.
  EXPECT_EQ(proxy->AbortState(), 0);
}

TEST_F(ProxyFixture, WaitsForALostServerUntilTheUserGivesUp) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  TakeOffline(u"srv01");
  user_.SetNextWaitAnswers({platform::kWaitTryAgain, platform::kWaitTryAgain});  // then gives up

  String text = u"old";
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(text, u"");
  // The query still returns 0, but with an empty text and abort state 1000. The user was asked
  // three times: two try-again answers, then the unscripted third gives up.
  EXPECT_EQ(proxy->AbortState(), 1000);
  ASSERT_EQ(user_.Waits().size(), 3u);
  EXPECT_EQ(user_.Waits()[0].serverName, u"srv01");

  // Later operations answer empty without asking anybody.
  std::int32_t value = 5;
  // The value is not compared: only the result and the absence of further waits and messages are
  // checked.
  EXPECT_EQ(proxy->QueryNumber(1700, &value), 0);
  EXPECT_EQ(user_.Waits().size(), 3u);
  EXPECT_TRUE(user_.Shown().empty());
}

// A silent proxy skips the wait prompt and aborts at once with 1000.
TEST_F(ProxyFixture, ASilentProxyGivesUpALostServerAtOnce) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  proxy->SetSilent(true);
  ASSERT_EQ(Connect(*proxy), 0);
  TakeOffline(u"srv01");

  String text;
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(proxy->AbortState(), 1000);
  EXPECT_TRUE(user_.Waits().empty());
}

// With SilentUserInteraction in place of the fixture's user, a lost server still ends in abort
// state 1000 without any wait.
TEST_F(ProxyFixture, ABatchRunWithNobodyToAskGivesUpToo) {
  auto server = Host(u"srv01")->Serve(3);
  platform::SilentUserInteraction nobody;
  auto proxy = Proxy();
  proxy->SetUserInteraction(&nobody);
  ASSERT_EQ(Connect(*proxy), 0);
  TakeOffline(u"srv01");

  String text;
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(proxy->AbortState(), 1000);
}

// Status 1397 earns one repeat only; the second 1397 is returned to the caller.
TEST_F(ProxyFixture, RepeatsOnceWhenTheLicenseWasUpdated) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  server->Script(1150, {Status(1397), Status(1397)});
  CHexString list(4);
  EXPECT_EQ(proxy->QueryList(1150, list, 10), 1397);
  EXPECT_EQ(server->Count(1150), 2);
}

// --- Failover --------------------------------------------------------------------------------

class FailoverTest : public ProxyFixture {
 protected:
  // ASSERT_EQ inside this helper returns only from the helper, not from the test that called it.
  void WriteFile(const char* primary, const char* partner, const char* ip) {
    ASSERT_EQ(CServerFile::WriteServerFile(ServerFilePath("srv01"), FromUtf8(primary), nullptr,
                                           FromUtf8(partner), FromUtf8(ip)),
              0);
  }
  // Reads the file back; its status is not checked.
  void ReadFile(String& primary, String& partner, String& ip) {
    CServerFile::ReadServerFile(ServerFilePath("srv01"), primary, partner, ip);
  }
  // The raw bytes of the file, so tests can compare it byte for byte.
  std::string FileText() { return TempDir::Read(ToUtf8(ServerFilePath("srv01"))); }
  // Writes each UTF-16 unit low byte first, as the file stores it: u'A' (0x0041) becomes 0x41,
  // 0x00.
  static std::string Utf16Le(StringView text) {
    std::string bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }
};

TEST_F(FailoverTest, MovesToThePartnerAndBackWhenThePrimaryAnswersAgain) {
  WriteFile("srvA", "srvB", "");
  auto standby = Host(u"srvB")->Serve(3);
  // Only the standby is up at first, so Connect ends on the partner record.
  standby->Script(3016, {Text("srvA", 201)});
  auto proxy = Proxy();

  ASSERT_EQ(Connect(*proxy, u"srv01"), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PartnerRecord());
  EXPECT_EQ(proxy->CurrentRecord()->address, u"srvB");

  // The primary is back; the standby now answers "not the active server".
  auto primary = Host(u"srvA")->Serve(3);
  // A 1607 from the standby on the next query makes the proxy go back to the primary and repeat
  // the query there.
  primary->Script(3016, {Text("srvB", 300)});
  primary->Script(3019, {Text("10.0.0.2")});
  primary->Script(1403, {Text("ZOR-A")});
  standby->Script(1403, {Status(1607)});

  String text;
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(text, u"ZOR-A");
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PrimaryRecord());
  EXPECT_EQ(proxy->CurrentRecord()->address, u"srvA");
  // The primary's 3019 answer becomes the partner's IP, both in the record and in the file.
  EXPECT_EQ(proxy->PartnerRecord()->ipAddress, u"10.0.0.2");
  String p, s, ip;
  ReadFile(p, s, ip);
  EXPECT_EQ(p, u"srvA");
  EXPECT_EQ(s, u"srvB");
  EXPECT_EQ(ip, u"10.0.0.2");

  // With the primary current, 1607 is only reported.
  primary->Script(1403, {Status(1607)});
  EXPECT_EQ(proxy->QueryText(1403, text), 1607);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PrimaryRecord());
  EXPECT_TRUE(user_.Waits().empty());
}

TEST_F(FailoverTest, TakesThePartnersIpAddressWhenItsNameDoesNotResolve) {
  struct Row {
    const char* partner;
    const char* ip;
    const char16_t* reached;  // the address the standby is reached at
  };
  // The resolver refuses every name, so the partner is reached at the file's IP. The port of the
  // partner name carries over unless the IP has its own, and an IPv6 address is put in brackets.
  const Row rows[] = {{"srvB", "10.0.0.9", u"10.0.0.9"},
                      {"srvB:5002", "10.0.0.9", u"10.0.0.9:5002"},  // on the name's port
                      {"srvB:5002", "fd00::9", u"[fd00::9]:5002"},
                      {"srvB:5002", "10.0.0.9:5003", u"10.0.0.9:5003"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.partner + std::string(" ") + row.ip);
    WriteFile("srvA", row.partner, row.ip);
    auto standby = Host(row.reached);
    standby->Serve(3)->Script(3016, {Text("srvA", 201)});
    auto proxy = Proxy();
    std::vector<String> asked;
    // Records every name the proxy tries to resolve.
    proxy->SetResolver([&](StringView name) {
      asked.emplace_back(name);
      return false;
    });

    ASSERT_EQ(Connect(*proxy), 0);
    EXPECT_EQ(standby->activations.size(), 1u);
    // The primary has no IP address to take.
    EXPECT_EQ(asked, (std::vector<String>{FromUtf8(row.partner)}));
    // The record keeps the partner's name even though the connection went to the IP.
    EXPECT_EQ(proxy->CurrentRecord()->address, FromUtf8(row.partner));
    proxy->CloseConnection();
    TakeOffline(row.reached);
  }
}

TEST_F(FailoverTest, PlainNamesFromTheServersKeepThePortsOfTheFile) {
  // The administrator's file names both servers with their ports; the servers name each other
  // by their plain names, as servers do.
  WriteFile("srvA:5001", "srvB:5002", "");
  auto primary = Host(u"srvA:5001")->Serve(3);
  // The primary names its standby without a port.
  primary->Script(3016, {Text("srvB", 100)});
  primary->Script(3019, {Text("10.0.0.2")});
  auto standby = Host(u"srvB:5002")->Serve(3);
  standby->Script(3016, {Text("srvA", 201)});

  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PrimaryRecord());
  String p, s, ip;
  ReadFile(p, s, ip);
  // The file keeps both ports from its own text and only gains the IP.
  EXPECT_EQ(p, u"srvA:5001");
  EXPECT_EQ(s, u"srvB:5002");
  EXPECT_EQ(ip, u"10.0.0.2");
  proxy->CloseConnection();

  // The primary is gone: the next run reaches the standby on its port, and the standby naming
  // its primary leaves the primary's port in the file.
  TakeOffline(u"srvA:5001");
  proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PartnerRecord());
  EXPECT_EQ(proxy->CurrentRecord()->address, u"srvB:5002");
  EXPECT_EQ(proxy->PrimaryRecord()->address, u"srvA:5001");
  ReadFile(p, s, ip);
  EXPECT_EQ(p, u"srvA:5001");
  EXPECT_EQ(s, u"srvB:5002");

  // A server that names its partner with a port this computer reaches is taken at its word.
  proxy->CloseConnection();
  // The primary now names a third server with a port, and that address gets a host of its own.
  Host(u"srvA:5001")->Serve(3)->Script(3016, {Text("srvC:5003", 100)});
  Host(u"srvC:5003");
  proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  ReadFile(p, s, ip);
  EXPECT_EQ(p, u"srvA:5001");
  EXPECT_EQ(s, u"srvC:5003");
}

// What a record's address becomes when the other server of the pair names it: a known address
// and port give way only to another server that resolves here.
TEST_F(FailoverTest, ANameThatDoesNotResolveNeverReplacesAKnownAddress) {
  const struct {
    const char* known;
    const char* name;
    const char* resolves;  // the one name this computer resolves, or ""
    const char16_t* address;
  } rows[] = {
      {"127.0.0.1:46001", "ZORSRV01", "", u"127.0.0.1:46001"},
      {"127.0.0.1:46001", "zorsrv01.invalid:46001", "", u"127.0.0.1:46001"},
      {"[::1]:46001", "zorsrv01.invalid", "", u"[::1]:46001"},
      {"srvA:5001", "SRVA", "", u"srvA:5001"},
      {"srvB:5002", "", "", u"srvB:5002"},
      {"", "srvP.invalid", "", u"srvP.invalid"},  // nothing better is known
      {"127.0.0.1:46001", "srvP", "srvP", u"srvP:46001"},
      {"[::1]:46001", "srvP", "srvP", u"srvP:46001"},
      {"srvB:5002", "srvC:5003", "srvC:5003", u"srvC:5003"},
      {"srvB", "srvC", "srvC", u"srvC"},
  };
  // One proxy serves every row, and FailoverAddress is called directly, without any connection.
  auto proxy = Proxy();
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.known) + " named " + row.name);
    std::vector<String> asked;
    proxy->SetResolver([&](StringView name) {
      asked.emplace_back(name);
      // The resolver answers true only for the row's resolves name.
      return name == FromUtf8(row.resolves);
    });
    // For known srvB:5002 named srvC:5003, which resolves, the result is the new name with its own
    // port; for known srvA:5001 named SRVA, which resolves nowhere, srvA:5001 stays.
    EXPECT_EQ(proxy->FailoverAddress(FromUtf8(row.known), FromUtf8(row.name)), row.address);
  }
}

// A pair written with addresses and ports, whose servers name each other by names this computer
// cannot resolve: the standby is reached while the primary is away, and the primary again once
// it is back, with the file as it was written.
TEST_F(FailoverTest, FailoverAndBackKeepTheAddressesOfTheFile) {
  // The partner's name does not resolve, so the standby is reached at the file's IP on the port of
  // the partner name.
  WriteFile("127.0.0.1:46001", "zorsrv02.invalid:46002", "127.0.0.1");
  const std::string written = FileText();
  auto standby = Host(u"127.0.0.1:46002")->Serve(3);
  standby->Script(3016, {Text("zorsrv01.invalid", 201)});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PartnerRecord());
  EXPECT_EQ(proxy->PrimaryRecord()->address, u"127.0.0.1:46001");
  // The file stays unchanged byte for byte.
  EXPECT_EQ(FileText(), written);
  proxy->CloseConnection();

  // The primary is back and names its standby plainly; the standby no longer serves.
  auto primary = Host(u"127.0.0.1:46001")->Serve(3);
  primary->Script(3016, {Text("zorsrv02.invalid", 100)});
  primary->Script(3019, {Text("127.0.0.1")});
  // Log-on on the standby now answers 1607.
  standby->ScriptLogOn({Status(1607)});
  proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PrimaryRecord());
  EXPECT_EQ(proxy->CurrentRecord()->address, u"127.0.0.1:46001");
  // The partner record keeps the file's name and port, even though the primary named it without
  // the port.
  EXPECT_EQ(proxy->PartnerRecord()->address, u"zorsrv02.invalid:46002");
  EXPECT_EQ(FileText(), written);
  proxy->CloseConnection();

  // A pair written with both addresses, as the demo writes it: the primary's plain name for its
  // standby leaves the partner's address and port; an empty IP answer keeps the one known.
  WriteFile("127.0.0.1:46001", "127.0.0.1:46002", "127.0.0.1");
  const std::string both = FileText();
  // An empty 3019 answer leaves the known IP, and the file, as written.
  primary->Script(3019, {Text("")});
  proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(FileText(), both);
}

// srv01 is the only server in the file and names srvP as its partner. The proxy stays on srv01 as
// the partner record, and the file is rewritten with srvP as its primary.
TEST_F(FailoverTest, AStandbyNamingAnotherPrimaryRewritesTheFile) {
  WriteFile("srv01", "", "");
  auto standby = Host(u"srv01")->Serve(3);
  standby->Script(3016, {Text("srvP", 201)});
  auto proxy = Proxy();

  ASSERT_EQ(Connect(*proxy), 0);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PartnerRecord());
  EXPECT_EQ(proxy->PrimaryRecord()->address, u"srvP");
  // UTF-16LE with a byte order mark, three sections and CRLF lines. srv01 moves to partner and
  // last-connected, and the partner's IP is empty.
  const std::string expected =
      std::string("\xFF\xFE", 2) + Utf16Le(
                                       u"[RdsServer]\r\nNetworkAddress=srvP\r\n"
                                       u"[ZorPartner]\r\nNetworkAddress=srv01\r\nIPAddress=\r\n"
                                       u"[LastConnected]\r\nNetworkAddress=srv01\r\n");
  EXPECT_EQ(FileText(), expected);
}

// An empty partner answer with value 0 clears the partner and the IP from both the file and the
// record.
TEST_F(FailoverTest, AStandaloneServerDropsThePartnerFromTheFile) {
  WriteFile("srv01", "old-standby", "10.9.9.9");
  Host(u"srv01")->Serve(3)->Script(3016, {Text("", 0)});
  auto proxy = Proxy();

  ASSERT_EQ(Connect(*proxy), 0);
  String p, s, ip;
  ReadFile(p, s, ip);
  EXPECT_EQ(p, u"srv01");
  EXPECT_EQ(s, u"");
  EXPECT_EQ(ip, u"");
  EXPECT_EQ(proxy->PartnerRecord()->address, u"");
}

TEST_F(FailoverTest, FollowsTheFileFromAStandbyThatIsNotActive) {
  // The user named the standby; the primary is away at first, and the standby is not active.
  ASSERT_EQ(CServerFile::WriteServerFile(ServerFilePath("srvB"), u"srvA", nullptr, u"srvB", u""),
            0);
  auto standby = Host(u"srvB")->Serve(3);
  standby->Script(3016, {Text("srvA", 201)});
  standby->ScriptLogOn({Status(1607)});
  auto primaryHost = Host(u"srvA");
  primaryHost->Serve(3)->Script(3016, {Text("srvB", 300)});
  // One queued failure: the first activation of srvA fails as unavailable, and the one after it
  // succeeds.
  primaryHost->failures[3] = {platform::HR_RPC_SERVER_UNAVAILABLE};
  auto proxy = Proxy();

  // The standby logs on once and answers 1607, so the proxy follows the file to the primary and
  // logs on there.
  EXPECT_EQ(proxy->Connect(ServerFilePath("srvB"), u"srvB", u"app", u"1.0.0", String()), 0);
  EXPECT_EQ(standby->logOns.size(), 1u);
  EXPECT_EQ(proxy->CurrentRecord(), proxy->PrimaryRecord());
  EXPECT_EQ(proxy->CurrentRecord()->address, u"srvA");
  EXPECT_TRUE(proxy->LoggedOn());
}

// The failover refresh rewrites the server file; with any one file call of a connection failed,
// or every call from one on, the connection ends with its status and the file holds the old
// addresses or the new ones whole, with no temporary file beside it (but one whose removal itself
// failed).
TEST_F(FailoverTest, ARefreshWithAFailedFileCallKeepsTheOldFileOrTheNew) {
  WriteFile("srv01", "", "");
  const std::string oldText = FileText();
  const std::string newText =
      std::string("\xFF\xFE", 2) + Utf16Le(
                                       u"[RdsServer]\r\nNetworkAddress=srvP\r\n"
                                       u"[ZorPartner]\r\nNetworkAddress=srv01\r\nIPAddress=\r\n"
                                       u"[LastConnected]\r\nNetworkAddress=srv01\r\n");
  Host(u"srv01")->Serve(3)->Script(3016, {Text("srvP", 201)});
  const std::string file = ToUtf8(ServerFilePath("srv01"));
  // With persistent false one file call fails; with true every call from that one on fails.
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::unique_ptr<CMonitorRdsServer> proxy;
    std::int32_t status = 0;
    const int calls = sweep.Run(
        persistent,
        [&] {
          // Each run starts from the old file alone in the common directory and a fresh proxy, so
          // no earlier run leaves anything behind.
          std::filesystem::remove_all(CommonRoot());
          dir_.Write("common/SRV-srv01.QRV", oldText);
          proxy = Proxy();
        },
        [&] {
          status = Connect(*proxy);
          proxy->CloseConnection();
        },
        [&](const test::FileFault& fault) {
          // If no fault was reached, the connection must succeed and leave the new file whole.
          if (!fault.reached) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(FileText(), newText);
          }
          const std::string now = FileText();
          // In every case the file is exactly one of the two texts, never a mix.
          EXPECT_TRUE(now == oldText || now == newText) << now.size() << " bytes";
          int files = 0;
          for ([[maybe_unused]] const auto& entry :
               std::filesystem::directory_iterator(CommonRoot())) {
            ++files;
          }
          // A second file may remain only when the failed call was a Remove.
          if (files != 1) {
            EXPECT_TRUE(fault.Failed("Remove")) << files << " files";
          }
        });
    // Run returns a count of calls, which must be more than 10.
    EXPECT_GT(calls, 10);
  }
}

// --- Credentials -----------------------------------------------------------------------------

class CredentialTest : public ProxyFixture {
 protected:
  // Makes the host require a generation 3 activation with an identity of user1 in EU and the
  // current password_, so an anonymous activation is refused.
  std::shared_ptr<ScriptedHost> GuardedHost(const char16_t* address = u"srv.corp.example") {
    auto host = Host(address);
    host->Serve(3);
    host->requiredIdentity = ActivationRecord{3, true, u"user1", u"EU", password_};
    return host;
  }
  // Whether any message shown has the string in its text or title; used to check that the password
  // never appears.
  bool MessagesShow(const String& secret) const {
    for (const auto& m : user_.Shown()) {
      if (m.text.find(secret) != String::npos || m.title.find(secret) != String::npos) {
        return true;
      }
    }
    return false;
  }
  // The codes of the messages shown, by their number in the title.
  std::vector<std::int32_t> MessageNumbers() const {
    std::vector<std::int32_t> shown;
    for (const auto& m : user_.Shown()) {
      // Titles without the marker are skipped.
      const std::size_t at = m.title.find(u"QAV ");
      if (at == String::npos) continue;
      // The five characters after the marker, such as 19.43, are read as two two-digit numbers and
      // joined: 19 * 100 + 43 = 1943.
      const String number = m.title.substr(at + 4, 5);
      shown.push_back(std::stoi(ToUtf8(number.substr(0, 2))) * 100 +
                      std::stoi(ToUtf8(number.substr(3, 2))));
    }
    return shown;
  }
  // Connects to the guarded host's default address, with the server file named after it.
  std::int32_t ConnectGuarded(CMonitorRdsServer& proxy) {
    return Connect(proxy, u"srv.corp.example", "srv.corp.example");
  }

  // GuardedHost reads this when it is called, so a test must change it before making the host.
  String password_ = u"s3cr3t-pw";
};

TEST_F(CredentialTest, AsksWhenAccessIsRefusedAndSavesWhatWasTyped) {
  auto host = GuardedHost();
  // The third argument ticks saving, which the prompt then reports as saveChecked.
  user_.AddPromptAnswer(Typed(u"EU\\user1", password_, true));
  auto proxy = Proxy();

  ASSERT_EQ(ConnectGuarded(*proxy), 0);
  ASSERT_EQ(user_.Prompts().size(), 1u);
  // The prompt target and the stored entry both use the host name with the same prefix.
  EXPECT_EQ(user_.Prompts()[0].targetName, u"TALVO_srv.corp.example");
  EXPECT_TRUE(user_.Prompts()[0].saveChecked);
  ASSERT_EQ(host->activations.size(), 2u);
  // The first activation goes without an identity; the second carries the typed password.
  EXPECT_FALSE(host->activations[0].withIdentity);
  EXPECT_EQ(host->activations[1].password, password_);
  EXPECT_EQ(proxy->CurrentRecord()->state, CConnectionData::kWithCredentials);
  ASSERT_EQ(store_.entries.size(), 1u);
  EXPECT_EQ(store_.entries[0].targetName, u"TALVO_srv.corp.example");
  EXPECT_EQ(store_.entries[0].userName, u"EU\\user1");
  // The manager also keeps the credentials for the process, and that is how the next proxy
  // connects without a prompt.
  EXPECT_EQ(manager_.Credentials().Size(), 1u);
  EXPECT_TRUE(user_.Shown().empty());

  // The next proxy of the process finds them without asking.
  auto again = Proxy();
  ASSERT_EQ(ConnectGuarded(*again), 0);
  EXPECT_EQ(user_.Prompts().size(), 1u);
}

TEST_F(CredentialTest, TakesALongStoredPasswordWhole) {
  // 150 p characters and a non-ASCII tail check that a long stored password is passed on whole.
  password_ = String(150, u'p') + u"\u00e9end";
  auto host = GuardedHost();
  platform::StoredCredential stored;
  stored.targetName = u"TALVO_srv.corp.example";
  // The stored name is in user@domain form, and the guarded host still accepts it as user1 in EU.
  stored.userName = u"user1@EU";
  stored.password = platform::SecureString(password_);
  store_.entries.push_back(stored);
  auto proxy = Proxy();

  ASSERT_EQ(ConnectGuarded(*proxy), 0);
  EXPECT_TRUE(user_.Prompts().empty());
  EXPECT_EQ(host->activations.back().password, password_);
  EXPECT_EQ(proxy->CurrentRecord()->Password().View(), password_);
}

TEST_F(CredentialTest, PromptOutcomes) {
  struct Row {
    const char* name;
    std::vector<platform::CredentialPromptAnswer> answers;
    std::int32_t storeError;
    std::int32_t status;
    std::vector<std::int32_t> messageNumbers;  // the codes shown, by their number in the title
    std::size_t prompts;
  };
  std::vector<Row> rows;
  // A prompt that ends without credentials was shown here: the connection fails as given up.
  rows.push_back({"Cancelled", {}, 0, kStatusGivenUp, {520}, 1});
  rows.back().answers.push_back(Typed(u"", u"", false, platform::kPromptCancelled));
  // A bad user name shows 506 and prompts again; the second answer connects.
  rows.push_back({"BadUserNameAsksAgain", {}, 0, 0, {506}, 2});
  rows.back().answers.push_back(Typed(u"", u"", false, platform::kPromptBadUserName));
  rows.back().answers.push_back(Typed(u"EU\\user1", password_));
  // A user name without a domain shows 507 and gives up.
  rows.push_back({"UserTextWithoutDomain", {}, 0, kStatusGivenUp, {507}, 1});
  rows.back().answers.push_back(Typed(u"user1", password_));
  // No scripted answer at all shows 508 and gives up.
  rows.push_back({"NobodyAnswers", {}, 0, kStatusGivenUp, {508}, 1});
  // The store refuses the write: 505 is shown, but the typed credentials still connect.
  rows.push_back({"NotSavedStillUsed", {}, ECONNREFUSED, 0, {505}, 1});
  rows.back().answers.push_back(Typed(u"EU\\user1", password_, true));

  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row resets the user records, the manager's credentials and the store so that rows
    // cannot feed each other.
    user_.Forget();
    manager_.Credentials().Clear();
    store_.entries.clear();
    store_.writeError = row.storeError;
    // The host is an IP address: a plain user name cannot take a domain from it.
    GuardedHost(u"10.1.2.3");
    for (auto& a : row.answers) user_.AddPromptAnswer(std::move(a));
    auto proxy = Proxy();

    EXPECT_EQ(Connect(*proxy, u"10.1.2.3", "ip"), row.status);
    EXPECT_EQ(user_.Prompts().size(), row.prompts);
    // A refused connection is reported by whoever connected, not here.
    EXPECT_EQ(MessageNumbers(), row.messageNumbers);
    // No message of any row may contain the password.
    EXPECT_FALSE(MessagesShow(password_));
  }
}

// The user gives up the credential prompt of a connection the window makes: one message, the
// prompt's own, and the partner of the pair is not asked for again.
TEST_F(CredentialTest, AGivenUpPromptIsShownOnceAndEndsTheConnect) {
  struct Row {
    const char* name;
    std::optional<platform::CredentialPromptAnswer> answer;
    std::int32_t messageNumber;
  };
  const Row rows[] = {
      {"Cancelled", Typed(u"", u"", false, platform::kPromptCancelled), 520},
      {"NobodyAnswers", std::nullopt, 508},
      // Neither a domain in the text nor one in the plain name srvA.
      {"UserTextWithoutDomain", Typed(u"user1", password_), 507},
  };
  // The file names srvA as primary and srvB as partner, and both hosts are guarded.
  ASSERT_EQ(CServerFile::WriteServerFile(ServerFilePath("srv01"), u"srvA", nullptr, u"srvB", u""),
            0);
  auto primary = GuardedHost(u"srvA");
  auto partner = GuardedHost(u"srvB");
  // The manager shows its messages through the fixture's user.
  manager_.SetUserInteraction(&user_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    user_.Forget();
    primary->activations.clear();
    partner->activations.clear();
    if (row.answer) user_.AddPromptAnswer(*row.answer);

    // The connect ends as given up, and the current server keeps that status as its abort state.
    EXPECT_EQ(manager_.ConnectByName(u"srv01", nullptr), kStatusGivenUp);
    ASSERT_NE(manager_.CurrentServer(), nullptr);
    EXPECT_EQ(manager_.CurrentServer()->AbortState(), kStatusGivenUp);
    ASSERT_EQ(user_.Prompts().size(), 1u);
    EXPECT_EQ(user_.Prompts()[0].targetName, u"TALVO_srvA");
    EXPECT_EQ(MessageNumbers(), std::vector<std::int32_t>{row.messageNumber});
    EXPECT_TRUE(user_.Waits().empty());
    // One prompt for srvA ends the connect: srvA was activated once, and the partner never.
    EXPECT_EQ(primary->activations.size(), 1u);
    EXPECT_TRUE(partner->activations.empty());
    EXPECT_TRUE(store_.entries.empty());
  }
  manager_.CloseServer();
}

// A server computer that starts refusing anonymous access while connected: the user gives up the
// prompt of the reconnection, which ends it without a wait for the server on top.
TEST_F(CredentialTest, AGivenUpPromptOfAReconnectionIsNotWaitedFor) {
  auto host = Host(u"srv.corp.example");
  auto server = host->Serve(3);
  auto proxy = Proxy();
  // The first connection is anonymous; only afterwards does the host demand an identity.
  ASSERT_EQ(ConnectGuarded(*proxy), 0);
  host->requiredIdentity = ActivationRecord{3, true, u"user1", u"EU", password_};
  // The dropped call starts a reconnection, which is refused and brings up the prompt.
  server->Script(1403, {Hr(platform::HR_RPC_SERVER_UNAVAILABLE)});
  user_.AddPromptAnswer(Typed(u"", u"", false, platform::kPromptCancelled));

  String text = u"old";
  EXPECT_EQ(proxy->QueryText(1403, text), 0);
  EXPECT_EQ(text, u"");
  // The query returns 0 with an empty text, and the given-up status becomes the abort state with
  // no wait shown.
  EXPECT_EQ(proxy->AbortState(), kStatusGivenUp);
  EXPECT_EQ(user_.Prompts().size(), 1u);
  EXPECT_EQ(MessageNumbers(), std::vector<std::int32_t>{520});
  EXPECT_TRUE(user_.Waits().empty());
}

// Ticked to be kept, the credentials meet a store that takes nothing: the keyring's own prompt to
// make or unlock it was dismissed, or there is no store. They are used all the same, and one
// message says they were not saved and why.
TEST_F(CredentialTest, CredentialsNotSavedAreSaidSoOnceWithTheStoresReason) {
  GuardedHost();
  // Two store errors are tried, one per pass of the loop.
  for (const std::int32_t error : {ECANCELED, ECONNREFUSED}) {
    SCOPED_TRACE(error);
    user_.Forget();
    manager_.Credentials().Clear();
    store_.writeError = error;
    user_.AddPromptAnswer(Typed(u"EU\\user1", password_, true));
    manager_.SetUserInteraction(&user_);

    EXPECT_EQ(manager_.ConnectByName(u"srv.corp.example", nullptr), 0);
    EXPECT_EQ(MessageNumbers(), std::vector<std::int32_t>{505});
    const String& text = user_.Shown()[0].text;
    // The message carries the error number as eight hex digits in brackets: an error of 111 would
    // appear as [0x0000006F].
    EXPECT_NE(text.find(Format(u"[0x%08lX]", static_cast<unsigned long>(error))), String::npos)
        << ToUtf8(text);
    EXPECT_NE(text.find(platform::SystemErrorText(error)), String::npos) << ToUtf8(text);
    // The error text must not be empty, or the find above would match trivially.
    EXPECT_FALSE(platform::SystemErrorText(error).empty());
    EXPECT_FALSE(MessagesShow(password_));
    // Unsaved credentials are still kept by the manager for the process.
    EXPECT_EQ(manager_.Credentials().Size(), 1u);
    manager_.CloseServer();
  }
}

// A silent proxy returns E_ACCESSDENIED directly, with no prompt and no message.
TEST_F(CredentialTest, ASilentProxyNeverAsks) {
  GuardedHost();
  auto proxy = Proxy();
  proxy->SetSilent(true);
  EXPECT_EQ(ConnectGuarded(*proxy), platform::E_ACCESSDENIED);
  EXPECT_TRUE(user_.Prompts().empty());
  EXPECT_TRUE(user_.Shown().empty());
}

// --- Typed operations ------------------------------------------------------------------------

TEST_F(ProxyFixture, WideTextsGoOutAsTheWideVariant) {
  auto server = Host(u"srv01")->Serve(3);
  server->ScriptVersion({Value(0x7105)});
  // On a wide server operation 1500 goes out as 11500, and its answer comes back as hex UTF-16.
  server->Script(11500, {Text(EncodeHexUtf16(u"Pool \u00c4"))});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);

  String name;
  ASSERT_EQ(proxy->QueryText(1500, name, 64, 3), 0);
  EXPECT_EQ(name, u"Pool \u00c4");
  const CallRecord* call = server->Last(11500);
  ASSERT_NE(call, nullptr);
  // 64 characters offered become 256 bytes, four hex digits per character.
  EXPECT_EQ(call->offered, 256u);
  EXPECT_EQ(call->parameter1, 3);
  // Operations without a wide variant go out as they are.
  String serial;
  proxy->QueryText(1403, serial);
  // 1403 has no wide variant, so its offer stays at 64.
  EXPECT_EQ(server->Last(1403)->offered, 64u);
}

TEST_F(ProxyFixture, LicenseQuestionsFollowTheGeneration) {
  Register({false, true, false});
  auto server = Host(u"srv01")->Serve(2);
  // Version 6.1 is accepted on generation 2.
  server->Script(3001, {Value(0x0601)});
  server->Script(1502, {Text("01002A02002B")});
  server->Script(1501, {Text("")});
  server->Script(1659, {Text("050007000008")});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);

  std::int32_t count = 0;
  // On generation 2, 1041 goes out as 1541 with both parameters unchanged.
  proxy->QueryItemCounter(1041, 12, 1, &count);
  EXPECT_NE(server->Last(1541), nullptr);
  EXPECT_EQ(server->Last(1541)->parameter1, 12);
  EXPECT_EQ(server->Last(1541)->parameter2, 1);

  CHexString pairs(4);
  ASSERT_EQ(proxy->QueryItemList(1011, pairs), 0);
  // "01002A02002B" splits into two six-character pairs; "01002A" gives 0x01 and 0x002A, stored
  // four-digit value first, so 42 then 1.
  ASSERT_EQ(pairs.Count(), 4u);
  EXPECT_EQ(pairs.Get(0), 42u);
  EXPECT_EQ(pairs.Get(1), 1u);
  EXPECT_EQ(pairs.Get(2), 43u);
  EXPECT_EQ(pairs.Get(3), 2u);
  EXPECT_EQ(server->Last(1502)->offered, 768u);

  CHexString packets(4);
  ASSERT_EQ(proxy->QueryPacketList(packets), 0);
  // An empty answer gives two zero values.
  ASSERT_EQ(packets.Count(), 2u);
  EXPECT_EQ(packets.Get(0), 0u);
  EXPECT_EQ(packets.Get(1), 0u);

  CHexString items(4);
  std::int32_t packet = -1;
  // 1159 goes out as 1659 with its parameter, and the answer gives packet 5 and items 7 and 8.
  ASSERT_EQ(proxy->QueryUserLicenses(1159, 9, items, &packet), 0);
  EXPECT_EQ(server->Last(1659)->parameter1, 9);
  ASSERT_EQ(items.Count(), 2u);
  EXPECT_EQ(items.Get(0), 7u);
  EXPECT_EQ(items.Get(1), 8u);
  EXPECT_EQ(packet, 5);

  // Failed questions hand out no bytes at all; the lists come out empty.
  server->Script(1502, {Status(1299)});
  server->Script(1501, {Status(1299)});
  server->Script(1659, {Status(1299)});
  EXPECT_EQ(proxy->QueryItemList(1011, pairs), 1299);
  EXPECT_EQ(pairs.Count(), 0u);
  EXPECT_EQ(proxy->QueryPacketList(packets), 1299);
  // A failed packet question leaves two zero values, shown as eight zero digits.
  EXPECT_EQ(packets.Text(), "00000000");
  EXPECT_EQ(proxy->QueryUserLicenses(1159, 9, items, &packet), 1299);
  EXPECT_EQ(items.Count(), 0u);
  EXPECT_EQ(packet, 0);
}

TEST_F(ProxyFixture, DatesAndStartTimes) {
  auto server = Host(u"srv01")->Serve(3);
  // The same text with value 0 and with 1: with 0 the date is left as it was; with 1 it is read as
  // day.month.year.hour.minute.second in UTC, so day 1 of month 2, then converted to local time.
  server->Script(1156, {Text("1.2.2024.10.20.30", 0)});
  server->Script(1165, {Text("1.2.2024.10.20.30", 1)});
  // 1411 is scripted to fail with 1001 and 1410 to answer a date; the start time expected is that
  // date.
  server->Script(1411, {Status(1001)});
  server->Script(1410, {Text("2024-03-05")});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);

  DateTimeValue date;
  EXPECT_EQ(proxy->QueryDate(1156, date), 0);
  EXPECT_FALSE(date.IsValid());  // value 0: left as it was
  EXPECT_EQ(proxy->QueryDate(1165, date), 0);
  EXPECT_EQ(date, DateTimeValue::FromParts(2024, 2, 1, 10, 20, 30).UtcToLocal());

  DateTimeValue start;
  EXPECT_EQ(proxy->QueryStartTime(start), 0);
  EXPECT_EQ(start, DateTimeValue::FromParts(2024, 3, 5));
}

// --- Closing and releasing users -------------------------------------------------------------

TEST_F(ProxyFixture, ClosingLogsOffOnce) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  // The second close finds nothing left to do, so exactly one log-off is recorded.
  proxy->CloseConnection();
  proxy->CloseConnection();
  EXPECT_EQ(server->logOffs, (std::vector<std::uint32_t>{server->nextSession}));
  EXPECT_FALSE(proxy->HasServerObject());
}

TEST_F(ProxyFixture, AFailedUserReleaseIsShownOnce) {
  auto server = Host(u"srv01")->Serve(3);
  // Busy first, then 1299.
  server->Script(1170, {Busy(), Status(1299)});
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);

  // The release repeats after the busy answer and fails, returning 1000 and showing one message
  // with 19.43 in its title.
  EXPECT_EQ(proxy->ReleaseUser(4), 1000);
  EXPECT_EQ(server->Count(1170), 2);
  EXPECT_EQ(server->Last(1170)->parameter1, 4);
  ASSERT_EQ(user_.Shown().size(), 1u);
  EXPECT_NE(user_.Shown()[0].title.find(u"QAV 19.43"), String::npos);

  // A later release that succeeds returns 0.
  server->Script(1170, {Value(0)});
  EXPECT_EQ(proxy->ReleaseUser(5), 0);
}

TEST_F(ProxyFixture, TheManagerReportsAFailedConnectWithTheServerName) {
  manager_.SetUserInteraction(&user_);
  // The version is refused with 1020: the manager shows one message with 10.20 in its title and
  // keeps the server with that abort state until CloseServer.
  Host(u"srv01")->Serve(3)->ScriptVersion({Value(0x0602)});
  EXPECT_EQ(manager_.ConnectByName(u"srv01", nullptr), 1020);
  ASSERT_NE(manager_.CurrentServer(), nullptr);
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), 1020);
  ASSERT_EQ(user_.Shown().size(), 1u);
  EXPECT_NE(user_.Shown()[0].title.find(u"QAV 10.20"), String::npos);
  manager_.CloseServer();
  EXPECT_EQ(manager_.CurrentServer(), nullptr);
}

}  // namespace
}  // namespace zor::test
