// The component runtime: activation of a ZOR server object by class id on a host, the server's
// interface in its three generations, the client security blanket and the HRESULTs of the
// transport.
//
// Activation looks the host up in the in-process host table first (InProcessHosts.h; tests run
// without sockets); any other host goes to the remote activator installed by the transport
// (platform/rpc/GrpcTransport.h, `InstallGrpcTransport`). Without one, a host that is not in the
// table is unreachable (HR_RPC_SERVER_UNAVAILABLE).
//
// Every method answers an HRESULT. A failed HRESULT is a failure of the transport or of the
// component model; what the server thinks of the question comes back in the out status.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"
#include "platform/ComRuntime.h"

namespace zor::platform {

// ---------------------------------------------------------------------------------------------
// HRESULTs of the component runtime (S_OK, S_FALSE and E_FAIL come from ComRuntime.h).

inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CO_S_NOTALLINTERFACES = static_cast<HRESULT>(0x00080012u);
// The host cannot be reached (no such host, nothing listening, connection lost): win32 error 1722
// as an HRESULT, the code the proxy classifies by its low 16 bits.
inline constexpr HRESULT HR_RPC_SERVER_UNAVAILABLE = static_cast<HRESULT>(0x800706BAu);
// The call's deadline passed before the answer came: win32 error 1460 (timeout) as an HRESULT.
inline constexpr HRESULT HR_TIMEOUT = static_cast<HRESULT>(0x800705B4u);
// The object's handle is no longer known to the host (the server process was restarted).
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

// A win32 error code as an HRESULT (facility 7); 0 stays S_OK.
constexpr HRESULT HresultFromWin32(std::uint32_t error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// ---------------------------------------------------------------------------------------------
// Class, interface and library identifiers.

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  // Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without the surrounding braces, in
  // either case. Anything else gives no value.
  static constexpr std::optional<Guid> Parse(std::string_view text);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  std::string ToString() const;
  // The 16 bytes in text order (data1 to data4, most significant first), as the wire carries them.
  std::array<std::uint8_t, 16> ToBytes() const;
  static Guid FromBytes(std::span<const std::uint8_t, 16> bytes);

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

constexpr std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::array<std::uint8_t, 16> bytes{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  Guid guid;
  guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
  guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

// The server interface's generations: class and interface of each, and the type library that
// describes them.
inline constexpr Guid kClsidZorLicenseServer1 =
    *Guid::Parse("C3164ADA-E432-46C0-BA0E-248833D67331");
inline constexpr Guid kIidZorLicenseServer1 = *Guid::Parse("B72CF162-4B97-45FB-A385-4A39B4AEFDA9");
inline constexpr Guid kClsidZorLicenseServer2 =
    *Guid::Parse("866B5027-6377-4355-BEF3-0B9DFF8493F6");
inline constexpr Guid kIidZorLicenseServer2 = *Guid::Parse("D4BA66B5-738C-4FCE-99D5-4D85D007B5AC");
inline constexpr Guid kClsidZorLicenseServer3 =
    *Guid::Parse("1D0C9566-9408-4FE0-A42E-162ABDC7171C");
inline constexpr Guid kIidZorLicenseServer3 = *Guid::Parse("4D74634D-FD8C-40F0-B9F2-A78A9A456E33");
inline constexpr Guid kLibidZorLicenseServer = *Guid::Parse("B94B8CC5-65AD-46EC-A98C-0FC80292D568");
// Every object answers this interface id to QueryInterface.
inline constexpr Guid kIidUnknown = *Guid::Parse("00000000-0000-0000-C000-000000000046");

// 1, 2 or 3; 0 for an id that belongs to no generation.
int GenerationOfClass(const Guid& classId);
int GenerationOfInterface(const Guid& interfaceId);
// The ids of a generation 1 to 3; a zero Guid for any other number.
Guid ClassIdOfGeneration(int generation);
Guid InterfaceIdOfGeneration(int generation);

// ---------------------------------------------------------------------------------------------
// Authentication information and the security blanket (the constants keep their usual values).

inline constexpr std::uint32_t RPC_C_AUTHN_NONE = 0;
inline constexpr std::uint32_t RPC_C_AUTHN_DEFAULT = 0xFFFFFFFFu;
inline constexpr std::uint32_t RPC_C_AUTHZ_NONE = 0;
inline constexpr std::uint32_t RPC_C_AUTHZ_DEFAULT = 0xFFFFFFFFu;
inline constexpr std::uint32_t RPC_C_AUTHN_LEVEL_DEFAULT = 0;
inline constexpr std::uint32_t RPC_C_AUTHN_LEVEL_NONE = 1;
inline constexpr std::uint32_t RPC_C_AUTHN_LEVEL_CONNECT = 2;
inline constexpr std::uint32_t RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_DEFAULT = 0;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_ANONYMOUS = 1;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_IDENTIFY = 2;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_IMPERSONATE = 3;
inline constexpr std::uint32_t RPC_C_IMP_LEVEL_DELEGATE = 4;
inline constexpr std::uint32_t SEC_WINNT_AUTH_IDENTITY_UNICODE = 2;
inline constexpr std::uint32_t EOAC_NONE = 0;

// Activation contexts; the proxy asks for in-process, local and remote server (0x15).
inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr std::uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr std::uint32_t CLSCTX_SERVER = 0x15;

// An identity to activate with. The password is wiped when the value is destroyed or replaced.
struct AuthIdentity {
  String user;
  String domain;
  String password;
  std::uint32_t flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;

  AuthIdentity() = default;
  AuthIdentity(String userName, String domainName, String passwordText);
  AuthIdentity(const AuthIdentity& other);
  AuthIdentity(AuthIdentity&& other) noexcept;
  AuthIdentity& operator=(const AuthIdentity& other);
  AuthIdentity& operator=(AuthIdentity&& other) noexcept;
  ~AuthIdentity();
};

// Overwrites the text's characters before it is cleared; for passwords.
void WipeText(String& text);
void WipeBytes(std::string& bytes);

struct AuthInfo {
  std::uint32_t authnService = RPC_C_AUTHN_DEFAULT;
  std::uint32_t authzService = RPC_C_AUTHZ_DEFAULT;
  String serverPrincipalName;
  std::uint32_t authnLevel = RPC_C_AUTHN_LEVEL_DEFAULT;
  std::uint32_t impersonationLevel = RPC_C_IMP_LEVEL_IMPERSONATE;
  std::optional<AuthIdentity> identity;  // none: the process's own identity
  std::uint32_t capabilities = EOAC_NONE;
};

// Where to create the object: "host" or "host:port" ("[v6-address]:port" for IPv6); an empty
// name is the local computer.
struct ServerInfo {
  String name;
  std::optional<AuthInfo> authInfo;
};

// The blanket of a client proxy: how its calls are authenticated. The runtime keeps what is set
// and answers it back; the channel's protection (TLS or not) is the transport's configuration
// and is not changed by the blanket. Calls always keep the identity of the activation, which is
// never answered back (so no password leaves the runtime).
struct SecurityBlanket {
  std::uint32_t authnService = RPC_C_AUTHN_DEFAULT;
  std::uint32_t authzService = RPC_C_AUTHZ_NONE;
  String serverPrincipalName;
  std::uint32_t authnLevel = RPC_C_AUTHN_LEVEL_CONNECT;
  std::uint32_t impersonationLevel = RPC_C_IMP_LEVEL_IDENTIFY;
  std::uint32_t capabilities = EOAC_NONE;
};

class IClientSecurity {
 public:
  virtual ~IClientSecurity() = default;
  virtual HRESULT QueryBlanket(SecurityBlanket* blanket) = 0;
  // E_INVALIDARG for an authentication level above 6 or an impersonation level above 4.
  virtual HRESULT SetBlanket(const SecurityBlanket& blanket) = 0;
};

// Answers to the report stream's line question kept in one run of bytes, so that many lines cost
// two allocations rather than one each. Line i is the bytes between the ends of lines i - 1 and i.
class ReportLineBatch {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::string_view back() const { return (*this)[ends_.size() - 1]; }
  void push_back(std::string_view line) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
  }
  // Lines given as their bytes one after the other and their lengths; false, and nothing added,
  // when the lengths do not add up to the bytes. The bytes are taken over when the batch is empty.
  bool Append(std::string&& bytes, std::span<const std::uint32_t> lengths);
  // Every line of `other`, after these; its bytes are taken over when this batch is empty.
  void Append(ReportLineBatch&& other);
  // Keeps the first `count` lines.
  void Truncate(std::size_t count);
  void clear() {
    bytes_.clear();
    ends_.clear();
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// ---------------------------------------------------------------------------------------------
// The ZOR server's interface, all three generations in one class. An object serves the methods of
// its generation; the others answer E_NOTIMPL (the defaults here, so a server object overrides
// only what it serves).
//
// Texts are the bytes of the transfer form without the terminating NUL. Buffers: the callee reads
// the first `*size` bytes of `buffer` (input) and writes at most `min(*size, buffer.size())`
// bytes of its answer; `*size` comes back as the size of the whole answer, which may be larger
// than what was offered (the caller then asks again with a larger buffer).
class IZorLicenseServer {
 public:
  virtual ~IZorLicenseServer() = default;

  // Generation 3.
  virtual HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                        std::string_view userName, std::string_view domainName,
                        std::string_view applicationName, std::string_view applicationVersion,
                        std::uint32_t* sessionId, std::int32_t* status);
  // Generations 1 and 2.
  virtual HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                             std::string_view applicationName, std::string_view applicationVersion,
                             std::uint32_t* sessionId, std::int32_t* status);
  // All generations.
  virtual HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status);
  // Generations 2 and 3.
  virtual HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                       std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
                       std::uint32_t* size, std::int32_t* status);
  // Generation 1: no second parameter and no size; `reserved` is always 0. The callee reads and
  // writes at most buffer.size() bytes.
  virtual HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                           std::int32_t* value, std::span<std::uint8_t> buffer,
                           std::int32_t reserved, std::int32_t* status);
  // Generation 3.
  virtual HRESULT GetVersion(std::uint32_t* version, std::int32_t* status);
  // Generations 2 and 3, where the server offers it: up to `maxLines` answers to `operation`,
  // the report stream's line question, for `stream`, each offered `size` bytes, in one call.
  // The answers are appended to `lines` as Call would write them. The run ends early after an
  // empty answer (the stream's end), before an answer larger than `size`, and at a status other
  // than 0 (in `status`). E_NOTIMPL where the server answers one line per call only.
  // A remote proxy may ask for the next run of a stream while the caller works on this one: a
  // caller that stops reading a stream before its end ends it (operation 1703).
  virtual HRESULT ReadReportLines(std::uint32_t sessionId, std::int32_t operation,
                                  std::int32_t stream, std::uint32_t size, std::uint32_t maxLines,
                                  ReportLineBatch* lines, std::int32_t* status);

  // Component model. Server objects need not override these: callers always hold the runtime's
  // client proxy, which answers them.
  // S_OK with the same object when it offers `interfaceId` (or kIidUnknown), else E_NOINTERFACE.
  virtual HRESULT QueryInterface(const Guid& interfaceId,
                                 std::shared_ptr<IZorLicenseServer>* object);
  // The proxy's client security; E_NOINTERFACE for an object that has none.
  virtual HRESULT QueryClientSecurity(std::shared_ptr<IClientSecurity>* security);
};

// ---------------------------------------------------------------------------------------------
// Hosts: what serves objects on a server computer.

struct ActivationRequest {
  Guid classId;
  Guid interfaceId;
  std::optional<AuthIdentity> identity;  // the caller's identity, when it gave one
  // True when the identity arrived over a protected channel (TLS, loopback or in-process).
  bool protectedChannel = true;
};

// A server computer's activation service. Answers S_OK with an object, or REGDB_E_CLASSNOTREG
// (class not offered), E_NOINTERFACE (the class does not offer the interface), E_ACCESSDENIED
// (identity refused) or another failure.
class IComponentHost {
 public:
  virtual ~IComponentHost() = default;
  virtual HRESULT Activate(const ActivationRequest& request,
                           std::shared_ptr<IZorLicenseServer>* object) = 0;
};

// Reaches hosts that are not in the in-process table (the gRPC transport).
class IRemoteActivator {
 public:
  virtual ~IRemoteActivator() = default;
  // `address` is ServerInfo::name as given. On S_OK, `object` is a client proxy.
  virtual HRESULT Activate(StringView address, std::uint32_t context, const AuthInfo* authInfo,
                           const Guid& classId, const Guid& interfaceId,
                           std::shared_ptr<IZorLicenseServer>* object) = 0;
};

// Installs the activator for remote hosts (nullptr removes it); answers the previous one.
std::shared_ptr<IRemoteActivator> SetRemoteActivator(std::shared_ptr<IRemoteActivator> activator);

// ---------------------------------------------------------------------------------------------
// Activation.

// Creates an object of `classId` on the server's host and asks it for `interfaceId`. `server`
// nullptr or an empty name means the local computer ("localhost"). On S_OK, `*object` is a
// client proxy that also answers QueryInterface and QueryClientSecurity. Failures:
// HR_RPC_SERVER_UNAVAILABLE (host unreachable or unknown), REGDB_E_CLASSNOTREG, E_NOINTERFACE,
// E_ACCESSDENIED (identity refused, or a password that would travel unprotected), HR_TIMEOUT
// (deadline passed), E_POINTER (no `object`), E_INVALIDARG (context without a server flag).
HRESULT CoCreateInstanceEx(const Guid& classId, std::uint32_t context, const ServerInfo* server,
                           const Guid& interfaceId, std::shared_ptr<IZorLicenseServer>* object);

// Splits "host", "host:port" or "[v6]:port" into host and port (0 when none is given). False for
// an empty host, a port that is not a number from 1 to 65535, or an unclosed bracket.
bool SplitHostAddress(StringView address, String* host, std::uint16_t* port);

// True for "localhost", 127.x.x.x and ::1, the addresses a password may go to without TLS.
bool IsLoopbackHost(StringView host);

}  // namespace zor::platform

#include "platform/InProcessHosts.h"
