// Server answers: after a regular log-on, every typed question of the proxy meets a server whose
// status, value, named size and bytes come from the input, on the generation the input chooses.
// Whatever the server says, nothing is read or written past a buffer, no answer handed out is
// longer than the buffer that holds it, and the proxy keeps answering.
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/HexString.h"
#include "platform/InProcessHosts.h"
#include "platform/MemoryRegistry.h"
#include "platform/TypeLibrary.h"
#include "platform/UserInteraction.h"
#include "server/MonitorRdsServer.h"

namespace {

using namespace zor;
using platform::HRESULT;

// Hands out the fuzz data front to back. Once it runs out, Byte yields 0 and Take copies nothing,
// so a short input still answers every call. Word is big-endian: bytes 01 02 03 04 give
// 0x01020304.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
    return w;
  }
  // Copies the smaller of max and the bytes left, and returns that count.
  std::size_t Take(std::uint8_t* out, std::size_t max) {
    const std::size_t n = std::min(max, size_ - pos_);
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// License server whose log-on always succeeds. Before log-on it answers like a regular server;
// after it, every Call and CallGen1 draws its whole answer from the input.
class FuzzServer final : public platform::IZorLicenseServer {
 public:
  FuzzServer(Input& input, int generation) : in_(input), generation_(generation) {}

  HRESULT LogOn(std::uint32_t, std::string_view, std::string_view, std::string_view,
                std::string_view, std::string_view, std::uint32_t* session,
                std::int32_t* status) override {
    // Both log-on forms end in the same state, whichever one the proxy uses.
    return LogOnGen12({}, {}, {}, {}, session, status);
  }
  HRESULT LogOnGen12(std::string_view, std::string_view, std::string_view, std::string_view,
                     std::uint32_t* session, std::int32_t* status) override {
    *session = 1;
    *status = 0;
    loggedOn_ = true;
    return platform::S_OK;
  }
  HRESULT LogOff(std::uint32_t, std::int32_t* status) override {
    *status = 0;
    return platform::S_OK;
  }
  HRESULT GetVersion(std::uint32_t* version, std::int32_t* status) override {
    *version = 0x7104;
    *status = 0;
    return platform::S_OK;
  }
  HRESULT Call(std::uint32_t, std::int32_t operation, std::int32_t, std::int32_t,
               std::int32_t* value, std::span<std::uint8_t> buffer, std::uint32_t* size,
               std::int32_t* status) override {
    return Answer(operation, value, buffer, size, status);
  }
  HRESULT CallGen1(std::uint32_t, std::int32_t operation, std::int32_t, std::int32_t* value,
                   std::span<std::uint8_t> buffer, std::int32_t, std::int32_t* status) override {
    // CallGen1 has no size out-parameter, so the size Answer picks is written to a local and
    // dropped.
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    return Answer(operation, value, buffer, &size, status);
  }

 private:
  HRESULT Answer(std::int32_t operation, std::int32_t* value, std::span<std::uint8_t> buffer,
                 std::uint32_t* size, std::int32_t* status) {
    if (!loggedOn_) {
      // A regular server until log-on, so that the questions are reached.
      *status = 0;
      if (operation == 3015) *value = 1;
      if (operation == 3001) *value = generation_ == 1 ? 0x0503 : 0x0601;
      if (!buffer.empty()) buffer[0] = 0;
      return platform::S_OK;
    }
    // pick % 12 selects one entry, so the first three zeros give status 0 for a quarter of the
    // picks.
    static constexpr std::int32_t kStatuses[] = {0,    0,    0,    1398, 1305, 1397,
                                                 1607, 1001, 1299, -5,   1623, 12};
    const std::uint8_t pick = in_.Byte();
    // Fails at the transport level and writes no outputs.
    if (pick == 0xFF) return platform::HR_RPC_SERVER_UNAVAILABLE;
    *status = kStatuses[pick % std::size(kStatuses)];
    *value = static_cast<std::int32_t>(in_.Word());
    // Writes at most 255 bytes, never more than the buffer holds, and fewer if the input runs
    // short.
    const std::size_t written =
        in_.Take(buffer.data(), std::min<std::size_t>(in_.Byte(), buffer.size()));
    // The terminating zero is optional and only written when there is room after the bytes.
    if (written < buffer.size() && (in_.Byte() & 1)) buffer[written] = 0;
    // The named size is either the true count, any 32-bit word, or the buffer size plus up to 255.
    // The last two name more bytes than the buffer holds. Example: a 128-byte buffer and a byte of
    // 10 give 138.
    switch (in_.Byte() % 3) {
      case 0:
        *size = static_cast<std::uint32_t>(written);
        break;
      case 1:
        *size = in_.Word();
        break;
      default:
        *size = static_cast<std::uint32_t>(buffer.size()) + in_.Byte();
        break;
    }
    return platform::S_OK;
  }

  // Held by reference. In LLVMFuzzerTestOneInput the Input is declared before the host that keeps
  // this server, so it lives longer.
  Input& in_;
  int generation_;
  bool loggedOn_ = false;
};

// Hands out the same server object for every activation.
class FuzzHost final : public platform::IComponentHost {
 public:
  std::shared_ptr<platform::IZorLicenseServer> server;
  HRESULT Activate(const platform::ActivationRequest&,
                   std::shared_ptr<platform::IZorLicenseServer>* object) override {
    *object = server;
    return platform::S_OK;
  }
};

// Waits become no-ops, so retries do not slow a run down.
class NoPause final : public Sleeper {
 public:
  void SleepMs(std::uint32_t) override {}
};

// Indexed by generation 1 to 3; index 0 is never filled.
platform::MemoryRegistry* g_registry[4];
std::string g_directory;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// For each generation, this writes a type library descriptor file and builds a registry. The
// registry enables DCOM, registers the library version pointing at that file, and sets
// MaxWaitServerwhileBusy. Example: generation 2 gives the key TypeLib\<libid>\6.1\0\win32 with
// zor2.tlb as its default value.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // mkdtemp replaces the X's in templ itself, and g_directory takes the result.
  char templ[] = "/tmp/zor-answer-fuzz-XXXXXX";
  g_directory = ::mkdtemp(templ);
  const int versions[4][3] = {{0, 0, 0}, {5, 3, 32}, {6, 1, 32}, {7, 1, 64}};
  for (int generation = 1; generation <= 3; ++generation) {
    const int major = versions[generation][0], minor = versions[generation][1];
    const std::string file = g_directory + "/zor" + std::to_string(generation) + ".tlb";
    const std::string text = platform::TypeLibraryDescriptorText(
        {platform::kLibidZorLicenseServer, static_cast<std::uint16_t>(major),
         static_cast<std::uint16_t>(minor)});
    FILE* f = std::fopen(file.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    auto* registry = new platform::MemoryRegistry();
    registry->Load(platform::Hive::LocalMachine,
                   "Windows Registry Editor Version 5.00\n\n[Software\\Microsoft\\Ole]\n"
                   "\"EnableDCOM\"=\"Y\"\n");
    registry->Load(platform::Hive::ClassesRoot,
                   "Windows Registry Editor Version 5.00\n\n[TypeLib\\" +
                       platform::kLibidZorLicenseServer.ToString() + "\\" + std::to_string(major) +
                       "." + std::to_string(minor) + "\\0\\win" +
                       std::to_string(versions[generation][2]) + "]\n@=\"" + file + "\"\n");
    registry->Load(platform::Hive::CurrentUser,
                   "Windows Registry Editor Version 5.00\n\n[Software\\TALVO\\LQAV\\Installation]\n"
                   "\"MaxWaitServerwhileBusy\"=dword:00000003\n");
    g_registry[generation] = registry;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // The first byte picks the generation. Every later byte feeds the server's answers in the order
  // the proxy asks.
  const int generation = 1 + input.Byte() % 3;
  platform::SetSystemRegistry(g_registry[generation]);
  auto host = std::make_shared<FuzzHost>();
  host->server = std::make_shared<FuzzServer>(input, generation);
  // Makes the server reachable under the host name that Connect uses below.
  platform::ScopedInProcessHost scoped(u"fuzz-host", host);

  NoPause noPause;
  platform::SilentUserInteraction nobody;
  CMonitorRdsServer proxy;
  proxy.SetSleeper(&noPause);
  proxy.SetUserInteraction(&nobody);
  proxy.SetSilent(true);
  const String file = FromUtf8(g_directory + "/SRV-fuzz-host.QRV");
  // The questions are asked only after a successful connection, but CloseConnection runs either
  // way.
  if (proxy.Connect(file, u"fuzz-host", u"app", u"1.0.0", String()) == 0) {
    String text;
    std::int32_t value = 0;
    std::string_view bytes;
    proxy.QueryNumber(1700, &value);
    proxy.QueryText(1403, text);
    proxy.QueryText(1500, text, 128, 2);
    proxy.QueryBytes(1605, 256, bytes, &value, 1);
    // An answer whose named size exceeds the buffer must still not be handed out longer than the
    // buffer.
    Check(bytes.size() <= proxy.BufferCapacity());
    CHexString list(4);
    proxy.QueryList(1150, list, 32);
    Check(list.Text().size() <= proxy.BufferCapacity());
    DateTimeValue date;
    proxy.QueryDate(1165, date);
    proxy.QueryStartTime(date);
    proxy.QueryVersionText(text);
    proxy.SendBytes(1701, "20240101", &value);
    CHexString pairs(4), items(4), packets(4);
    proxy.QueryItemList(1011, pairs);
    proxy.QueryUserLicenses(1159, 3, items, &value);
    proxy.QueryPacketList(packets);
    // Whatever the server sent, the packet list has at least two entries and ends with 0.
    Check(packets.Count() >= 2 && packets.Get(packets.Count() - 1) == 0);
    proxy.QueryItemCounter(1041, 1, 0, &value);
    proxy.RefreshFailover();
    proxy.ReleaseUser(2);
  }
  proxy.CloseConnection();
  // The registry is cleared, so nothing keeps using the pointer set for this run.
  platform::SetSystemRegistry(nullptr);
  return 0;
}
