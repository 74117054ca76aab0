/*
 * Implements the component runtime: Guid text and byte forms, the mapping of the three server
 * generations to their ids, password wiping, the E_NOTIMPL defaults of the server interface,
 * packed report lines, the client proxy, activation and host address parsing. CoCreateInstanceEx
 * tries the in-process host table first and only then the remote activator installed by
 * SetRemoteActivator, which it copies out under g_activator_mutex so the call itself runs
 * unlocked. ClientProxy hands out shared_from_this, so a proxy must be owned by a shared_ptr, and
 * it guards its blanket with its own mutex.
 */
#include "platform/ComponentRuntime.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>

#include "platform/ClientProxy.h"

namespace zor::platform {
namespace {

struct GenerationIds {
  Guid classId;
  Guid interfaceId;
};

// The index is the generation minus one; the four lookup functions below rely on this order.
constexpr GenerationIds kGenerations[] = {
    {kClsidZorLicenseServer1, kIidZorLicenseServer1},
    {kClsidZorLicenseServer2, kIidZorLicenseServer2},
    {kClsidZorLicenseServer3, kIidZorLicenseServer3},
};

std::mutex g_activator_mutex;
std::shared_ptr<IRemoteActivator> g_remote_activator;

// Volatile writes the optimiser may not drop although the memory is released right after.
void WipeMemory(void* data, std::size_t size) {
  auto* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// An empty text is not decimal, which rejects "host:" and empty dotted parts.
bool IsDecimal(StringView text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// --- Guid ---------------------------------------------------------------------------------

std::string Guid::ToString() const {
  // 38 characters for the braced form plus the terminating NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(data1), unsigned{data2}, unsigned{data3}, data4[0], data4[1],
                data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

std::array<std::uint8_t, 16> Guid::ToBytes() const {
  std::array<std::uint8_t, 16> bytes{};
  // Most significant byte first: data1 0x01020304 gives bytes 01 02 03 04.
  bytes[0] = static_cast<std::uint8_t>(data1 >> 24);
  bytes[1] = static_cast<std::uint8_t>(data1 >> 16);
  bytes[2] = static_cast<std::uint8_t>(data1 >> 8);
  bytes[3] = static_cast<std::uint8_t>(data1);
  bytes[4] = static_cast<std::uint8_t>(data2 >> 8);
  bytes[5] = static_cast<std::uint8_t>(data2);
  bytes[6] = static_cast<std::uint8_t>(data3 >> 8);
  bytes[7] = static_cast<std::uint8_t>(data3);
  std::copy(data4.begin(), data4.end(), bytes.begin() + 8);
  return bytes;
}

Guid Guid::FromBytes(std::span<const std::uint8_t, 16> bytes) {
  Guid guid;
  guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
  // The bytes are promoted to int before the shift, so the high byte is not lost.
  guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::copy(bytes.begin() + 8, bytes.end(), guid.data4.begin());
  return guid;
}

int GenerationOfClass(const Guid& classId) {
  for (int i = 0; i < 3; ++i) {
    // Entry i belongs to generation i + 1; no match gives 0.
    if (kGenerations[i].classId == classId) return i + 1;
  }
  return 0;
}

int GenerationOfInterface(const Guid& interfaceId) {
  for (int i = 0; i < 3; ++i) {
    if (kGenerations[i].interfaceId == interfaceId) return i + 1;
  }
  return 0;
}

Guid ClassIdOfGeneration(int generation) {
  // Generation 0, 4 or any other number gives the all-zero Guid.
  return generation >= 1 && generation <= 3 ? kGenerations[generation - 1].classId : Guid{};
}

Guid InterfaceIdOfGeneration(int generation) {
  return generation >= 1 && generation <= 3 ? kGenerations[generation - 1].interfaceId : Guid{};
}

// --- Secrets ------------------------------------------------------------------------------

void WipeText(String& text) {
  // The size is in bytes, two per character.
  WipeMemory(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

void WipeBytes(std::string& bytes) {
  WipeMemory(bytes.data(), bytes.size());
  bytes.clear();
}

AuthIdentity::AuthIdentity(String userName, String domainName, String passwordText)
    : user(std::move(userName)), domain(std::move(domainName)), password(std::move(passwordText)) {}

// Each copy owns its own password, which its destructor wipes.
AuthIdentity::AuthIdentity(const AuthIdentity& other) = default;

// A moved-from string may keep its characters in a small buffer; wipe what is left behind.
AuthIdentity::AuthIdentity(AuthIdentity&& other) noexcept
    : user(std::move(other.user)),
      domain(std::move(other.domain)),
      password(other.password),
      flags(other.flags) {
  // The password was copied rather than moved, so the source's buffer is overwritten here instead
  // of passed on unwiped.
  WipeText(other.password);
}

AuthIdentity& AuthIdentity::operator=(const AuthIdentity& other) {
  if (this != &other) {
    // The old password is wiped before assignment can reuse or free its buffer.
    WipeText(password);
    user = other.user;
    domain = other.domain;
    password = other.password;
    flags = other.flags;
  }
  return *this;
}

AuthIdentity& AuthIdentity::operator=(AuthIdentity&& other) noexcept {
  if (this != &other) {
    WipeText(password);
    user = std::move(other.user);
    domain = std::move(other.domain);
    // Copied and then wiped in the source, as in the move constructor.
    password = other.password;
    flags = other.flags;
    WipeText(other.password);
  }
  return *this;
}

AuthIdentity::~AuthIdentity() {
  WipeText(password);
}

// --- Interface defaults -------------------------------------------------------------------

HRESULT IZorLicenseServer::LogOn(std::uint32_t, std::string_view, std::string_view,
                                 std::string_view, std::string_view, std::string_view,
                                 std::uint32_t*, std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::LogOnGen12(std::string_view, std::string_view, std::string_view,
                                      std::string_view, std::uint32_t*, std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::LogOff(std::uint32_t, std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::Call(std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t*, std::span<std::uint8_t>, std::uint32_t*,
                                std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::CallGen1(std::uint32_t, std::int32_t, std::int32_t, std::int32_t*,
                                    std::span<std::uint8_t>, std::int32_t, std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::ReadReportLines(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t,
                                           std::uint32_t, ReportLineBatch*, std::int32_t*) {
  return E_NOTIMPL;
}

bool ReportLineBatch::Append(std::string&& bytes, std::span<const std::uint32_t> lengths) {
  // A 64-bit sum keeps many 32-bit lengths from wrapping around.
  std::uint64_t total = 0;
  for (const std::uint32_t length : lengths) total += length;
  // Nothing is changed yet, so a mismatch leaves the batch as it was.
  if (total != bytes.size()) return false;
  ends_.reserve(ends_.size() + lengths.size());
  // New ends are offsets into the joined bytes: with "ab" and ends {2}, appending "cde" with
  // lengths {1, 2} gives ends {2, 3, 5}.
  std::size_t end = bytes_.size();
  if (bytes_.empty()) {
    // Moving steals the caller's buffer instead of copying it; earlier empty lines still work, as
    // end is then 0.
    bytes_ = std::move(bytes);
  } else {
    bytes_.append(bytes);
  }
  for (const std::uint32_t length : lengths) {
    end += length;
    ends_.push_back(end);
  }
  return true;
}

void ReportLineBatch::Append(ReportLineBatch&& other) {
  // A batch without lines simply becomes other.
  if (ends_.empty()) {
    *this = std::move(other);
    return;
  }
  const std::size_t shift = bytes_.size();
  bytes_.append(other.bytes_);
  ends_.reserve(ends_.size() + other.ends_.size());
  // With ends {2} and other's ends {1, 3}, the new ends are {2, 3, 5}.
  for (const std::size_t end : other.ends_) ends_.push_back(shift + end);
}

void ReportLineBatch::Truncate(std::size_t count) {
  // Counts at or above the size keep everything.
  if (count >= ends_.size()) return;
  // With ends {2, 3, 5}, Truncate(2) cuts the bytes to 3 and the ends to {2, 3}.
  bytes_.resize(count == 0 ? 0 : ends_[count - 1]);
  ends_.resize(count);
}

HRESULT IZorLicenseServer::GetVersion(std::uint32_t*, std::int32_t*) {
  return E_NOTIMPL;
}

HRESULT IZorLicenseServer::QueryInterface(const Guid&, std::shared_ptr<IZorLicenseServer>* object) {
  // The out pointer is cleared so the caller never keeps an earlier object.
  if (object != nullptr) object->reset();
  return E_NOINTERFACE;
}

HRESULT IZorLicenseServer::QueryClientSecurity(std::shared_ptr<IClientSecurity>* security) {
  if (security != nullptr) security->reset();
  return E_NOINTERFACE;
}

// --- Client proxy -------------------------------------------------------------------------

ClientProxy::ClientProxy(const Guid& interfaceId, const SecurityBlanket& blanket)
    : interfaceId_(interfaceId), blanket_(blanket) {}

HRESULT ClientProxy::QueryInterface(const Guid& interfaceId,
                                    std::shared_ptr<IZorLicenseServer>* object) {
  if (object == nullptr) return E_POINTER;
  // The proxy answers only for the interface it was activated for and for kIidUnknown.
  if (interfaceId != interfaceId_ && interfaceId != kIidUnknown) {
    object->reset();
    return E_NOINTERFACE;
  }
  *object = shared_from_this();
  return S_OK;
}

HRESULT ClientProxy::QueryClientSecurity(std::shared_ptr<IClientSecurity>* security) {
  if (security == nullptr) return E_POINTER;
  *security = shared_from_this();
  return S_OK;
}

HRESULT ClientProxy::QueryBlanket(SecurityBlanket* blanket) {
  if (blanket == nullptr) return E_POINTER;
  std::lock_guard lock(mutex_);
  *blanket = blanket_;
  return S_OK;
}

HRESULT ClientProxy::SetBlanket(const SecurityBlanket& blanket) {
  // Checked before locking; a rejected blanket leaves the current one in place.
  if (blanket.authnLevel > RPC_C_AUTHN_LEVEL_PKT_PRIVACY ||
      blanket.impersonationLevel > RPC_C_IMP_LEVEL_DELEGATE) {
    return E_INVALIDARG;
  }
  std::lock_guard lock(mutex_);
  blanket_ = blanket;
  return S_OK;
}

SecurityBlanket ClientProxy::InitialBlanket(const AuthInfo* authInfo, bool encryptedChannel) {
  SecurityBlanket blanket;
  // With no authInfo, an encrypted channel starts at packet privacy (6) and any other channel at
  // connect (2).
  blanket.authnLevel = encryptedChannel ? RPC_C_AUTHN_LEVEL_PKT_PRIVACY : RPC_C_AUTHN_LEVEL_CONNECT;
  if (authInfo != nullptr) {
    // The services and the principal name are copied as given, default values included.
    blanket.authnService = authInfo->authnService;
    blanket.authzService = authInfo->authzService;
    blanket.serverPrincipalName = authInfo->serverPrincipalName;
    if (authInfo->authnLevel != RPC_C_AUTHN_LEVEL_DEFAULT)
      blanket.authnLevel = authInfo->authnLevel;
    // AuthInfo defaults to impersonate (3), so a default AuthInfo raises the blanket's identify
    // (2) to impersonate.
    if (authInfo->impersonationLevel != RPC_C_IMP_LEVEL_DEFAULT) {
      blanket.impersonationLevel = authInfo->impersonationLevel;
    }
    // The identity is never copied into the blanket.
    blanket.capabilities = authInfo->capabilities;
  }
  return blanket;
}

// --- Activation ---------------------------------------------------------------------------

std::shared_ptr<IRemoteActivator> SetRemoteActivator(std::shared_ptr<IRemoteActivator> activator) {
  std::lock_guard lock(g_activator_mutex);
  // The previous activator goes back to the caller, which decides when it is destroyed.
  std::swap(g_remote_activator, activator);
  return activator;
}

HRESULT CoCreateInstanceEx(const Guid& classId, std::uint32_t context, const ServerInfo* server,
                           const Guid& interfaceId, std::shared_ptr<IZorLicenseServer>* object) {
  if (object == nullptr) return E_POINTER;
  // Cleared first, so every failure path leaves the object empty.
  object->reset();
  // At least one of the in-process, local or remote server flags must be set.
  if ((context & CLSCTX_SERVER) == 0) return E_INVALIDARG;
  const AuthInfo* authInfo = server != nullptr && server->authInfo ? &*server->authInfo : nullptr;
  try {
    String address = server != nullptr ? server->name : String();
    // An empty name becomes "localhost" unless an in-process host is registered under the empty
    // name itself.
    if (address.empty() && InProcessHosts::Find(address) == nullptr) address = u"localhost";
    if (InProcessHosts::Find(address) != nullptr) {
      return InProcessHosts::Activate(address, authInfo, classId, interfaceId, object);
    }
    std::shared_ptr<IRemoteActivator> activator;
    {
      std::lock_guard lock(g_activator_mutex);
      // Copying the shared_ptr keeps the activator alive through the call even if
      // SetRemoteActivator replaces it meanwhile.
      activator = g_remote_activator;
    }
    if (activator == nullptr) return HR_RPC_SERVER_UNAVAILABLE;
    const HRESULT hr =
        activator->Activate(address, context, authInfo, classId, interfaceId, object);
    // A success without an object becomes E_UNEXPECTED, so callers can rely on a non-null object
    // on success.
    if (Succeeded(hr) && *object == nullptr) return E_UNEXPECTED;
    if (!Succeeded(hr)) object->reset();
    return hr;
  } catch (const std::bad_alloc&) {
    object->reset();
    return E_OUTOFMEMORY;
  } catch (...) {
    object->reset();
    return E_FAIL;
  }
}

// --- Addresses ----------------------------------------------------------------------------

bool SplitHostAddress(StringView address, String* host, std::uint16_t* port) {
  StringView hostPart = address;
  StringView portPart;
  bool hasPort = false;
  if (!address.empty() && address.front() == u'[') {
    const auto close = address.find(u']');
    if (close == StringView::npos) return false;
    // "[]" gives an empty host and fails below.
    hostPart = address.substr(1, close - 1);
    StringView rest = address.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != u':') return false;
      portPart = rest.substr(1);
      hasPort = true;
    }
  } else {
    const auto colon = address.find(u':');
    // More than one colon without brackets: a bare IPv6 address, no port.
    if (colon != StringView::npos && address.find(u':', colon + 1) == StringView::npos) {
      hostPart = address.substr(0, colon);
      portPart = address.substr(colon + 1);
      hasPort = true;
    }
  }
  if (hostPart.empty()) return false;
  std::uint32_t number = 0;
  if (hasPort) {
    // At most five digits keep the sum well inside 32 bits before the range check.
    if (!IsDecimal(portPart) || portPart.size() > 5) return false;
    for (char16_t c : portPart) number = number * 10 + static_cast<std::uint32_t>(c - u'0');
    // "0" and "00000" fail as well as "65536".
    if (number == 0 || number > 65535) return false;
  }
  if (host != nullptr) *host = String(hostPart);
  // Without a port, 0 is written.
  if (port != nullptr) *port = static_cast<std::uint16_t>(number);
  return true;
}

bool IsLoopbackHost(StringView host) {
  // "localhost" in any case, but "::1" only exactly as written, without brackets.
  if (EqualsNoCase(host, u"localhost") || host == u"::1") return true;
  // 127.0.0.0/8 in dotted form: four decimal parts, the first 127.
  if (host.substr(0, 4) != u"127.") return false;
  int parts = 0;
  std::size_t start = 0;
  // The part after the last dot is checked too, so a trailing dot gives an empty part and fails.
  while (start <= host.size()) {
    auto end = host.find(u'.', start);
    if (end == StringView::npos) end = host.size();
    const StringView part = host.substr(start, end - start);
    if (!IsDecimal(part) || part.size() > 3) return false;
    int value = 0;
    for (char16_t c : part) value = value * 10 + (c - u'0');
    if (value > 255) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

}  // namespace zor::platform
