// The simulated ZOR server: answers log-on, log-off, the version question and every operation
// the monitor sends, from a scenario, for each of the three interface generations it offers.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StatusCodes.h"
#include "platform/ComponentRuntime.h"
#include "tools/simulator/SimReportLog.h"
#include "tools/simulator/SimScenario.h"

namespace zor::tools {

// Status codes of the simulator's own answers that the monitor gives no meaning of its own (the
// server's choice); the answers it reacts to are in foundation/StatusCodes.h.
inline constexpr std::int32_t kSimUnknownOperation = 1001;
inline constexpr std::int32_t kSimBadRequest = 1002;
inline constexpr std::int32_t kSimNoSuchConnection = 1005;
inline constexpr std::int32_t kSimNoSuchPacket = 1006;
// Roles answered in the value of operation 3016.
inline constexpr std::int32_t kSimRolePrimary = 100;
inline constexpr std::int32_t kSimRoleStandby = 201;

// The password hash of the removal log-in: a 32-bit value over the password's 8-bit form.
std::uint32_t SimPasswordHash(std::string_view password);

class CSimServer {
 public:
  using Clock = std::function<std::int64_t()>;  // UTC seconds
  using Reachable = std::function<bool(const std::string& address)>;

  // `log`: where the questions are written, one line each (nullptr: nowhere); `clock`: "now".
  CSimServer(SimScenario scenario, std::string reportFolder, std::FILE* log, Clock clock);
  ~CSimServer();
  CSimServer(const CSimServer&) = delete;
  CSimServer& operator=(const CSimServer&) = delete;

  // Counts the scenario's licences and writes the day files of its events. False with a reason.
  bool Start(std::string* error);

  // The activation service for this server (the generations and the identity of the scenario).
  std::shared_ptr<platform::IComponentHost> Host();

  // Answers the next `count` calls with the busy code.
  void AddBusyCalls(int count);
  // "auto", "yes" or "no": whether a standby is the active server.
  void SetStandbyActive(const std::string& mode);
  // How a standby finds out whether its primary runs (a TCP connection by default).
  void SetReachable(Reachable reachable);

  // The interface methods, for one generation.
  platform::HRESULT LogOn(int generation, std::uint32_t clientKind, std::string_view identity,
                          std::string_view user, std::string_view domain,
                          std::string_view application, std::string_view version,
                          std::uint32_t* session, std::int32_t* status);
  platform::HRESULT LogOff(std::uint32_t session, std::int32_t* status);
  // `size` is nullptr for generation 1, whose buffer has no size.
  platform::HRESULT Call(int generation, std::uint32_t session, std::int32_t operation,
                         std::int32_t parameter1, std::int32_t parameter2, std::int32_t* value,
                         std::span<std::uint8_t> buffer, std::uint32_t* size, std::int32_t* status);
  platform::HRESULT GetVersion(std::uint32_t* version, std::int32_t* status);
  // Many answers to the report stream's line question in one call, each as Call gives it;
  // E_NOTIMPL once batches are turned off.
  platform::HRESULT ReadReportLines(int generation, std::uint32_t session, std::int32_t operation,
                                    std::int32_t stream, std::uint32_t size, std::uint32_t maxLines,
                                    platform::ReportLineBatch* lines, std::int32_t* status);
  // Whether the report stream is offered in batches too (the default).
  void SetReportBatches(bool on);

  // For tests: the connection ids the server holds, clients and monitors.
  std::vector<std::int32_t> ConnectionIds(bool monitors) const;
  const std::string& ReportFolder() const { return log_.Folder(); }

 private:
  struct Answer;
  struct Stream {
    explicit Stream(CSimReportRange range) : lines(std::move(range)) {}
    CSimReportRange lines;
  };

  std::int32_t Dispatch(int generation, std::uint32_t session, std::int32_t operation,
                        std::int32_t parameter1, std::int32_t parameter2, std::int32_t* value,
                        std::span<const std::uint8_t> input, Answer* answer);
  // ReadReportLines without a call per line, where each call would only hand out the stream's
  // next line: no question log, no busy or slow answers pending, a server that answers. False,
  // and nothing read, where a call per line is needed.
  bool ReadStreamLinesAtOnce(int generation, std::int32_t operation, std::int32_t stream,
                             std::uint32_t size, std::uint32_t maxLines,
                             platform::ReportLineBatch& lines);
  bool IsActive();
  bool WideAccepted() const;
  SimConnection* FindConnection(std::int32_t id);
  SimItem* FindItem(std::uint16_t packet, std::uint16_t number, bool system);
  SimLogLine MakeLine(const SimEvent& event);
  void Record(const SimEvent& event);
  std::string UserRecord(const SimConnection& c, std::uint32_t mask, bool wide) const;
  std::int32_t Release(std::uint32_t session, std::int32_t id);
  void Log(const std::string& line);

  mutable std::mutex mutex_;
  SimScenario s_;
  CSimReportLog log_;
  std::FILE* logFile_;
  Clock clock_;
  Reachable reachable_;
  std::int32_t nextConnection_ = 1000;
  std::int32_t nextEvent_ = 1;
  std::int32_t nextStream_ = 1;
  std::int64_t lastChange_ = 0;
  std::map<std::int32_t, Stream> streams_;
  bool wasActive_ = false;
  std::int64_t activeCheckedAt_ = -1;
  bool activeCache_ = false;
  std::atomic<bool> reportBatches_{true};
};

}  // namespace zor::tools
