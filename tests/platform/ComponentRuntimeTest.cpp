/*
 * Tests the in-process component runtime. It covers GUID and host-address parsing and generation
 * lookups. It activates objects through CoCreateInstanceEx against a ZorServerHost registered in
 * InProcessHosts, or through an installed remote activator. It also checks proxy calls, exception
 * translation, security blankets and password wiping. Because the host table and the remote
 * activator are process-wide, the fixture registers a host in SetUp and clears both in TearDown.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/ComponentRuntime.h"
#include "platform/ZorServerHost.h"

namespace zor::platform {
namespace {

// --- Ids and addresses --------------------------------------------------------------------

TEST(GuidTest, ParsesTheFormsItAcceptsAndRefusesTheRest) {
  // Every valid row spells the same id, so each must parse to kClsidZorLicenseServer1.
  struct Case {
    const char* name;
    const char* text;
    bool valid;
  } const cases[] = {
      {"braced", "{C3164ADA-E432-46C0-BA0E-248833D67331}", true},
      {"bare", "C3164ADA-E432-46C0-BA0E-248833D67331", true},
      {"lower case", "c3164ada-e432-46c0-ba0e-248833d67331", true},
      {"one brace", "{C3164ADA-E432-46C0-BA0E-248833D67331", false},
      {"dash misplaced", "C3164ADAE-432-46C0-BA0E-248833D67331", false},
      {"not hex", "C3164ADA-E432-46C0-BA0E-248833D6733G", false},
      {"short", "C3164ADA-E432-46C0-BA0E-248833D6733", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto guid = Guid::Parse(c.text);
    // ASSERT, so a row that wrongly fails to parse never reaches the dereference below.
    ASSERT_EQ(guid.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*guid, kClsidZorLicenseServer1);
    }
  }
}

TEST(GuidTest, FormatsBracedUpperCaseAndRoundTripsThroughBytes) {
  // ToString always gives the braced, upper-case form.
  EXPECT_EQ(kIidZorLicenseServer3.ToString(), "{4D74634D-FD8C-40F0-B9F2-A78A9A456E33}");
  const auto bytes = kIidZorLicenseServer3.ToBytes();
  // The bytes run in text order: byte 0 is the first pair, 4D, and byte 15 is the last pair, 33.
  EXPECT_EQ(bytes[0], 0x4D);
  EXPECT_EQ(bytes[15], 0x33);
  EXPECT_EQ(Guid::FromBytes(bytes), kIidZorLicenseServer3);
}

TEST(GuidTest, GenerationsMapToTheirIdsAndBack) {
  for (int generation = 1; generation <= 3; ++generation) {
    // Generations 1 to 3 each have a class id and an interface id that map back to the same
    // number.
    EXPECT_EQ(GenerationOfClass(ClassIdOfGeneration(generation)), generation);
    EXPECT_EQ(GenerationOfInterface(InterfaceIdOfGeneration(generation)), generation);
  }
  EXPECT_EQ(GenerationOfClass(kIidZorLicenseServer2), 0);  // an interface id is no class
  // An unknown generation yields the all-default Guid rather than failing.
  EXPECT_EQ(ClassIdOfGeneration(4), Guid{});
}

TEST(AddressTest, SplitsHostAndPort) {
  struct Case {
    const char16_t* address;
    bool valid;
    const char16_t* host;
    // The expected port when no port is given is 0.
    std::uint16_t port;
  } const cases[] = {
      {u"srv01", true, u"srv01", 0},
      {u"srv01:5000", true, u"srv01", 5000},
      {u"10.1.2.3:65535", true, u"10.1.2.3", 65535},
      {u"[::1]:47110", true, u"::1", 47110},
      {u"[fe80::1]", true, u"fe80::1", 0},
      {u"fe80::1", true, u"fe80::1", 0},
      {u"srv01:0", false, u"", 0},
      {u"srv01:65536", false, u"", 0},
      {u"srv01:12x", false, u"", 0},
      {u"srv01:", false, u"", 0},
      {u":5000", false, u"", 0},
      {u"[::1:5000", false, u"", 0},
      {u"", false, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.address));
    String host;
    // Preset to 99 so that the port-less rows prove SplitHostAddress writes 0 rather than leaving
    // the value alone.
    std::uint16_t port = 99;
    ASSERT_EQ(SplitHostAddress(c.address, &host, &port), c.valid);
    if (c.valid) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(AddressTest, KnowsLoopbackHosts) {
  // "localhost" matches in any case, and any dotted address with first octet 127 counts. Suffixed
  // names, octets above 255, three-part forms and other IPv6 addresses do not.
  for (const char16_t* host : {u"localhost", u"LOCALHOST", u"127.0.0.1", u"127.10.20.30", u"::1"}) {
    EXPECT_TRUE(IsLoopbackHost(host)) << ToUtf8(host);
  }
  for (const char16_t* host : {u"127.0.0.1.example.com", u"127.0.0.256", u"127.0.0", u"10.0.0.1",
                               u"localhost.evil", u"", u"::2"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << ToUtf8(host);
  }
}

// --- Activation through the in-process table ---------------------------------------------

// Answers the calls with recognisable values, writes as much of a buffer as it is given, and
// throws on request.
class RecordingServer : public IZorLicenseServer {
 public:
  // Returns the recognisable version 0x7105, which AHostTakenOffTheNetworkLosesItsObjects later
  // checks for.
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    *version = 0x7105;
    *status = 0;
    return S_OK;
  }
  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    // Operations 1 and 2 throw so that tests can see which HRESULT the runtime turns each
    // exception into.
    if (operation == 1) throw std::runtime_error("server fault");
    if (operation == 2) throw std::bad_alloc();
    lastSession = sessionId;
    lastParameters = {parameter1, parameter2};
    // Fills the whole span it receives, so the caller can see exactly how many bytes the runtime
    // passed on.
    for (auto& byte : buffer) byte = 'x';
    *value += 1;
    *size = 40;
    *status = 1606;
    return S_OK;
  }
  // Records what reached the server from the last call that did not throw.
  std::uint32_t lastSession = 0;
  std::pair<std::int32_t, std::int32_t> lastParameters;
};

class ActivationTest : public ::testing::Test {
 protected:
  // The host offers generations 2 and 3, and its factory hands out the same server_ for every
  // activation. It is registered as "SRV01" while Create defaults to "srv01", so the tests depend
  // on host lookup ignoring case.
  void SetUp() override {
    server_ = std::make_shared<RecordingServer>();
    host_ =
        std::make_shared<ZorServerHost>(std::vector<int>{2, 3}, [this](int) { return server_; });
    InProcessHosts::Register(u"SRV01", host_);
  }
  // Both the host table and the remote activator outlive the test, so they are reset here to keep
  // tests independent.
  void TearDown() override {
    InProcessHosts::Clear();
    SetRemoteActivator(nullptr);
  }

  // Builds a ServerInfo from the host name and optional auth data and activates with
  // CLSCTX_SERVER.
  HRESULT Create(const Guid& classId, const Guid& interfaceId,
                 std::shared_ptr<IZorLicenseServer>* object, const char16_t* name = u"srv01",
                 std::optional<AuthInfo> authInfo = std::nullopt) {
    ServerInfo server{name, std::move(authInfo)};
    return CoCreateInstanceEx(classId, CLSCTX_SERVER, &server, interfaceId, object);
  }

  std::shared_ptr<RecordingServer> server_;
  std::shared_ptr<ZorServerHost> host_;
};

TEST_F(ActivationTest, FailuresArriveAsTheirHresults) {
  // The good identity differs only in the case of user and domain, so those compare
  // case-insensitively. wrongPassword differs only in case, so passwords compare exactly.
  host_->RequireIdentity(AuthIdentity(u"user1", u"EU", u"secret"));
  AuthInfo good;
  good.identity = AuthIdentity(u"USER1", u"eu", u"secret");
  AuthInfo wrongPassword;
  wrongPassword.identity = AuthIdentity(u"user1", u"EU", u"Secret");
  struct Case {
    const char* name;
    const char16_t* host;
    Guid classId;
    Guid interfaceId;
    std::optional<AuthInfo> authInfo;
    HRESULT expected;
  } const cases[] = {
      {"unknown host", u"srv02", kClsidZorLicenseServer3, kIidZorLicenseServer3, good,
       HR_RPC_SERVER_UNAVAILABLE},
      {"class not offered", u"srv01", kClsidZorLicenseServer1, kIidZorLicenseServer1, good,
       REGDB_E_CLASSNOTREG},
      {"no identity", u"srv01", kClsidZorLicenseServer3, kIidZorLicenseServer3, std::nullopt,
       E_ACCESSDENIED},
      {"wrong password", u"srv01", kClsidZorLicenseServer3, kIidZorLicenseServer3, wrongPassword,
       E_ACCESSDENIED},
      {"interface of another generation", u"srv01", kClsidZorLicenseServer3, kIidZorLicenseServer2,
       good, E_NOINTERFACE},
      {"accepted", u"srv01", kClsidZorLicenseServer3, kIidZorLicenseServer3, good, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<IZorLicenseServer> object;
    EXPECT_EQ(Create(c.classId, c.interfaceId, &object, c.host, c.authInfo), c.expected);
    // The out pointer is filled only on success.
    EXPECT_EQ(object != nullptr, c.expected == S_OK);
  }
  ASSERT_TRUE(host_->LastIdentity().has_value());
  // The host keeps the user as the caller spelled it in the last, accepted activation, but keeps
  // no password.
  EXPECT_EQ(host_->LastIdentity()->user, u"USER1");
  EXPECT_TRUE(host_->LastIdentity()->password.empty());
}

TEST_F(ActivationTest, RefusesBadArguments) {
  std::shared_ptr<IZorLicenseServer> object;
  ServerInfo server{u"srv01", std::nullopt};
  // A null out pointer gives E_POINTER, and a zero context gives E_INVALIDARG.
  EXPECT_EQ(CoCreateInstanceEx(kClsidZorLicenseServer3, CLSCTX_SERVER, &server,
                               kIidZorLicenseServer3, nullptr),
            E_POINTER);
  EXPECT_EQ(CoCreateInstanceEx(kClsidZorLicenseServer3, 0, &server, kIidZorLicenseServer3, &object),
            E_INVALIDARG);
}

TEST_F(ActivationTest, HostFaultsAreInjectable) {
  // Fails exactly one following activation with E_FAIL. The count below includes the failed
  // attempt, giving 2.
  host_->FailActivations(E_FAIL, 1);
  std::shared_ptr<IZorLicenseServer> object;
  EXPECT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), E_FAIL);
  EXPECT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), S_OK);
  EXPECT_EQ(host_->ActivationCount(), 2);
}

TEST_F(ActivationTest, ProxyAnswersItsInterfaceAndNoOther) {
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(kClsidZorLicenseServer2, kIidZorLicenseServer2, &object), S_OK);
  std::shared_ptr<IZorLicenseServer> again;
  // Asking for its own interface returns the same object.
  EXPECT_EQ(object->QueryInterface(kIidZorLicenseServer2, &again), S_OK);
  EXPECT_EQ(again, object);
  EXPECT_EQ(object->QueryInterface(kIidUnknown, &again), S_OK);
  // A failed query also clears the out pointer.
  EXPECT_EQ(object->QueryInterface(kIidZorLicenseServer3, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
}

TEST_F(ActivationTest, BlanketStartsFromTheAuthInfoAndKeepsWhatIsSet) {
  AuthInfo info;
  info.impersonationLevel = RPC_C_IMP_LEVEL_IMPERSONATE;
  info.identity = AuthIdentity(u"u", u"d", u"p");
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object, u"srv01", info), S_OK);
  std::shared_ptr<IClientSecurity> security;
  ASSERT_EQ(object->QueryClientSecurity(&security), S_OK);

  SecurityBlanket blanket;
  ASSERT_EQ(security->QueryBlanket(&blanket), S_OK);
  // The impersonation level comes from the AuthInfo. The authentication level, left unset there,
  // starts at CONNECT.
  EXPECT_EQ(blanket.impersonationLevel, RPC_C_IMP_LEVEL_IMPERSONATE);
  EXPECT_EQ(blanket.authnLevel, RPC_C_AUTHN_LEVEL_CONNECT);

  blanket.authnLevel = RPC_C_AUTHN_LEVEL_NONE;
  blanket.serverPrincipalName = u"host/srv01";
  ASSERT_EQ(security->SetBlanket(blanket), S_OK);
  SecurityBlanket after;
  ASSERT_EQ(security->QueryBlanket(&after), S_OK);
  EXPECT_EQ(after.authnLevel, RPC_C_AUTHN_LEVEL_NONE);
  EXPECT_EQ(after.serverPrincipalName, u"host/srv01");

  // Levels out of range are refused: 7 for authentication and 5 for impersonation.
  blanket.authnLevel = 7;
  EXPECT_EQ(security->SetBlanket(blanket), E_INVALIDARG);
  blanket.authnLevel = RPC_C_AUTHN_LEVEL_NONE;
  blanket.impersonationLevel = 5;
  EXPECT_EQ(security->SetBlanket(blanket), E_INVALIDARG);
}

TEST_F(ActivationTest, CallsReachTheObjectWithinTheOfferedBuffer) {
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), S_OK);
  std::vector<std::uint8_t> buffer(16, 'E');
  std::int32_t value = 4;
  std::uint32_t size = 10;
  std::int32_t status = 0;
  // The vector holds 16 bytes but size offers only 10, so the server receives a 10-byte span.
  // value goes from 4 to 5, and size and status carry the server's 40 and 1606 back.
  ASSERT_EQ(object->Call(77, 1403, 5, 6, &value, buffer, &size, &status), S_OK);
  EXPECT_EQ(server_->lastSession, 77u);
  EXPECT_EQ(server_->lastParameters, std::make_pair(5, 6));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(size, 40u);
  EXPECT_EQ(status, 1606);
  // The server filled all it was given: the offered 10 bytes, not the room behind them.
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "xxxxxxxxxxEEEEEE");
}

TEST_F(ActivationTest, ServerExceptionsStayInTheRuntime) {
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), S_OK);
  std::vector<std::uint8_t> buffer(4);
  std::int32_t value = 0;
  std::uint32_t size = 4;
  std::int32_t status = 0;
  // A std::runtime_error from the server becomes E_FAIL and std::bad_alloc becomes E_OUTOFMEMORY;
  // neither escapes Call.
  EXPECT_EQ(object->Call(1, 1, 0, 0, &value, buffer, &size, &status), E_FAIL);
  EXPECT_EQ(object->Call(1, 2, 0, 0, &value, buffer, &size, &status), E_OUTOFMEMORY);
  // A method of another generation is not served.
  EXPECT_EQ(object->CallGen1(1, 3001, 0, &value, buffer, 0, &status), E_NOTIMPL);
}

TEST_F(ActivationTest, AHostTakenOffTheNetworkLosesItsObjects) {
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), S_OK);
  // Removing the host leaves existing proxies, and new activations, failing with
  // HR_RPC_SERVER_UNAVAILABLE.
  InProcessHosts::Unregister(u"srv01");
  std::uint32_t version = 0;
  std::int32_t status = 0;
  EXPECT_EQ(object->GetVersion(&version, &status), HR_RPC_SERVER_UNAVAILABLE);
  std::shared_ptr<IZorLicenseServer> again;
  EXPECT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &again),
            HR_RPC_SERVER_UNAVAILABLE);

  // Back on the network: new objects work, the old one stays lost as after a server restart.
  InProcessHosts::Register(u"srv01", host_);
  ASSERT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &again), S_OK);
  // The new proxy reaches the same server_ and gets 0x7105.
  EXPECT_EQ(again->GetVersion(&version, &status), S_OK);
  EXPECT_EQ(version, 0x7105u);
  EXPECT_EQ(object->GetVersion(&version, &status), HR_RPC_SERVER_UNAVAILABLE);
}

// Hosts outside the table go to the installed remote activator; the local computer is
// "localhost" there.
TEST_F(ActivationTest, OtherHostsGoToTheRemoteActivator) {
  // Records each address it is asked for and always answers REGDB_E_CLASSNOTREG, so the test can
  // see that its result is passed through unchanged.
  class FakeActivator : public IRemoteActivator {
   public:
    HRESULT Activate(StringView address, std::uint32_t, const AuthInfo*, const Guid&, const Guid&,
                     std::shared_ptr<IZorLicenseServer>*) override {
      addresses.emplace_back(address);
      return REGDB_E_CLASSNOTREG;
    }
    std::vector<String> addresses;
  };
  auto activator = std::make_shared<FakeActivator>();
  SetRemoteActivator(activator);
  std::shared_ptr<IZorLicenseServer> object;
  EXPECT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object, u"far:5000"),
            REGDB_E_CLASSNOTREG);
  // With no ServerInfo at all, the activator receives "localhost", as the second recorded address
  // shows.
  EXPECT_EQ(CoCreateInstanceEx(kClsidZorLicenseServer3, CLSCTX_SERVER, nullptr,
                               kIidZorLicenseServer3, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(activator->addresses, (std::vector<String>{u"far:5000", u"localhost"}));
  // The table still comes first.
  EXPECT_EQ(Create(kClsidZorLicenseServer3, kIidZorLicenseServer3, &object), S_OK);
}

TEST(AuthIdentityTest, WipesPasswordsItGivesUp) {
  AuthIdentity identity(u"u", u"d", u"secret");
  // Moving an identity empties the source's password, while the target keeps it.
  AuthIdentity moved(std::move(identity));
  EXPECT_EQ(moved.password, u"secret");
  EXPECT_TRUE(identity.password.empty());  // NOLINT(bugprone-use-after-move): that is the point
  String text = u"password";
  // WipeText leaves the string empty.
  WipeText(text);
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace zor::platform
