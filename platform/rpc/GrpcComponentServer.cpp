/*
 * Serves an IComponentHost over gRPC. Start reads the TLS files when either one is named, binds
 * the listen address and registers a Service. The Service keeps the host's objects in a table
 * keyed by random nonzero 64-bit handles: Activate adds an entry, Release removes it, and every
 * other call looks up its handle and runs the object under callMutex_, so objects are called one
 * at a time. Failures travel as HRESULTs inside replies under gRPC status OK; only ReadReportLines
 * can answer UNIMPLEMENTED. Shutdown runs once, from the caller or from the destructor.
 */
#include "platform/rpc/GrpcComponentServer.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "zor_component.grpc.pb.h"

namespace zor::platform {
namespace {

namespace wire = zor::component;

// A client names the room it offers; more than this is not a buffer anybody needs.
constexpr std::uint32_t kMaxBufferSize = 16u * 1024u * 1024u;
// The lines of a run asked of the object at a time; a part holds at most kMaxReportLinesBytes,
// and its replies are cut at about kReplyBytes.
constexpr std::uint32_t kLinesPerPart = 512;
// With 512 lines per part, a line size of 128 KiB reaches this limit exactly (512 × 131072 = 64
// MiB); any larger size is refused.
constexpr std::uint64_t kMaxReportLinesBytes = 64u * 1024u * 1024u;
constexpr std::size_t kReplyBytes = 1u << 20;

// Sends `lines` in replies of a bounded size, either one by one or packed; the last reply of the
// run carries its outcome. False when the client is gone.
bool WriteLines(const ReportLineBatch& lines, bool packed, bool last, HRESULT hr,
                std::int32_t status, wire::ReportLinesReply& reply,
                grpc::ServerWriter<wire::ReportLinesReply>* writer) {
  // next is the first line not yet sent; each turn of the loop sends one reply.
  std::size_t next = 0;
  do {
    reply.Clear();
    std::size_t bytes = 0;
    std::size_t end = next;
    // The bytes == 0 test lets the first line into a reply even when it alone is over kReplyBytes,
    // and each line counts one extra byte. With lines of 600000 and 500000 bytes, adding the
    // second would bring 600001 to 1100001, above 1048576, so it goes in a reply of its own.
    while (end < lines.size() && (bytes == 0 || bytes + lines[end].size() <= kReplyBytes)) {
      bytes += lines[end++].size() + 1;
    }
    // An empty batch that is not the last sends nothing; an empty last batch still sends one reply
    // with the outcome.
    if (end == next && !last) return true;  // nothing to send yet
    // The packed form joins the lines into one string plus a length for each, rather than one
    // repeated field entry per line.
    if (packed) {
      std::string& packedLines = *reply.mutable_packed_lines();
      packedLines.reserve(bytes);
      reply.mutable_line_lengths()->Reserve(static_cast<int>(end - next));
      for (; next < end; ++next) {
        packedLines.append(lines[next]);
        reply.add_line_lengths(static_cast<std::uint32_t>(lines[next].size()));
      }
    } else {
      for (; next < end; ++next) reply.add_lines(lines[next].data(), lines[next].size());
    }
    // Only the reply holding the batch's final line carries hr and status.
    if (last && next == lines.size()) {
      reply.set_hresult(hr);
      reply.set_status(status);
    }
    // Write fails once the client is gone, and the caller then stops the run.
    if (!writer->Write(reply)) return false;
  } while (next < lines.size());
  return true;
}

// A certificate or key file: PEM text, never near this size.
constexpr std::size_t kMaxPemBytes = 16u * 1024u * 1024u;

bool ReadWholeFile(const std::string& path, std::string* content) {
  // An empty file counts as unreadable.
  return platform::ReadWholeFile(path, *content, kMaxPemBytes) == 0 && !content->empty();
}

bool GuidFromWire(const std::string& bytes, Guid* guid) {
  // A GUID travels as exactly 16 bytes; any other length makes Activate answer E_INVALIDARG.
  if (bytes.size() != 16) return false;
  std::array<std::uint8_t, 16> raw{};
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  *guid = Guid::FromBytes(raw);
  return true;
}

// gRPC writes the peer as "ipv4:127.0.0.1:5000" or "ipv6:[::1]:5000" (brackets escaped in
// some versions).
bool IsLoopbackPeer(const std::string& peer) {
  // Unix-domain peers count as loopback as well.
  return peer.rfind("ipv4:127.", 0) == 0 || peer.rfind("ipv6:[::1]:", 0) == 0 ||
         peer.rfind("ipv6:%5B::1%5D:", 0) == 0 || peer.rfind("unix:", 0) == 0;
}

class Service final : public wire::ZorComponentHost::Service {
 public:
  // The handle generator is seeded once from random_device and is used only under tableMutex_.
  Service(std::shared_ptr<IComponentHost> host, bool tls, std::size_t maxObjects)
      : host_(std::move(host)),
        tls_(tls),
        maxObjects_(maxObjects),
        random_(std::random_device{}()) {}

  std::size_t ObjectCount() {
    std::lock_guard lock(tableMutex_);
    return objects_.size();
  }

  grpc::Status Activate(grpc::ServerContext* context, const wire::ActivateRequest* request,
                        wire::ActivateReply* reply) override {
    ActivationRequest activation;
    if (!GuidFromWire(request->class_id(), &activation.classId) ||
        !GuidFromWire(request->interface_id(), &activation.interfaceId)) {
      reply->set_hresult(E_INVALIDARG);
      return grpc::Status::OK;
    }
    // A channel counts as protected when TLS is on or the peer is loopback; the flag goes to the
    // host with the request.
    activation.protectedChannel = tls_ || IsLoopbackPeer(context->peer());
    if (request->has_identity()) {
      activation.identity.emplace(FromUtf8(request->user()), FromUtf8(request->domain()),
                                  FromUtf8(request->password()));
      // A password that crossed the network in the clear is refused, so the mistake shows.
      if (!activation.identity->password.empty() && !activation.protectedChannel) {
        reply->set_hresult(E_ACCESSDENIED);
        return grpc::Status::OK;
      }
    }
    {
      std::lock_guard lock(tableMutex_);
      // The object limit is checked before the host is asked, so a full table costs no activation.
      if (objects_.size() >= maxObjects_) {
        reply->set_hresult(E_OUTOFMEMORY);
        return grpc::Status::OK;
      }
    }
    std::shared_ptr<IZorLicenseServer> object;
    HRESULT hr;
    {
      // Holding callMutex_ makes an activation take turns with every object call and release.
      std::lock_guard calls(callMutex_);
      hr = Guarded([&] { return host_->Activate(activation, &object); });
    }
    // A success without an object becomes an error, so no null pointer is ever put in the table.
    if (Succeeded(hr) && object == nullptr) hr = E_UNEXPECTED;
    if (!Succeeded(hr)) {
      reply->set_hresult(hr);
      return grpc::Status::OK;
    }
    std::lock_guard lock(tableMutex_);
    std::uint64_t handle = 0;
    // Handles are random and never 0; a collision with a live handle draws again.
    do {
      handle = random_();
    } while (handle == 0 || objects_.count(handle) != 0);
    objects_.emplace(handle, std::move(object));
    reply->set_hresult(hr);
    reply->set_handle(handle);
    return grpc::Status::OK;
  }

  grpc::Status Release(grpc::ServerContext*, const wire::ReleaseRequest* request,
                       wire::ReleaseReply* reply) override {
    std::shared_ptr<IZorLicenseServer> object;
    {
      std::lock_guard lock(tableMutex_);
      auto it = objects_.find(request->handle());
      if (it == objects_.end()) {
        reply->set_hresult(RPC_E_DISCONNECTED);
        return grpc::Status::OK;
      }
      // The entry is removed under the table lock, so later calls on this handle get
      // RPC_E_DISCONNECTED while the object is being destroyed.
      object = std::move(it->second);
      objects_.erase(it);
    }
    // The object may do work when it goes; let it do so in turn with the calls.
    std::lock_guard calls(callMutex_);
    object.reset();
    reply->set_hresult(S_OK);
    return grpc::Status::OK;
  }

  grpc::Status LogOn(grpc::ServerContext*, const wire::LogOnRequest* request,
                     wire::LogOnReply* reply) override {
    std::uint32_t session = 0;
    std::int32_t status = 0;
    // The reply fields are set even on failure, holding their starting zeros unless the object
    // wrote them.
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.LogOn(request->client_kind(), request->client_identity(), request->user_name(),
                          request->domain_name(), request->application_name(),
                          request->application_version(), &session, &status);
    }));
    reply->set_session_id(session);
    reply->set_status(status);
    return grpc::Status::OK;
  }

  grpc::Status LogOnGen12(grpc::ServerContext*, const wire::LogOnGen12Request* request,
                          wire::LogOnReply* reply) override {
    std::uint32_t session = 0;
    std::int32_t status = 0;
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.LogOnGen12(request->client_identity(), request->user_name(),
                               request->application_name(), request->application_version(),
                               &session, &status);
    }));
    reply->set_session_id(session);
    reply->set_status(status);
    return grpc::Status::OK;
  }

  grpc::Status LogOff(grpc::ServerContext*, const wire::LogOffRequest* request,
                      wire::StatusReply* reply) override {
    std::int32_t status = 0;
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.LogOff(request->session_id(), &status);
    }));
    reply->set_status(status);
    return grpc::Status::OK;
  }

  grpc::Status Call(grpc::ServerContext*, const wire::CallRequest* request,
                    wire::CallReply* reply) override {
    if (request->size() > kMaxBufferSize) {
      reply->set_hresult(E_INVALIDARG);
      return grpc::Status::OK;
    }
    // The buffer has the size the client offers, not the size it sent: the sent bytes are copied
    // in and the rest stays zero, up to kMaxBufferSize. The whole buffer goes back, and size
    // carries what the object set.
    std::vector<std::uint8_t> buffer(request->size(), 0);
    std::copy_n(request->buffer().begin(),
                std::min<std::size_t>(request->buffer().size(), buffer.size()), buffer.begin());
    std::int32_t value = request->value();
    std::uint32_t size = request->size();
    std::int32_t status = 0;
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.Call(request->session_id(), request->operation(), request->parameter1(),
                         request->parameter2(), &value, buffer, &size, &status);
    }));
    reply->set_buffer(buffer.data(), buffer.size());
    reply->set_value(value);
    reply->set_size(size);
    reply->set_status(status);
    return grpc::Status::OK;
  }

  grpc::Status CallGen1(grpc::ServerContext*, const wire::CallGen1Request* request,
                        wire::CallGen1Reply* reply) override {
    // The first generation's buffer is exactly the bytes the client sent.
    std::vector<std::uint8_t> buffer(request->buffer().begin(), request->buffer().end());
    std::int32_t value = request->value();
    std::int32_t status = 0;
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.CallGen1(request->session_id(), request->operation(), request->parameter1(),
                             &value, buffer, request->reserved(), &status);
    }));
    reply->set_buffer(buffer.data(), buffer.size());
    reply->set_value(value);
    reply->set_status(status);
    return grpc::Status::OK;
  }

  grpc::Status ReadReportLines(grpc::ServerContext*, const wire::ReportLinesRequest* request,
                               grpc::ServerWriter<wire::ReportLinesReply>* writer) override {
    // Refuses a run whose part could exceed kMaxReportLinesBytes, that is size bytes per line
    // times up to 512 lines; the product is taken in 64 bits so it cannot wrap.
    if (std::uint64_t{request->size()} * std::min(request->max_lines(), kLinesPerPart) >
        kMaxReportLinesBytes) {
      wire::ReportLinesReply reply;
      reply.set_hresult(E_INVALIDARG);
      writer->Write(reply);
      return grpc::Status::OK;
    }
    // The run is asked of the object a part at a time, and each part goes out as soon as it is
    // there, so that the lines travel while the object makes the next ones.
    const std::uint32_t asked = request->max_lines();
    std::uint32_t given = 0;
    ReportLineBatch lines;
    wire::ReportLinesReply reply;
    for (bool first = true;; first = false) {
      // Each part asks for at most 512 lines and never more than are still wanted. The loop ends
      // once given reaches asked, so asked - given never wraps.
      const std::uint32_t part = std::min(asked - given, kLinesPerPart);
      lines.clear();
      std::int32_t status = 0;
      const HRESULT hr = OnObject(request->handle(), [&](IZorLicenseServer& object) {
        return object.ReadReportLines(request->session_id(), request->operation(),
                                      request->stream(), request->size(), part, &lines, &status);
      });
      // An object that answers one line per call: the client falls back to that.
      if (hr == E_NOTIMPL && first) {
        return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no report lines");
      }
      // given counts all the lines sent so far, over all parts.
      given += static_cast<std::uint32_t>(lines.size());
      // The run ends with a part that ended early (the stream's end, a line larger than the room
      // offered, a status other than 0) or with the lines asked for.
      const bool last = hr != S_OK || status != 0 || lines.size() < part || given >= asked ||
                        lines.back().empty() || lines.back().front() == '\0';
      // A failed write ends the run, and the client sees the stream end without an outcome.
      if (!WriteLines(lines, request->packed(), last, hr, status, reply, writer) || last) break;
    }
    return grpc::Status::OK;
  }

  grpc::Status GetVersion(grpc::ServerContext*, const wire::GetVersionRequest* request,
                          wire::GetVersionReply* reply) override {
    std::uint32_t version = 0;
    std::int32_t status = 0;
    reply->set_hresult(OnObject(request->handle(), [&](IZorLicenseServer& object) {
      return object.GetVersion(&version, &status);
    }));
    reply->set_version(version);
    reply->set_status(status);
    return grpc::Status::OK;
  }

 private:
  // Turns exceptions from the host or an object into HRESULTs so none reaches gRPC: bad_alloc
  // becomes E_OUTOFMEMORY, and anything else becomes E_FAIL.
  template <typename F>
  static HRESULT Guarded(F call) {
    try {
      return call();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  // The host's objects are called one at a time, so they need no locks of their own. An
  // unknown handle is an object this server never made or no longer has (it was restarted).
  template <typename F>
  HRESULT OnObject(std::uint64_t handle, F call) {
    std::shared_ptr<IZorLicenseServer> object;
    {
      std::lock_guard lock(tableMutex_);
      auto it = objects_.find(handle);
      if (it == objects_.end()) return RPC_E_DISCONNECTED;
      // The copied shared pointer keeps the object alive through the call, even if Release removes
      // it in the meantime.
      object = it->second;
    }
    // The table lock is dropped before the call lock is taken, so lookups and activations still
    // proceed while an object is busy.
    std::lock_guard calls(callMutex_);
    return Guarded([&] { return call(*object); });
  }

  std::shared_ptr<IComponentHost> host_;
  bool tls_;
  std::size_t maxObjects_;
  // callMutex_ orders the host and object calls, and tableMutex_ guards objects_ and random_. No
  // method holds both at once.
  std::mutex callMutex_;
  std::mutex tableMutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<IZorLicenseServer>> objects_;
  std::mt19937_64 random_;
};

}  // namespace

// Members are destroyed in reverse order, so the server goes before the service it calls into.
struct GrpcComponentServer::State {
  std::unique_ptr<Service> service;
  std::unique_ptr<grpc::Server> server;
  std::uint16_t port = 0;
  std::once_flag shutdown;
};

GrpcComponentServer::GrpcComponentServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

GrpcComponentServer::~GrpcComponentServer() {
  // The call_once in Shutdown makes this call harmless after an explicit Shutdown.
  if (state_ != nullptr) Shutdown();
}

std::unique_ptr<GrpcComponentServer> GrpcComponentServer::Start(
    const Options& options, std::shared_ptr<IComponentHost> host, std::string* error) {
  auto fail = [&](std::string reason) {
    if (error != nullptr) *error = std::move(reason);
    return std::unique_ptr<GrpcComponentServer>();
  };
  if (host == nullptr) return fail("no component host");
  // As the client side: the system's resolver, chosen before gRPC starts in this process.
  ::setenv("GRPC_DNS_RESOLVER", "native", 0);
  // Naming either file turns TLS on, and both files must then be readable and non-empty.
  const bool tls = !options.tlsCertFile.empty() || !options.tlsKeyFile.empty();
  std::shared_ptr<grpc::ServerCredentials> credentials;
  if (tls) {
    grpc::SslServerCredentialsOptions::PemKeyCertPair pair;
    if (!ReadWholeFile(options.tlsCertFile, &pair.cert_chain)) {
      return fail("cannot read the certificate file " + options.tlsCertFile);
    }
    if (!ReadWholeFile(options.tlsKeyFile, &pair.private_key)) {
      return fail("cannot read the key file " + options.tlsKeyFile);
    }
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back(std::move(pair));
    credentials = grpc::SslServerCredentials(ssl);
  } else {
    credentials = grpc::InsecureServerCredentials();
  }

  auto state = std::make_unique<State>();
  state->service = std::make_unique<Service>(std::move(host), tls, options.maxObjects);
  // An IPv6 host such as "::1" gets brackets, giving "[::1]:5000".
  const std::string listen =
      (options.listenHost.find(':') != std::string::npos ? "[" + options.listenHost + "]"
                                                         : options.listenHost) +
      ":" + std::to_string(options.port);
  int selectedPort = 0;
  grpc::ServerBuilder builder;
  // With port 0 the system picks a free port; selectedPort reports the port and stays 0 when
  // binding fails.
  builder.AddListeningPort(listen, credentials, &selectedPort);
  builder.RegisterService(state->service.get());
  state->server = builder.BuildAndStart();
  if (state->server == nullptr || selectedPort == 0) {
    return fail("cannot listen on " + listen);
  }
  state->port = static_cast<std::uint16_t>(selectedPort);
  return std::unique_ptr<GrpcComponentServer>(new GrpcComponentServer(std::move(state)));
}

std::uint16_t GrpcComponentServer::Port() const {
  return state_->port;
}

void GrpcComponentServer::Shutdown(std::chrono::milliseconds grace) {
  // Open calls get until now plus grace to finish before they are cut off.
  std::call_once(state_->shutdown,
                 [&] { state_->server->Shutdown(std::chrono::system_clock::now() + grace); });
}

void GrpcComponentServer::Wait() {
  state_->server->Wait();
}

std::size_t GrpcComponentServer::ObjectCount() const {
  return state_->service->ObjectCount();
}

}  // namespace zor::platform
