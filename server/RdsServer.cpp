/*
 * Acts as the client side of a remote license server reached through a component runtime. It picks
 * a server generation from the registered type libraries, creates the server object on the primary
 * or partner record, checks the version and logs on a session. Every operation then goes through
 * Execute, which repeats busy answers and retries once with a larger buffer when the server names
 * a bigger size. On a transport failure it reconnects through the overridable Reconnect. Wrappers
 * turn operations into their wide or generation 2 and 3 forms and decode answers into text, byte
 * views or hex lists. All calls share one exchange buffer and one status record; Connect must come
 * before any operation, and CloseConnection logs off.
 */
#include "server/RdsServer.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/Format.h"
#include "platform/InProcessHosts.h"
#include "server/HostIdentity.h"
#include "server/LocaleDate.h"
#include "server/LogOnIdentity.h"
#include "server/ProxySettings.h"
#include "server/ServerFile.h"

namespace zor {

using platform::HRESULT;

namespace {

// A wide variant is the operation plus 10000: 3015 goes out as 13015 and 1169 as 13169 once wide
// texts are on.
constexpr std::int32_t kWideOffset = 10000;
constexpr std::int32_t kRequiredMajor3 = 7;
constexpr std::int32_t kRequiredMajor2 = 6;
// Generation 1 servers must report at least major 5, minor 3, with the major in the high byte:
// 0x0502 is refused, 0x0503 and 0x0600 pass.
constexpr std::uint32_t kGeneration1MinVersion = 0x0503;
constexpr std::int32_t kRpcServerUnavailable = 1722;

// Only negative HRESULTs count as failures; positive success codes pass.
bool Failed(HRESULT hr) {
  return hr < 0;
}

// A name lookup: the in-process host table first, then the host's resolver.
bool DefaultResolve(StringView address) {
  // Hosts registered in the process are reached without the network; any other address must split
  // into host and port, and its host must resolve.
  if (platform::InProcessHosts::Find(address)) return true;
  String host;
  std::uint16_t port = 0;
  if (!platform::SplitHostAddress(address, &host, &port)) return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(ToUtf8(host).c_str(), nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  return error == 0;
}

// An answer's text: its bytes up to the first NUL. An empty answer may have no bytes behind it.
std::string_view UpToNul(std::string_view bytes) {
  if (bytes.empty()) return std::string_view();
  return bytes.substr(0, ::strnlen(bytes.data(), bytes.size()));
}

// The IP address (or name) to reach a record by instead of its address, on the port its address
// names: a server on another port is not reached on the default one.
String WithPortOf(const String& ipAddress, const String& address) {
  String host;
  std::uint16_t port = 0, ipPort = 0;
  if (!platform::SplitHostAddress(address, &host, &port) || port == 0) return ipAddress;
  if (!platform::SplitHostAddress(ipAddress, &host, &ipPort) || ipPort != 0) return ipAddress;
  const String portText = Format(u"%u", static_cast<unsigned>(port));
  if (host.find(u':') != String::npos) return u"[" + host + u"]:" + portText;
  return host + u":" + portText;
}

}  // namespace

// Operations the server also offers for wide texts; WireOperation and WireSize apply the offset
// and the size factor only to these.
bool HasWideVariant(std::int32_t operation) {
  static constexpr std::int32_t kWide[] = {1061, 1162, 1163, 1169, 1171, 1172, 1174,
                                           1404, 1500, 1702, 1704, 3012, 3013, 3014,
                                           3015, 3016, 3024, 3025, 3027};
  return std::find(std::begin(kWide), std::end(kWide), operation) != std::end(kWide);
}

// Counts the nesting of creating and checking.
class CRdsServer::CheckingScope {
 public:
  // While checking_ is above zero, ExecuteImpl does not reconnect, so a call that fails during
  // creation or the version check returns to its caller instead of re-entering Reconnect.
  explicit CheckingScope(CRdsServer& server) : server_(server) { ++server_.checking_; }
  ~CheckingScope() { --server_.checking_; }
  CheckingScope(const CheckingScope&) = delete;
  CheckingScope& operator=(const CheckingScope&) = delete;

 private:
  CRdsServer& server_;
};

CRdsServer::CRdsServer() : CRdsServer(kPlainClientKind) {}

// The busy retry count is read from the settings once, here; every later repeat loop uses this
// copy.
CRdsServer::CRdsServer(std::uint32_t clientKind)
    : clientKind_(clientKind),
      busyRetries_(ReadProxyBusyRetryCount()),
      sleeper_(&SystemSleeper()),
      resolver_(&DefaultResolve) {}

CRdsServer::~CRdsServer() = default;

void CRdsServer::SetResolver(std::function<bool(StringView)> resolver) {
  // An empty function restores DefaultResolve, so resolver_ can always be called.
  resolver_ = resolver ? std::move(resolver) : std::function<bool(StringView)>(&DefaultResolve);
}

std::int32_t CRdsServer::BeforeCall(bool /*force*/) {
  return 0;
}
void CRdsServer::OnServerLost() {}
std::int32_t CRdsServer::AfterLogOn() {
  return 0;
}

// Checked in this order: flags equal to kGeneration1 give 1, any flags with 0x20 give 3 even when
// 0x10 is set too, 0x10 alone gives 2, and anything else gives 0, at which every call is refused.
int CRdsServer::Generation() const {
  if (generationFlags_ == kGeneration1) return 1;
  if (generationFlags_ & 0x20) return 3;
  if (generationFlags_ & 0x10) return 2;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Status record

void CRdsServer::SetStatus(std::int32_t code, bool transport, std::uint32_t stepId) {
  status_.code = code;
  status_.transportFailure = transport;
  status_.messageId = stepId;
  // Each call replaces the whole record: the step is the message unless the code maps to a message
  // of its own below.
  status_.genericFailure = false;
  if (code == 0) return;
  // u lets the unavailable test compare the low 16 bits alone.
  const auto u = static_cast<std::uint32_t>(code);
  if (code == platform::REGDB_E_CLASSNOTREG) {
    status_.messageId = 1936;
  } else if (code == platform::CLASS_E_NOAGGREGATION) {
    status_.messageId = 1937;
  } else if (code == platform::CO_S_NOTALLINTERFACES) {
    status_.messageId = 1938;
  } else if (code == platform::E_NOINTERFACE) {
    status_.messageId = 1939;
  } else if ((u & 0xFFFFu) == kRpcServerUnavailable) {
    // Both the plain code and an HRESULT wrapping it, such as HresultFromWin32(1722), land here.
    status_.genericFailure = true;
    status_.messageId = 1948;
  } else if (code == platform::E_ACCESSDENIED || code == 5) {
    // The HRESULT and the plain code 5 are treated alike. Generic failures let generation 3
    // creation try the other connection record.
    status_.genericFailure = true;
    status_.messageId = 1942;
  } else {
    status_.genericFailure = true;
  }
}

// ---------------------------------------------------------------------------------------------
// Exchange buffer

bool CRdsServer::EnsureBuffer(std::uint32_t bytes) {
  // Rounds up to whole blocks with two spare bytes for the zero pair: a request of kBufferBlock -
  // 2 bytes takes one block, kBufferBlock - 1 takes two.
  const std::uint64_t need =
      (static_cast<std::uint64_t>(bytes) + 2 + kBufferBlock - 1) / kBufferBlock * kBufferBlock;
  // The buffer never shrinks; a smaller request reuses it as it is.
  if (need <= capacity_) return true;
  if (need > kMaxAnswerBytes + 2ull * kBufferBlock) return false;
  // The old content is not needed: dropped, not copied.
  buffer_.reset();
  // Capacity is zeroed before allocating, so a failed allocation leaves a null buffer with
  // capacity 0 and never a stale size.
  capacity_ = 0;
  buffer_.reset(new (std::nothrow) std::uint8_t[need]);
  if (!buffer_) return false;
  capacity_ = static_cast<std::uint32_t>(need);
  return true;
}

bool CRdsServer::PrepareOutput(std::uint32_t offered) {
  if (!EnsureBuffer(offered)) return false;
  // The offered bytes become 'E' and the two bytes after them zero; the two spare bytes that
  // EnsureBuffer adds make room for index offered + 1.
  std::memset(buffer_.get(), 'E', offered);
  buffer_[offered] = 0;
  buffer_[offered + 1] = 0;
  return true;
}

void CRdsServer::ClearAnswer() {
  if (buffer_ && capacity_ >= 2) {
    buffer_[0] = 0;
    buffer_[1] = 0;
  }
}

const char* CRdsServer::Answer() const {
  return buffer_ ? reinterpret_cast<const char*>(buffer_.get()) : "";
}

String CRdsServer::AnswerText(bool hexForm) const {
  if (!buffer_) return String();
  const char* text = reinterpret_cast<const char*>(buffer_.get());
  const std::string_view answer(text, ::strnlen(text, capacity_));
  // Wide answers arrive as hex and are decoded; others are taken as eight-bit text. Either way
  // only the bytes up to the first zero count.
  return hexForm ? TransferText::FromHex(answer) : FromEightBit(answer);
}

// ---------------------------------------------------------------------------------------------
// Calls

template <typename Call>
bool CRdsServer::RemoteCall(std::uint32_t stepId, Call call) {
  std::int32_t status = 0;
  HRESULT hr = platform::S_OK;
  // Out of memory reaches the outer handlers unchanged. Any other exception from the call is taken
  // as an unreachable server, so it becomes a transport failure that can lead to a reconnect.
  try {
    hr = call(&status);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    hr = platform::HresultFromWin32(kRpcServerUnavailable);
  }
  if (Failed(hr)) {
    SetStatus(hr, true, stepId);
    return false;
  }
  // The call went through: the server's status is recorded, and only a negative status also counts
  // as a transport failure.
  SetStatus(status, status < 0, stepId);
  return true;
}

// Calls once, then repeats at most repeats more times while the result is a busy status, pausing
// before each repeat: with 100 there are up to 101 calls, with 0 or less just one.
template <typename Call>
std::int32_t CRdsServer::RepeatWhileBusy(Call call, std::uint32_t pauseMs, std::int64_t repeats) {
  std::int32_t result = call();
  for (std::int64_t i = 0; i < repeats && IsBusyStatus(result); ++i) {
    sleeper_->SleepMs(pauseMs);
    result = call();
  }
  return result;
}

std::int32_t CRdsServer::GenericCall(std::int32_t operation, std::int32_t parameter1,
                                     std::int32_t parameter2, std::int32_t* value,
                                     std::uint32_t* size, std::uint32_t stepId) {
  const int generation = Generation();
  // No remote call is made without a generation or a server object; the status is set as for a
  // real answer, so callers read it the same way.
  if (generation == 0 || !server_) {
    const std::int32_t code = stepId == kStepRelease ? kNoGenerationRelease : kNoGenerationCall;
    SetStatus(code, false, stepId);
    return code;
  }
  RemoteCall(stepId, [&](std::int32_t* status) {
    // The server sees exactly *size bytes of the exchange buffer, which PrepareOutput or
    // EnsureBuffer has sized beforehand.
    const std::span<std::uint8_t> buffer(buffer_.get(), *size);
    // Generation 1 takes no second parameter and returns no size, so *size stays what was offered.
    if (generation == 1) {
      return server_->CallGen1(sessionId_, operation, parameter1, value, buffer, 0, status);
    }
    return server_->Call(sessionId_, operation, parameter1, parameter2, value, buffer, size,
                         status);
  });
  // Both paths answer with the status code: a failed HRESULT or the server's own status.
  return status_.code;
}

std::int32_t CRdsServer::CallWithOutput(std::int32_t operation, std::int32_t parameter1,
                                        std::int32_t parameter2, std::int32_t* value,
                                        std::uint32_t* size, Pace pace) {
  const std::uint32_t pauseMs = pace == Pace::Slow ? kSlowPauseMs : kBusyPauseMs;
  // The call writes into value, so the caller's input is kept and put back before every attempt,
  // busy repeats and the larger second round included; without a value pointer a scratch number is
  // used.
  const std::int32_t callerValue = value ? *value : 0;
  std::int32_t scratch = 0;
  std::int32_t* inOut = value ? value : &scratch;
  const std::uint32_t offered = *size;
  // A request above kMaxAnswerBytes is refused as out of memory without calling the server.
  if (offered > kMaxAnswerBytes || !PrepareOutput(offered)) {
    SetStatus(kStatusOutOfMemory, false, kStepCall);
    return kStatusOutOfMemory;
  }
  std::uint32_t returned = offered;
  auto attempt = [&](std::uint32_t bytes) {
    return RepeatWhileBusy(
        [&] {
          *inOut = callerValue;
          // returned is reset each attempt, because the server writes the size it needs into it.
          returned = bytes;
          return GenericCall(operation, parameter1, parameter2, inOut, &returned, kStepCall);
        },
        pauseMs, busyRetries_);
  };
  std::int32_t result = attempt(offered);
  std::uint32_t lastOffered = offered;
  // When the server names more than was offered, one more round follows with that size plus 2:
  // offered 512 and named 900, the second round offers 902.
  if (!status_.transportFailure && returned > offered) {
    // One more call with the size the server named, if it is a size we can sensibly hold.
    if (returned > kMaxAnswerBytes) {
      ClearAnswer();
      SetStatus(kStatusOutOfMemory, false, kStepCall);
      return kStatusOutOfMemory;
    }
    lastOffered = returned + 2;
    if (!PrepareOutput(lastOffered)) {
      SetStatus(kStatusOutOfMemory, false, kStepCall);
      return kStatusOutOfMemory;
    }
    result = attempt(lastOffered);
  }
  // A server naming more than it was offered a second time gets no read past the buffer.
  if (result == 0) *size = std::min(returned, lastOffered);
  return result;
}

std::int32_t CRdsServer::CallWithInput(std::int32_t operation, std::int32_t parameter1,
                                       std::int32_t parameter2, std::int32_t* value,
                                       std::string_view input, Pace pace) {
  const std::uint32_t pauseMs = pace == Pace::Slow ? kSlowPauseMs : kBusyPauseMs;
  // EnsureBuffer leaves two bytes after the input, so the zero written below stays inside the
  // buffer.
  if (input.size() > kMaxAnswerBytes || !EnsureBuffer(static_cast<std::uint32_t>(input.size()))) {
    SetStatus(kStatusOutOfMemory, false, kStepCall);
    return kStatusOutOfMemory;
  }
  const auto length = static_cast<std::uint32_t>(input.size());
  const std::int32_t callerValue = value ? *value : 0;
  std::int32_t scratch = 0;
  std::int32_t* inOut = value ? value : &scratch;
  return RepeatWhileBusy(
      [&] {
        // The input is copied again for every attempt, since the server was handed the buffer and
        // may have written into it.
        if (length > 0) std::memcpy(buffer_.get(), input.data(), length);
        buffer_[length] = 0;
        *inOut = callerValue;
        std::uint32_t size = length;
        return GenericCall(operation, parameter1, parameter2, inOut, &size, kStepCall);
      },
      pauseMs, busyRetries_);
}

std::int32_t CRdsServer::Execute(std::int32_t operation, std::int32_t parameter1,
                                 std::int32_t parameter2, std::int32_t* value,
                                 const std::string_view* input, std::uint32_t* size, Pace pace) {
  try {
    return ExecuteImpl(operation, parameter1, parameter2, value, input, size, pace);
  } catch (const std::bad_alloc&) {
    // Only an output call has an answer to empty; an input call leaves the buffer as it is.
    if (!input) ClearAnswer();
    SetStatus(kStatusOutOfMemory, false, kStepCall);
    return kStatusOutOfMemory;
  }
}

std::int32_t CRdsServer::ExecuteImpl(std::int32_t operation, std::int32_t parameter1,
                                     std::int32_t parameter2, std::int32_t* value,
                                     const std::string_view* input, std::uint32_t* size,
                                     Pace pace) {
  std::uint32_t ignored = 0;
  if (!size) size = &ignored;
  const bool output = input == nullptr;
  if (OperationsAbandoned()) {
    // The user gave the server up: an empty answer, and the callers see the abort state.
    ClearAnswer();
    *size = 0;
    return 0;
  }
  // The original offer is kept, so a repeat after reconnecting asks for the same size and not for
  // the size the first round wrote back.
  const std::uint32_t offered = *size;
  auto call = [&] {
    if (!output) return CallWithInput(operation, parameter1, parameter2, value, *input, pace);
    *size = offered;
    return CallWithOutput(operation, parameter1, parameter2, value, size, pace);
  };

  // A hook may refuse the call before anything is sent; its code is returned and an output answer
  // emptied.
  std::int32_t result = BeforeCall(false);
  if (result != 0) {
    if (output) ClearAnswer();
    return result;
  }
  result = call();
  if (result == 0) return 0;

  // A partner that says it is not active is treated like a lost connection, after switching to the
  // primary.
  const bool partnerNotActive = result == kStatusNotActiveServer && IsCurrentPartner();
  // Reconnecting happens only outside creation and checking, and only for a transport failure or
  // an inactive partner; any other status skips it.
  if (checking_ == 0 && ((status_.code != 0 && status_.transportFailure) || partnerNotActive)) {
    // The primary answers again: back to it.
    if (partnerNotActive) current_ = primary_.get();
    loggedOn_ = false;
    bool reconnected = false;
    result = Reconnect(reconnected);
    if (!reconnected) {
      // Reconnect gave up: the hook is told, an output answer is emptied with size 0, and
      // Reconnect's result is returned.
      OnServerLost();
      if (output) {
        ClearAnswer();
        *size = 0;
      }
      return result;
    }
    sessionId_ = 0;
  }
  // Reached both from the first call's result and from Reconnect's. The hook is asked again with
  // force and, if it agrees, the call runs once more; if it refuses, the session is dropped and
  // the hook's code returned.
  if (result == kStatusReconnected || result == kStatusLicenseUpdated) {
    const std::int32_t before = BeforeCall(true);
    if (before != 0) {
      sessionId_ = 0;
      result = before;
    } else {
      result = call();
    }
  } else if (result == kStatusNotActiveServer) {
    // Not active without a reconnect, as while checking or when the current record is the primary,
    // still tells the hook that the server is lost.
    OnServerLost();
  }
  if (result != 0 && output) ClearAnswer();
  return result;
}

std::int32_t CRdsServer::ReleaseUserCall(std::int32_t userNumber) {
  // Two bytes are prepared though the answer is not read; kStepRelease marks any failure as one of
  // releasing.
  if (!PrepareOutput(2)) {
    SetStatus(kStatusOutOfMemory, false, kStepRelease);
    return kStatusOutOfMemory;
  }
  return RepeatWhileBusy(
      [&] {
        std::int32_t value = 0;
        std::uint32_t size = 2;
        return GenericCall(1170, userNumber, 0, &value, &size, kStepRelease);
      },
      kBusyPauseMs, busyRetries_);
}

// ---------------------------------------------------------------------------------------------
// Wrappers

std::int32_t CRdsServer::WireOperation(std::int32_t operation) const {
  // With wide texts on, 3016 goes out as 13016 and a 260-byte request as 1040 bytes; other
  // operations are unchanged.
  return wideTexts_ && HasWideVariant(operation) ? operation + kWideOffset : operation;
}

std::uint32_t CRdsServer::WireSize(std::int32_t operation, std::uint32_t size) const {
  return wideTexts_ && HasWideVariant(operation) ? size * 4 : size;
}

std::int32_t CRdsServer::QueryNumber(std::int32_t operation, std::int32_t* value,
                                     std::int32_t parameter1, std::int32_t parameter2) {
  // Offers 2 bytes (8 for a wide variant) and passes the number through a local copy, so a null
  // value pointer is allowed.
  std::int32_t v = value ? *value : 0;
  std::uint32_t size = WireSize(operation, 2);
  const std::int32_t result =
      Execute(WireOperation(operation), parameter1, parameter2, &v, nullptr, &size);
  if (value) *value = v;
  return result;
}

std::int32_t CRdsServer::QueryText(std::int32_t operation, String& text, std::uint32_t size,
                                   std::int32_t parameter1, std::int32_t parameter2,
                                   std::int32_t* value) {
  const bool wide = wideTexts_ && HasWideVariant(operation);
  std::int32_t v = value ? *value : 0;
  std::uint32_t offered = WireSize(operation, size);
  const std::int32_t result =
      Execute(WireOperation(operation), parameter1, parameter2, &v, nullptr, &offered);
  if (value) *value = v;
  try {
    // A failed call has emptied the answer, so the text comes back empty; a decoding failure after
    // a successful call becomes out of memory.
    text = AnswerText(wide);
  } catch (const std::bad_alloc&) {
    text.clear();
    return result == 0 ? kStatusOutOfMemory : result;
  }
  return result;
}

std::int32_t CRdsServer::QueryBytes(std::int32_t operation, std::uint32_t size,
                                    std::string_view& bytes, std::int32_t* value,
                                    std::int32_t parameter1, std::int32_t parameter2) {
  std::int32_t v = value ? *value : 0;
  std::uint32_t offered = WireSize(operation, size);
  const std::int32_t result =
      Execute(WireOperation(operation), parameter1, parameter2, &v, nullptr, &offered);
  if (value) *value = v;
  if (result != 0 || !buffer_) {
    bytes = std::string_view();
    return result;
  }
  // The view points into the exchange buffer and holds only until the next call reuses or replaces
  // it. Its length is the size the server returned, capped by capacity, and may take in bytes
  // after a zero.
  bytes =
      std::string_view(reinterpret_cast<const char*>(buffer_.get()), std::min(offered, capacity_));
  return result;
}

bool CRdsServer::ReadReportLines(std::int32_t operation, std::uint32_t size, std::int32_t stream,
                                 std::uint32_t maxLines, platform::ReportLineBatch& lines) {
  // Bypasses Execute: no busy repeat and no reconnect. Generation 1 servers are not asked.
  if (OperationsAbandoned() || !server_ || Generation() < 2 || BeforeCall(false) != 0) {
    return false;
  }
  std::int32_t status = 0;
  const std::size_t before = lines.size();
  try {
    const platform::HRESULT hr =
        server_->ReadReportLines(sessionId_, WireOperation(operation), stream,
                                 WireSize(operation, size), maxLines, &lines, &status);
    return hr == platform::S_OK && status == 0;
  } catch (const std::bad_alloc&) {
    // Lines appended by the failed call are removed, leaving the batch as it was before.
    lines.Truncate(before);
    return false;
  }
}

std::int32_t CRdsServer::QueryList(std::int32_t operation, CHexString& list, std::uint32_t entries,
                                   std::int32_t parameter1, std::int32_t parameter2,
                                   std::int32_t* value) {
  std::int32_t v = value ? *value : 0;
  // The byte count is entries times the list's width, a negative width counting as 0: 128 entries
  // of width 4 ask for 512 bytes, then four times that for a wide variant.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(entries) * static_cast<std::uint32_t>(std::max(list.Width(), 0));
  if (bytes > kMaxAnswerBytes) {
    list.SetText(std::string_view());
    return kStatusOutOfMemory;
  }
  std::uint32_t offered = WireSize(operation, static_cast<std::uint32_t>(bytes));
  const std::int32_t result =
      Execute(WireOperation(operation), parameter1, parameter2, &v, nullptr, &offered);
  if (value) *value = v;
  try {
    const char* answer = Answer();
    // The list is set from the answer even after a failure, when the emptied answer leaves it
    // empty.
    list.SetText(buffer_ ? std::string_view(answer, ::strnlen(answer, capacity_))
                         : std::string_view());
  } catch (const std::bad_alloc&) {
    return result == 0 ? kStatusOutOfMemory : result;
  }
  return result;
}

std::int32_t CRdsServer::QueryDate(std::int32_t operation, DateTimeValue& date,
                                   std::int32_t parameter1, std::int32_t parameter2) {
  std::int32_t value = 0;
  String text;
  const std::int32_t result = QueryText(operation, text, 64, parameter1, parameter2, &value);
  // No date from the server (value 0 or below) leaves date as it was and returns the call's
  // result.
  if (result != 0 || value <= 0) return result;
  // Generation 3 sends the time as UTC text; earlier generations give Unix seconds in value. Both
  // are turned into local time, and an invalid text is kept unconverted.
  if (Generation() == 3) {
    const DateTimeValue utc = ParseServerDateTime(text);
    date = utc.IsValid() ? utc.UtcToLocal() : utc;
  } else {
    date = DateTimeValue::FromUnixSeconds(value).UtcToLocal();
  }
  return result;
}

std::int32_t CRdsServer::QueryVersionText(String& text) {
  return QueryText(Generation() == 1 ? 3001 : 3003, text, 64);
}

std::int32_t CRdsServer::SendBytes(std::int32_t operation, std::string_view bytes,
                                   std::int32_t* value, std::int32_t parameter1,
                                   std::int32_t parameter2) {
  std::int32_t v = value ? *value : 0;
  std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
  const std::int32_t result = Execute(operation, parameter1, parameter2, &v, &bytes, &size);
  if (value) *value = v;
  return result;
}

std::int32_t CRdsServer::LicenseOperation(std::int32_t operation) const {
  // Generations 2 and 3 number license operations 500 higher, but only below 1500: 1030 becomes
  // 1530, while 1500 and above stay as they are; generation 1 keeps them all.
  return Generation() >= 2 && operation < 1500 ? operation + 500 : operation;
}

std::int32_t CRdsServer::QueryItemList(std::int32_t operation, CHexString& pairs) {
  const int generation = Generation();
  std::int32_t code = operation;
  if (generation >= 2) {
    // Four operations have codes of their own instead of the +500 shift: 1011 goes to 1502, not
    // 1511.
    switch (operation) {
      case 1011:
        code = 1502;
        break;
      case 1014:
        code = 1504;
        break;
      case 1021:
        code = 1503;
        break;
      case 1024:
        code = 1505;
        break;
      default:
        code = LicenseOperation(operation);
        break;
    }
  }
  // Generation 3 answers a hex list of 128 entries. Generations 2 and 1 answer text of 768 and 512
  // bytes, decoded as flag-number pairs or as number entries.
  if (generation == 3) return QueryList(code, pairs, 128);
  std::string_view bytes;
  const std::int32_t result = QueryBytes(code, generation == 2 ? 768 : 512, bytes);
  const std::string_view answer = UpToNul(bytes);
  // Decoded even after a failed call, whose emptied answer gives an empty list.
  try {
    if (generation == 2) {
      pairs.FromFlagNumberPairs(answer);
    } else {
      pairs.FromNumberEntries(answer);
    }
  } catch (const std::bad_alloc&) {
    return result == 0 ? kStatusOutOfMemory : result;
  }
  return result;
}

std::int32_t CRdsServer::QueryUserLicenses(std::int32_t operation, std::int32_t userNumber,
                                           CHexString& list, std::int32_t* packet) {
  const int generation = Generation();
  const std::int32_t code = LicenseOperation(operation);
  std::int32_t value = packet ? *packet : 0;
  std::int32_t result = 0;
  if (generation == 3) {
    result = QueryList(code, list, 128, userNumber, 0, &value);
  } else {
    std::string_view bytes;
    result = QueryBytes(code, generation == 2 ? 768 : 512, bytes, &value, userNumber);
    const std::string_view answer = UpToNul(bytes);
    if (generation == 2) {
      list.FromFlagNumberEntries(answer);
      // The two leading digits of the first entry are its packet number.
      value = 0;
      // Needs at least six characters; the first two hex digits give the packet, so an answer
      // starting "0A" gives packet 10.
      if (answer.size() >= 6) {
        CHexString first(2);
        first.SetText(answer.substr(0, 2));
        value = static_cast<std::int32_t>(first.Get(0));
      }
    } else {
      // Generation 1 still makes the call but drops its answer: the list is empty and the packet
      // 0.
      list.SetText(std::string_view());
      value = 0;
    }
  }
  if (packet) *packet = value;
  return result;
}

std::int32_t CRdsServer::QueryPacketList(CHexString& pairs) {
  const int generation = Generation();
  std::int32_t result = 0;
  if (generation == 3) {
    result = QueryList(1501, pairs, 128);
  } else if (generation == 2) {
    std::string_view bytes;
    result = QueryBytes(1501, 768, bytes);
    pairs.FromNumberEntries(UpToNul(bytes));
  } else {
    // Generation 1 gets no call and reports success with an empty list.
    pairs.SetText(std::string_view());
  }
  // Two zero entries are appended in every case, after a failure as well.
  pairs.Append(0);
  pairs.Append(0);
  return result;
}

std::int32_t CRdsServer::QueryItemCounter(std::int32_t operation, std::int32_t item,
                                          std::int32_t packet, std::int32_t* value) {
  return QueryNumber(LicenseOperation(operation), value, item, packet);
}

// ---------------------------------------------------------------------------------------------
// Connecting

std::int32_t CRdsServer::Connect(const String& serverFilePath, const String& displayName,
                                 const String& applicationName, const String& clientVersion,
                                 const String& extraIdentity) {
  try {
    serverFilePath_ = serverFilePath;
    displayName_ = displayName;
    applicationName_.SetText(applicationName);
    clientVersion_ = clientVersion;
    // The log-on identity is built only on the first connect; later connects reuse it, even with
    // another extraIdentity.
    if (clientIdentity_.Empty()) {
      const LogOnIdentity id =
          BuildLogOnIdentity(GetAccountNames(), TerminalSessionNumber(), extraIdentity);
      clientIdentity_.SetText(id.clientIdentity);
      userName_.SetText(id.userName);
      domainName_.SetText(id.domainName);
      secondIdentity_.SetText(id.secondIdentity);
    }
  } catch (const std::bad_alloc&) {
    SetStatus(kStatusOutOfMemory, false, kStepCreate);
    return kStatusOutOfMemory;
  }
  // A failed open leaves its reason in the status record; otherwise the session is logged on at
  // once.
  if (!OpenConnection()) return status_.code;
  bool loggedOn = false;
  return LogOnSession(loggedOn);
}

bool CRdsServer::OpenConnection() {
  try {
    return OpenConnectionImpl() == 0;
  } catch (const std::bad_alloc&) {
    ReleaseInterface();
    SetStatus(kStatusOutOfMemory, false, kStepCreate);
    return false;
  }
}

std::int32_t CRdsServer::OpenConnectionImpl() {
  const std::uint32_t libraries = RegisteredTypeLibraries();
  // At least one of the three versions must be registered; kTypeLibraryAnyNewer alone is not
  // enough.
  if ((libraries & (kTypeLibrary71 | kTypeLibrary61 | kTypeLibrary53)) == 0) {
    SetStatus(kNoTypeLibrary, false, kStepCreate);
    return kNoTypeLibrary;
  }
  if (!IsComponentRuntimeEnabled()) {
    SetStatus(kRuntimeDisabled, false, kStepCreate);
    return kRuntimeDisabled;
  }

  // Every open starts with fresh records and drops the partners, credentials and current choice of
  // an earlier connect.
  primary_ = std::make_unique<CConnectionData>();
  partner_ = std::make_unique<CConnectionData>();
  current_ = primary_.get();
  CServerFile::ReadServerFile(serverFilePath_, primary_->address, partner_->address,
                              partner_->ipAddress);
  if (primary_->address.empty()) primary_->address = displayName_;
  if (primary_->address.empty()) {
    versionText_ = serverFilePath_;
    SetStatus(kNoAddress, false, kStepCreate);
    return kNoAddress;
  }

  struct Try {
    std::uint32_t library;
    std::uint32_t flags;
  };
  // Tried newest first; versions that are not registered are skipped.
  static constexpr Try kTries[] = {{kTypeLibrary71, kGeneration3},
                                   {kTypeLibrary61, kGeneration2},
                                   {kTypeLibrary53, kGeneration1}};
  HRESULT last = platform::S_OK;
  for (const Try& t : kTries) {
    if ((libraries & t.library) == 0) continue;
    generationFlags_ = t.flags;
    HRESULT creation = platform::S_OK;
    if (CreateAndCheckGeneration(Generation(), creation)) return 0;
    last = creation;
    // Only an unregistered class moves on to the older generation; any other creation failure, or
    // a failed version check, ends the search.
    if (creation != platform::REGDB_E_CLASSNOTREG) break;
  }
  // With no generation left, Generation() is 0, so later calls are refused without a remote call.
  generationFlags_ = 0;
  // The creation failure is recorded unless the user already gave up at the credential prompt. A
  // failed version check leaves last at S_OK and keeps its own status.
  if (last != platform::S_OK && status_.code != kStatusGivenUp) SetStatus(last, true, kStepCreate);
  return status_.code != 0 ? status_.code : kNoGenerationLogOn;
}

bool CRdsServer::CreateAndCheck() {
  HRESULT creation = platform::S_OK;
  try {
    // Re-creates and checks the server object of the generation already chosen, on the current
    // record.
    return CreateAndCheckGeneration(Generation(), creation);
  } catch (const std::bad_alloc&) {
    ReleaseInterface();
    SetStatus(kStatusOutOfMemory, false, kStepCreate);
    return false;
  }
}

bool CRdsServer::CreateAndCheckGeneration(int generation, HRESULT& creation) {
  CheckingScope scope(*this);
  ReleaseInterface();
  // Wide texts stay off until the generation 3 check finds a server build that has them.
  wideTexts_ = false;
  creation = platform::S_OK;
  if (generation == 0 || current_ == nullptr) {
    SetStatus(generation == 0 ? kNoGenerationCall : kNoConnectionRecord, false, kStepCreate);
    return false;
  }

  HRESULT hr = CreateServerObject(*current_, generation);
  // A generic failure on generation 3 gets one try on the other record, which becomes the current
  // one if it succeeds.
  if (Failed(hr) && generation == 3 && status_.genericFailure) {
    CConnectionData* other = current_ == primary_.get() ? partner_.get() : primary_.get();
    if (other != nullptr && !other->address.empty()) {
      hr = CreateServerObject(*other, generation);
      if (!Failed(hr)) current_ = other;
    }
  }
  if (Failed(hr)) {
    creation = hr;
    ReleaseInterface();
    return false;
  }
  // Generation 1 is accepted here without a check; its version is checked after log-on.
  if (generation == 1) return true;

  std::int32_t result = 0;
  if (generation == 3) {
    result = CheckGeneration3();
  } else {
    std::int32_t value = 0;
    std::uint32_t size = 2;
    result = CallWithOutput(3001, 0, 0, &value, &size, Pace::Normal);
    if (result == 0) {
      // The major is bits 8 to 11 and the minor the low byte: 0x0601 is 6.1 and passes, 0x0503
      // reports "5.3", and 0 reports "?.?".
      const int major = (value >> 8) & 0x0F;
      const int minor = value & 0xFF;
      if (major != kRequiredMajor2) {
        versionText_ = (major == 0 && minor == 0) ? String(u"?.?") : Format(u"%d.%d", major, minor);
        requiredVersionText_ = u"7.1";
        SetStatus(kVersionMismatch, false, kStepVersion);
        result = kVersionMismatch;
      }
    }
  }
  if (result != 0) {
    ReleaseInterface();
    return false;
  }
  return true;
}

std::int32_t CRdsServer::CheckGeneration3() {
  std::uint32_t word = 0;
  std::int32_t result = RepeatWhileBusy(
      [&] {
        RemoteCall(kStepVersion,
                   [&](std::int32_t* status) { return server_->GetVersion(&word, status); });
        return status_.code;
      },
      kSlowPauseMs, busyRetries_);
  if (result != 0) return result;

  int major = 0, minor = 0, build = -1;
  // Two layouts: with the top four bits zero, 0x0701 is 7.1 without a build; otherwise 0x7105 is
  // 7.1 build 5. A build above 4 turns wide texts on, so 0x7105 uses them and 0x7104 does not.
  if ((word & 0xF000u) == 0) {
    major = static_cast<int>((word >> 8) & 0x0F);
    minor = static_cast<int>(word & 0xFF);
  } else {
    major = static_cast<int>((word >> 12) & 0x0F);
    minor = static_cast<int>((word >> 8) & 0x0F);
    build = static_cast<int>(word & 0xFF);
  }

  bool accepted = false;
  if (major == kRequiredMajor3) {
    if (build > 4) wideTexts_ = true;
    // Only a second identity can be accepted: without one nothing is sent, accepted stays false,
    // and even a matching major ends in kIdentityNotAccepted.
    if (!secondIdentity_.Empty()) {
      std::int32_t value = 0;
      result = SendIdentity(wideTexts_ ? 13015 : 3015, true, &value, Pace::Slow);
      if (result != 0) return result;
      accepted = value == 1;
    }
    // The failover records are brought up to date before the identity result decides; a failure
    // here wins over both checks.
    result = RefreshFailover();
    if (result != 0) return result;
  }
  if (major != kRequiredMajor3) {
    versionText_ = (major == 0 && minor == 0) ? String(u"?.?") : Format(u"%d.%d", major, minor);
    requiredVersionText_ = u"7.1";
    SetStatus(kVersionMismatch, false, kStepVersion);
    return kVersionMismatch;
  }
  if (!accepted) {
    SetStatus(kIdentityNotAccepted, false, kStepVersion);
    return kIdentityNotAccepted;
  }
  return 0;
}

std::int32_t CRdsServer::SendIdentity(std::int32_t operation, bool lengthAsParameter,
                                      std::int32_t* value, Pace pace) {
  if (wideTexts_) {
    secondIdentity_.MakeHex();
  } else {
    secondIdentity_.MakeEightBit(true);
  }
  // The text with its NUL.
  const std::string_view bytes = secondIdentity_.Bytes();
  // The terminating zero is sent too: "abc" goes out as 4 bytes, with parameter1 4 when
  // lengthAsParameter is set.
  const std::string_view input(bytes.data(), bytes.size() + 1);
  const auto length = static_cast<std::int32_t>(input.size());
  return CallWithInput(operation, lengthAsParameter ? length : 0, 0, value, input, pace);
}

HRESULT CRdsServer::Activate(CConnectionData& record, int generation,
                             std::shared_ptr<platform::IZorLicenseServer>& object) {
  String target = record.address;
  if (target.empty()) {
    // An empty name would mean this computer, which is never the server a record names.
    return platform::HR_RPC_SERVER_UNAVAILABLE;
  }
  // The IP address replaces the name only when one is known, differs from the name and the name
  // does not resolve here; the name's port is carried over.
  if (!record.ipAddress.empty() && !EqualsNoCase(record.ipAddress, record.address) &&
      !resolver_(record.address)) {
    target = WithPortOf(record.ipAddress, record.address);
  }
  platform::ServerInfo info;
  info.name = target;
  platform::AuthInfo auth;
  auth.authnService = platform::RPC_C_AUTHN_DEFAULT;
  auth.authzService = platform::RPC_C_AUTHZ_DEFAULT;
  auth.authnLevel = platform::RPC_C_AUTHN_LEVEL_DEFAULT;
  auth.impersonationLevel = platform::RPC_C_IMP_LEVEL_IMPERSONATE;
  auth.capabilities = platform::EOAC_NONE;
  // Only a record that received credentials sends an identity; the others activate with the
  // default one.
  if (record.state == CConnectionData::kWithCredentials) {
    const platform::SecureString password = record.Password();
    // Filled in place: no moved-from text keeps a copy of the password.
    auth.identity.emplace();
    auth.identity->user = record.user;
    auth.identity->domain = record.domain;
    auth.identity->password.assign(password.View());
  }
  info.authInfo = std::move(auth);

  const platform::Guid classId = platform::ClassIdOfGeneration(generation);
  const platform::Guid interfaceId = platform::InterfaceIdOfGeneration(generation);
  std::shared_ptr<platform::IZorLicenseServer> created;
  HRESULT hr =
      platform::CoCreateInstanceEx(classId, platform::CLSCTX_SERVER, &info, interfaceId, &created);
  if (Failed(hr)) return hr;
  // A success without an object becomes a failure, so callers can rely on object after success.
  if (!created) return platform::E_POINTER;
  hr = created->QueryInterface(interfaceId, &object);
  if (Failed(hr)) return hr;
  if (!object) return platform::E_NOINTERFACE;

  std::shared_ptr<platform::IClientSecurity> security;
  // The proxy is set to no authentication with impersonation unless it already is. Failing to read
  // or set the blanket is ignored, and activation still succeeds.
  if (!Failed(object->QueryClientSecurity(&security)) && security) {
    platform::SecurityBlanket blanket;
    if (!Failed(security->QueryBlanket(&blanket)) &&
        !(blanket.authnLevel == platform::RPC_C_AUTHN_LEVEL_NONE &&
          blanket.impersonationLevel == platform::RPC_C_IMP_LEVEL_IMPERSONATE)) {
      blanket.authnLevel = platform::RPC_C_AUTHN_LEVEL_NONE;
      blanket.impersonationLevel = platform::RPC_C_IMP_LEVEL_IMPERSONATE;
      security->SetBlanket(blanket);
    }
  }
  return hr;
}

HRESULT CRdsServer::CreateServerObject(CConnectionData& record, int generation) {
  ReleaseInterface();
  std::shared_ptr<platform::IZorLicenseServer> object;
  HRESULT hr = Activate(record, generation, object);
  // Generation 3 only: access denied to an anonymous record leads to one prompt for credentials; a
  // record that already has credentials is not asked again.
  if (generation == 3 && (hr == platform::E_ACCESSDENIED || hr == 5) &&
      record.state == CConnectionData::kAnonymous) {
    String domain = record.domain;
    String user = record.user;
    platform::SecureString password;
    const std::int32_t prompted = PromptCredentials(domain, user, password, record.address);
    if (prompted == kStatusGivenUp) {
      // Declined and already shown: neither the partner nor the caller reports it again.
      SetStatus(kStatusGivenUp, false, kStepCreate);
      status_.genericFailure = false;
      return hr;
    }
    // Any other prompt result keeps the denied HRESULT, which is reported below.
    if (prompted == 0) {
      record.domain = std::move(domain);
      record.user = std::move(user);
      // The record keeps the credentials for later activations of this record.
      if (record.SetPassword(password) != 0) {
        SetStatus(kStatusOutOfMemory, false, kStepCreate);
        return platform::E_OUTOFMEMORY;
      }
      record.state = CConnectionData::kWithCredentials;
      object.reset();
      hr = Activate(record, generation, object);
    }
  }
  // Failures are recorded as transport failures, so SetStatus picks the message by HRESULT and
  // marks generic ones.
  if (Failed(hr)) {
    SetStatus(hr, true, kStepCreate);
    return hr;
  }
  server_ = std::move(object);
  // Success clears the status record, including the failure of the other record tried before.
  SetStatus(0, false, kStepCreate);
  return hr;
}

void CRdsServer::ReleaseInterface() {
  server_.reset();
}

// ---------------------------------------------------------------------------------------------
// Log-on and log-off

std::int32_t CRdsServer::LogOnCall() {
  const int generation = Generation();
  if (generation == 0 || !server_) {
    SetStatus(kNoGenerationLogOn, false, kStepLogOn);
    return kNoGenerationLogOn;
  }
  std::uint32_t session = 0;
  const bool answered = RemoteCall(kStepLogOn, [&](std::int32_t* status) {
    // Generation 3 also sends the client kind and the domain; generations 1 and 2 do not.
    if (generation == 3) {
      return server_->LogOn(clientKind_, clientIdentity_.Bytes(), userName_.Bytes(),
                            domainName_.Bytes(), applicationName_.Bytes(),
                            clientVersionText_.Bytes(), &session, status);
    }
    return server_->LogOnGen12(clientIdentity_.Bytes(), userName_.Bytes(), applicationName_.Bytes(),
                               clientVersionText_.Bytes(), &session, status);
  });
  // The session number is kept only when the call went through and the server returned status 0.
  if (answered && status_.code == 0) sessionId_ = session;
  return status_.code;
}

std::int32_t CRdsServer::LogOffCall() {
  if (Generation() == 0 || !server_) {
    SetStatus(kNoGenerationLogOff, false, kStepLogOff);
    return kNoGenerationLogOff;
  }
  RemoteCall(kStepLogOff,
             [&](std::int32_t* status) { return server_->LogOff(sessionId_, status); });
  return status_.code;
}

std::int32_t CRdsServer::LogOnSession(bool& loggedOn) {
  try {
    return LogOnSessionImpl(loggedOn, true);
  } catch (const std::bad_alloc&) {
    loggedOn = false;
    loggedOn_ = false;
    SetStatus(kStatusOutOfMemory, false, kStepLogOn);
    return kStatusOutOfMemory;
  }
}

std::int32_t CRdsServer::LogOnSessionImpl(bool& loggedOn, bool mayFollowPartner) {
  loggedOn = false;
  loggedOn_ = false;
  // Kinds 11 and 21 become 12 and 22. Wide texts use that base and the others one less, so kind 11
  // logs on as 12 with wide texts and as 11 without.
  const std::uint32_t base = clientKind_ == 11 || clientKind_ == 21 ? clientKind_ + 1 : clientKind_;
  if (wideTexts_) {
    clientKind_ = base;
    clientIdentity_.MakeHex();
    userName_.MakeHex();
    domainName_.MakeHex();
    applicationName_.MakeHex();
  } else {
    clientKind_ = base - 1;
    clientIdentity_.MakeEightBit(true);
    userName_.MakeEightBit(true);
    domainName_.MakeEightBit(true);
    applicationName_.MakeEightBit(true);
  }
  // The version text is always sent eight-bit, whatever form the other texts take.
  clientVersionText_.SetText(clientVersion_);
  clientVersionText_.MakeEightBit(true);

  // Log-on may repeat ten times as often as other calls: with a count of 100, up to 1000 repeats.
  std::int32_t result = RepeatWhileBusy([&] { return LogOnCall(); }, kBusyPauseMs,
                                        10 * static_cast<std::int64_t>(busyRetries_));
  if (result != 0) {
    ReleaseInterface();
    // Only once, and only when the name the user gave is the partner's address and the primary is
    // known. The records are rebuilt from the server file, and log-on starts over without
    // following again.
    if (mayFollowPartner && (result == kStatusNotActiveServer || result == kStatusBusyStandby) &&
        primary_ && partner_ && IsCurrentPartner() &&
        EqualsNoCase(displayName_, partner_->address) && !primary_->address.empty()) {
      // The user named the standby, which is not active: start again from the server file.
      primary_.reset();
      partner_.reset();
      current_ = nullptr;
      if (!OpenConnection()) return status_.code;
      return LogOnSessionImpl(loggedOn, false);
    }
    return result;
  }
  loggedOn_ = true;
  loggedOn = true;

  if (Generation() == 1) {
    std::int32_t version = 0;
    std::uint32_t size = 2;
    result = CallWithOutput(3001, 0, 0, &version, &size, Pace::Normal);
    // Generation 1 is checked after log-on: a version below 0x0503, such as 0x0502, logs off
    // again, drops the session and the object, and reports "5.2" against "5.3".
    if (static_cast<std::uint32_t>(version) < kGeneration1MinVersion) {
      const int major = (version >> 8) & 0xFF;
      const int minor = version & 0xFF;
      loggedOn_ = false;
      loggedOn = false;
      RepeatWhileBusy([&] { return LogOffCall(); }, kBusyPauseMs, busyRetries_);
      sessionId_ = 0;
      ReleaseInterface();
      versionText_ = Format(u"%d.%d", major, minor);
      requiredVersionText_ = Format(u"%d.%d", 5, 3);
      SetStatus(kVersionMismatch, false, kStepLogOn);
      return kVersionMismatch;
    }
    if (result != 0) return result;
  }

  result = AfterLogOn();
  if (result != 0) return result;

  if (Generation() == 3 && !secondIdentity_.Empty()) {
    std::int32_t value = 0;
    // Generation 3 sends the second identity again within the session, without the length
    // parameter; its result becomes the log-on's result.
    result = SendIdentity(wideTexts_ ? 13169 : 1169, false, &value, Pace::Normal);
  }
  return result;
}

void CRdsServer::CloseConnection() {
  try {
    if (loggedOn_) {
      // Cleared first, so a log-off that runs out of memory is not tried again by a later close.
      loggedOn_ = false;
      if (sessionId_ != 0) {
        RepeatWhileBusy([&] { return LogOffCall(); }, kBusyPauseMs, busyRetries_);
      }
    }
  } catch (const std::bad_alloc&) {
    SetStatus(kStatusOutOfMemory, false, kStepLogOff);
  }
  // Session, object and wide texts are reset even when the log-off failed, so the next connect
  // starts without them.
  sessionId_ = 0;
  ReleaseInterface();
  wideTexts_ = false;
}

// ---------------------------------------------------------------------------------------------
// Start time and failover

std::int32_t CRdsServer::QueryStartTime(DateTimeValue& date) {
  String text;
  std::int32_t result = QueryText(1411, text, 64);
  // Status 1001 for 1411 leads to 1410, whose text is a local date parsed in the user's date
  // order; the text of 1411 is parsed as the server's date-time.
  if (result == 1001) {
    result = QueryText(1410, text, 64);
    if (result == 0 && !text.empty()) date = ParseLocaleDate(text, UserDateOrder());
    return result;
  }
  if (result == 0 && !text.empty()) date = ParseServerDateTime(text);
  return result;
}

void CRdsServer::WriteFailoverFile(const String& primary, const String* lastConnected,
                                   const String& partner, const String& partnerIp) {
  // A file that cannot be written is not reported: the refresh answers for the server's reply.
  CServerFile::WriteServerFile(serverFilePath_, primary, lastConnected, partner, partnerIp);
}

String CRdsServer::FailoverAddress(const String& known, const String& name) const {
  // Known "srv1:4711" and a resolvable name "srv2" give "srv2:4711"; an unresolvable "srv2" keeps
  // "srv1:4711".
  if (known.empty()) return name;
  // The same server, or nothing said: the address known, with its port, stays.
  if (name.empty() || CServerFile::SameServerName(known, name)) return known;
  // A name that does not resolve here would lose the address (and port) that reaches the
  // server; only a name this computer can reach replaces it.
  if (!resolver_(name)) return known;
  // Servers name each other plainly; the pair's port is the one the file was given.
  return WithPortOf(name, known);
}

std::int32_t CRdsServer::RefreshFailover() {
  if (current_ == nullptr || !primary_ || !partner_) {
    SetStatus(kNoConnectionRecord, false, kStepCreate);
    return kNoConnectionRecord;
  }
  std::int32_t role = -1;
  String name;
  // The role comes back in value and the other server's name as text; a failure returns before any
  // record changes.
  const std::int32_t result = QueryText(3016, name, 260, 0, 0, &role);
  if (result != 0) return result;

  if (role == 201) {
    // The answering server is the standby; the name is its primary.
    if (!IsCurrentPartner()) std::swap(primary_, partner_);
    const String address = FailoverAddress(primary_->address, name);
    // The file is rewritten only when the address changed, naming the server that answered as the
    // last one connected.
    if (address != primary_->address) {
      primary_->Clear();
      primary_->address = address;
      WriteFailoverFile(address, &current_->address, partner_->address, partner_->ipAddress);
    }
  } else if (role < 1) {
    // No failover partner.
    const bool hadPartner = !partner_->address.empty() || !partner_->ipAddress.empty();
    partner_->Clear();
    // The file is rewritten only when there was a partner to drop or the answering server is not
    // the primary record.
    if (hadPartner || current_ != primary_.get()) {
      WriteFailoverFile(primary_->address, nullptr, String(), String());
    }
  } else {
    // The answering server is the primary; the name is its standby.
    String ip;
    QueryText(3019, ip, 260);
    // The swap leaves the answering server's record as primary_.
    if (IsCurrentPartner()) std::swap(primary_, partner_);
    // A failed or empty answer says nothing new: the IP address known stays.
    if (ip.empty()) ip = partner_->ipAddress;
    const String address = FailoverAddress(partner_->address, name);
    // The IP address is compared without case. Either change rewrites the file, and only a changed
    // name clears the partner record.
    if (address != partner_->address || !EqualsNoCase(ip, partner_->ipAddress)) {
      if (address != partner_->address) {
        partner_->Clear();
        partner_->address = address;
      }
      partner_->ipAddress = ip;
      WriteFailoverFile(primary_->address, &current_->address, partner_->address, ip);
    }
  }
  // The result is that of the 3016 call; writing the file is never reported.
  return result;
}

}  // namespace zor
