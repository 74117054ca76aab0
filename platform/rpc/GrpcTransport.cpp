#include "platform/rpc/GrpcTransport.h"

#include <grpc/support/log.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/ClientProxy.h"
#include "platform/Diagnostics.h"
#include "platform/FileSystem.h"
#include "zor_component.grpc.pb.h"

namespace zor::platform {
namespace {

namespace wire = zor::component;

// Releasing an object is a courtesy to the host; a lost host must not hold up the caller long.
constexpr std::chrono::milliseconds kReleaseDeadline{1000};

HRESULT HresultFromStatus(const grpc::Status& status) {
  switch (status.error_code()) {
    case grpc::StatusCode::OK:
      return S_OK;
    case grpc::StatusCode::UNAVAILABLE:
      return HR_RPC_SERVER_UNAVAILABLE;
    case grpc::StatusCode::DEADLINE_EXCEEDED:
      return HR_TIMEOUT;
    case grpc::StatusCode::UNAUTHENTICATED:
    case grpc::StatusCode::PERMISSION_DENIED:
      return E_ACCESSDENIED;
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
      return E_OUTOFMEMORY;
    case grpc::StatusCode::UNIMPLEMENTED:
      return E_NOTIMPL;
    case grpc::StatusCode::INVALID_ARGUMENT:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

// The deadline of a call that starts now: its own time, but never past the options' end.
std::chrono::system_clock::time_point CallDeadline(std::chrono::milliseconds deadline,
                                                   std::chrono::system_clock::time_point endBy) {
  const auto now = std::chrono::system_clock::now();
  return endBy - now < deadline ? endBy : now + deadline;
}

std::string BytesOf(std::string_view text) {
  return std::string(text);
}

// A certificate or key file: PEM text, never near this size.
constexpr std::size_t kMaxPemBytes = 16u * 1024u * 1024u;

bool ReadWholeFile(const std::string& path, std::string* content) {
  return platform::ReadWholeFile(path, *content, kMaxPemBytes) == 0 && !content->empty();
}

// One channel per activated object: each keeps its own connection, so a host that went away and
// came back is reached afresh by the next activation rather than through a stale backoff.
class GrpcProxy final : public ClientProxy {
 public:
  GrpcProxy(std::shared_ptr<grpc::Channel> channel, std::uint64_t handle,
            std::chrono::milliseconds deadline, std::chrono::system_clock::time_point endBy,
            const Guid& interfaceId, const SecurityBlanket& blanket)
      : ClientProxy(interfaceId, blanket),
        channel_(std::move(channel)),
        stub_(wire::ZorComponentHost::NewStub(channel_)),
        handle_(handle),
        deadline_(deadline),
        endBy_(endBy) {}

  ~GrpcProxy() override {
    DropReadAhead(true);
    grpc::ClientContext context;
    context.set_deadline(CallDeadline(std::min(deadline_, kReleaseDeadline), endBy_));
    wire::ReleaseRequest request;
    request.set_handle(handle_);
    wire::ReleaseReply reply;
    stub_->Release(&context, request, &reply);
  }

  HRESULT LogOn(std::uint32_t clientKind, std::string_view clientIdentity,
                std::string_view userName, std::string_view domainName,
                std::string_view applicationName, std::string_view applicationVersion,
                std::uint32_t* sessionId, std::int32_t* status) override {
    if (sessionId == nullptr || status == nullptr) return E_POINTER;
    wire::LogOnRequest request;
    request.set_handle(handle_);
    request.set_client_kind(clientKind);
    request.set_client_identity(BytesOf(clientIdentity));
    request.set_user_name(BytesOf(userName));
    request.set_domain_name(BytesOf(domainName));
    request.set_application_name(BytesOf(applicationName));
    request.set_application_version(BytesOf(applicationVersion));
    wire::LogOnReply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::LogOn, request, &reply);
    if (hr != S_OK) return hr;
    *sessionId = reply.session_id();
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT LogOnGen12(std::string_view clientIdentity, std::string_view userName,
                     std::string_view applicationName, std::string_view applicationVersion,
                     std::uint32_t* sessionId, std::int32_t* status) override {
    if (sessionId == nullptr || status == nullptr) return E_POINTER;
    wire::LogOnGen12Request request;
    request.set_handle(handle_);
    request.set_client_identity(BytesOf(clientIdentity));
    request.set_user_name(BytesOf(userName));
    request.set_application_name(BytesOf(applicationName));
    request.set_application_version(BytesOf(applicationVersion));
    wire::LogOnReply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::LogOnGen12, request, &reply);
    if (hr != S_OK) return hr;
    *sessionId = reply.session_id();
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT LogOff(std::uint32_t sessionId, std::int32_t* status) override {
    if (status == nullptr) return E_POINTER;
    wire::LogOffRequest request;
    request.set_handle(handle_);
    request.set_session_id(sessionId);
    wire::StatusReply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::LogOff, request, &reply);
    if (hr != S_OK) return hr;
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT Call(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
               std::int32_t parameter2, std::int32_t* value, std::span<std::uint8_t> buffer,
               std::uint32_t* size, std::int32_t* status) override {
    if (value == nullptr || size == nullptr || status == nullptr) return E_POINTER;
    const auto offered = std::min<std::size_t>(*size, buffer.size());
    wire::CallRequest request;
    request.set_handle(handle_);
    request.set_session_id(sessionId);
    request.set_operation(operation);
    request.set_parameter1(parameter1);
    request.set_parameter2(parameter2);
    request.set_value(*value);
    request.set_buffer(buffer.data(), offered);
    request.set_size(static_cast<std::uint32_t>(offered));
    wire::CallReply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::Call, request, &reply);
    if (hr != S_OK) return hr;
    const auto& answer = reply.buffer();
    std::copy_n(answer.begin(), std::min(answer.size(), offered), buffer.begin());
    *value = reply.value();
    *size = reply.size();
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT CallGen1(std::uint32_t sessionId, std::int32_t operation, std::int32_t parameter1,
                   std::int32_t* value, std::span<std::uint8_t> buffer, std::int32_t reserved,
                   std::int32_t* status) override {
    if (value == nullptr || status == nullptr) return E_POINTER;
    wire::CallGen1Request request;
    request.set_handle(handle_);
    request.set_session_id(sessionId);
    request.set_operation(operation);
    request.set_parameter1(parameter1);
    request.set_value(*value);
    request.set_buffer(buffer.data(), buffer.size());
    request.set_reserved(reserved);
    wire::CallGen1Reply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::CallGen1, request, &reply);
    if (hr != S_OK) return hr;
    const auto& answer = reply.buffer();
    std::copy_n(answer.begin(), std::min(answer.size(), buffer.size()), buffer.begin());
    *value = reply.value();
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    if (version == nullptr || status == nullptr) return E_POINTER;
    wire::GetVersionRequest request;
    request.set_handle(handle_);
    wire::GetVersionReply reply;
    const HRESULT hr = Invoke(&wire::ZorComponentHost::Stub::GetVersion, request, &reply);
    if (hr != S_OK) return hr;
    *version = reply.version();
    *status = reply.status();
    return reply.hresult();
  }

  HRESULT ReadReportLines(std::uint32_t sessionId, std::int32_t operation, std::int32_t stream,
                          std::uint32_t size, std::uint32_t maxLines, ReportLineBatch* lines,
                          std::int32_t* status) override {
    if (lines == nullptr || status == nullptr) return E_POINTER;
    const LinesQuestion question{sessionId, operation, stream, size, maxLines};
    LinesAnswer answer;
    {
      std::lock_guard lock(readAheadMutex_);
      // A run read ahead holds the stream's next lines, also for a caller who now asks for runs
      // of another size: they are its lines, and the server will not give them again.
      if (readAhead_ && readAhead_->question.SameStream(question)) {
        ReadAhead taken = std::move(*readAhead_);
        readAhead_.reset();
        answer = taken.answer.get();
      } else {
        DropReadAhead(false);
        answer = FetchLines(question, std::make_shared<grpc::ClientContext>());
      }
      // The stream goes on: its next run is asked for now, so that the host makes it and the
      // transport carries it while the caller reads this one.
      if (answer.hr == S_OK && answer.status == 0 && answer.lines.size() == maxLines &&
          !EndsStream(answer.lines.back())) {
        auto context = std::make_shared<grpc::ClientContext>();
        readAhead_.emplace(
            ReadAhead{question, context, std::async(std::launch::async, [this, question, context] {
                        return FetchLines(question, context);
                      })});
      }
    }
    lines->Append(std::move(answer.lines));
    *status = answer.status;
    return answer.hr;
  }

 private:
  // What a run of report lines was asked with.
  struct LinesQuestion {
    std::uint32_t sessionId;
    std::int32_t operation;
    std::int32_t stream;
    std::uint32_t size;
    std::uint32_t maxLines;
    bool operator==(const LinesQuestion&) const = default;
    bool SameStream(const LinesQuestion& other) const {
      return sessionId == other.sessionId && operation == other.operation &&
             stream == other.stream && size == other.size;
    }
  };
  struct LinesAnswer {
    HRESULT hr = S_OK;
    std::int32_t status = 0;
    ReportLineBatch lines;
  };
  // The next run of a stream, asked for before the caller asks.
  struct ReadAhead {
    LinesQuestion question;
    std::shared_ptr<grpc::ClientContext> context;
    std::future<LinesAnswer> answer;
  };

  // An empty answer, or one that starts with its NUL, is the end of the stream.
  static bool EndsStream(std::string_view line) { return line.empty() || line.front() == '\0'; }

  LinesAnswer FetchLines(const LinesQuestion& question,
                         const std::shared_ptr<grpc::ClientContext>& context) {
    wire::ReportLinesRequest request;
    request.set_handle(handle_);
    request.set_session_id(question.sessionId);
    request.set_operation(question.operation);
    request.set_stream(question.stream);
    request.set_size(question.size);
    request.set_max_lines(question.maxLines);
    request.set_packed(true);
    context->set_deadline(CallDeadline(deadline_, endBy_));
    auto reader = stub_->ReadReportLines(context.get(), request);
    wire::ReportLinesReply reply;
    LinesAnswer answer;
    std::size_t received = 0;
    bool unsound = false;
    while (reader->Read(&reply)) {
      received += static_cast<std::size_t>(reply.lines_size()) +
                  static_cast<std::size_t>(reply.line_lengths_size());
      // More lines than asked for, or lengths that do not match the bytes, are no answer of a
      // sound server.
      unsound = received > question.maxLines ||
                !answer.lines.Append(std::move(*reply.mutable_packed_lines()),
                                     std::span<const std::uint32_t>(reply.line_lengths().data(),
                                                                    reply.line_lengths().size()));
      if (unsound) {
        context->TryCancel();
        break;
      }
      for (const auto& line : reply.lines()) answer.lines.push_back(line);
      answer.hr = reply.hresult();
      answer.status = reply.status();
    }
    // The lines that came before a failure stay with it.
    const HRESULT hr = HresultFromStatus(reader->Finish());
    if (hr != S_OK || unsound) {
      answer.status = 0;
      answer.hr = hr != S_OK ? hr : E_FAIL;
    }
    return answer;
  }

  // Waits for a run read ahead and forgets it; `cancel` first stops it where it stands. Its lines
  // are lost to the caller, who asked for something else or is done with the object.
  void DropReadAhead(bool cancel) {
    if (!readAhead_) return;
    ReadAhead dropped = std::move(*readAhead_);
    readAhead_.reset();
    if (cancel) dropped.context->TryCancel();
    try {
      dropped.answer.get();
    } catch (const std::bad_alloc&) {  // nobody takes the lines
    }
  }

  // A run read ahead is finished before any other call goes out, so that the host sees this
  // caller's calls one at a time, in the order they were made; its lines wait for the caller.
  void SettleReadAhead() {
    std::lock_guard lock(readAheadMutex_);
    if (readAhead_) readAhead_->answer.wait();
  }

  // One unary call under the deadline; the transport's failure as an HRESULT, else S_OK and the
  // reply (whose own hresult the caller answers).
  template <typename Request, typename Reply>
  HRESULT Invoke(grpc::Status (wire::ZorComponentHost::Stub::*method)(grpc::ClientContext*,
                                                                      const Request&, Reply*),
                 const Request& request, Reply* reply) {
    SettleReadAhead();
    grpc::ClientContext context;
    context.set_deadline(CallDeadline(deadline_, endBy_));
    return HresultFromStatus(((*stub_).*method)(&context, request, reply));
  }

  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<wire::ZorComponentHost::Stub> stub_;
  std::uint64_t handle_;
  std::chrono::milliseconds deadline_;
  std::chrono::system_clock::time_point endBy_;
  std::mutex readAheadMutex_;
  std::optional<ReadAhead> readAhead_;
};

class GrpcActivator final : public IRemoteActivator {
 public:
  explicit GrpcActivator(TransportOptions options) : options_(std::move(options)) {}

  HRESULT Activate(StringView address, std::uint32_t /*context*/, const AuthInfo* authInfo,
                   const Guid& classId, const Guid& interfaceId,
                   std::shared_ptr<IZorLicenseServer>* object) override {
    if (object == nullptr) return E_POINTER;
    object->reset();
    String host;
    std::uint16_t port = 0;
    if (!SplitHostAddress(address, &host, &port)) return HR_RPC_SERVER_UNAVAILABLE;
    if (port == 0) port = kDefaultServerPort;

    const bool tls = !options_.tlsCaFile.empty();
    const AuthIdentity* identity =
        authInfo != nullptr && authInfo->identity ? &*authInfo->identity : nullptr;
    // A password goes only where nobody can read it on the way.
    if (identity != nullptr && !identity->password.empty() && !tls && !IsLoopbackHost(host)) {
      return E_ACCESSDENIED;
    }

    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (tls) {
      grpc::SslCredentialsOptions ssl;
      if (!ReadWholeFile(options_.tlsCaFile, &ssl.pem_root_certs)) {
        return HR_RPC_SERVER_UNAVAILABLE;  // no trusted channel can be made; never fall back
      }
      credentials = grpc::SslCredentials(ssl);
    } else {
      credentials = grpc::InsecureChannelCredentials();
    }
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    // The transport bounds one attempt to connect (the handshake included) by its minimum
    // back-off: it outlasts the call's whole time, so a host a slow link away is waited for as
    // long as the caller allows, and a host that never answers ends in the call's timeout. A
    // refused connection still fails at once.
    const auto connectMs = std::clamp<std::chrono::milliseconds::rep>(
        options_.deadline.count() + 1000, 100, std::numeric_limits<int>::max());
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
    arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, static_cast<int>(connectMs));
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
    if (tls && !options_.tlsServerName.empty()) {
      arguments.SetSslTargetNameOverride(options_.tlsServerName);
    }
    const std::string hostText = ToUtf8(host);
    const std::string target =
        (hostText.find(':') != std::string::npos ? "[" + hostText + "]" : hostText) + ":" +
        std::to_string(port);
    auto channel = grpc::CreateCustomChannel(target, credentials, arguments);
    auto stub = wire::ZorComponentHost::NewStub(channel);

    wire::ActivateRequest request;
    const auto classBytes = classId.ToBytes();
    const auto interfaceBytes = interfaceId.ToBytes();
    request.set_class_id(classBytes.data(), classBytes.size());
    request.set_interface_id(interfaceBytes.data(), interfaceBytes.size());
    if (identity != nullptr) {
      request.set_has_identity(true);
      request.set_user(ToUtf8(identity->user));
      request.set_domain(ToUtf8(identity->domain));
      std::string password = ToUtf8(identity->password);
      request.set_password(password);
      WipeBytes(password);
    }
    wire::ActivateReply reply;
    grpc::ClientContext context;
    context.set_deadline(CallDeadline(options_.deadline, options_.endBy));
    const grpc::Status status = stub->Activate(&context, request, &reply);
    WipeBytes(*request.mutable_password());
    const HRESULT transport = HresultFromStatus(status);
    if (transport != S_OK) return transport;
    if (!Succeeded(reply.hresult())) return reply.hresult();
    *object = std::make_shared<GrpcProxy>(std::move(channel), reply.handle(), options_.deadline,
                                          options_.endBy, interfaceId,
                                          ClientProxy::InitialBlanket(authInfo, tls));
    return reply.hresult();
  }

 private:
  TransportOptions options_;
};

// The transport library's own log (a failed TLS handshake, for one) is said as our other lines
// are, so that a silent run stays silent. Called on the library's threads.
void TransportLog(gpr_log_func_args* args) {
  if (args == nullptr || args->message == nullptr) return;
  WriteDiagnostic(std::string("transport: ") + args->message);
}

}  // namespace

TransportOptions TransportOptions::FromEnvironment() {
  TransportOptions options;
  if (const char* ca = std::getenv("ZOR_TLS_CA"); ca != nullptr) options.tlsCaFile = ca;
  if (const char* name = std::getenv("ZOR_TLS_SERVER_NAME"); name != nullptr) {
    options.tlsServerName = name;
  }
  if (const char* deadline = std::getenv("ZOR_CALL_DEADLINE_MS"); deadline != nullptr) {
    char* end = nullptr;
    const long milliseconds = std::strtol(deadline, &end, 10);
    if (end != deadline && *end == '\0' && milliseconds > 0) {
      options.deadline = std::chrono::milliseconds(milliseconds);
    }
  }
  return options;
}

std::shared_ptr<IRemoteActivator> MakeGrpcActivator(const TransportOptions& options) {
  // Server names are resolved as the system resolves them (hosts file, name service switch),
  // not by gRPC's own DNS client. Read when gRPC starts, so set before the first channel.
  ::setenv("GRPC_DNS_RESOLVER", "native", 0);
  // Only errors unless the user asks the library for more.
  ::setenv("GRPC_VERBOSITY", "ERROR", 0);
  gpr_set_log_function(&TransportLog);
  return std::make_shared<GrpcActivator>(options);
}

void InstallGrpcTransport(const TransportOptions& options) {
  SetRemoteActivator(MakeGrpcActivator(options));
}

}  // namespace zor::platform
