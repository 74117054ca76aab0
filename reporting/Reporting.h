// The report engine's driver for a connected server: the events come from the server's report
// stream (or from the day logs), the present state and the server facts from the server's
// answers, names from the installation's name table and messages from the language module.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"
#include "reporting/ReportProgress.h"
#include "reporting/ReportingBase.h"
#include "server/MessageIds.h"
#include "server/MonitorRdsServer.h"
#include "serverdata/NameSource.h"
#include "serverdata/PacketData.h"

namespace zor {

class CReporting : public CReportingBase {
 public:
  // Log kinds that operation 1608 answers.
  static constexpr std::int32_t kPrimaryLogKind = 91;
  static constexpr std::int32_t kStandbyLogKind = 95;
  // The file that keeps the failures of a run that shows nothing.
  static constexpr char16_t kFailureFileName[] = u"Reporting.err";

  // server: the connection; nullptr leaves the collecting operations with 12. names and module
  // may be nullptr (numbers for names, empty texts). All must outlive the driver.
  CReporting(CMonitorRdsServer* server, const NameSource* names,
             const platform::ResourceModule* module);
  ~CReporting() override;

  // The server's packets, needed for the present state; kept by reference.
  void SetPacketList(const std::vector<CPacketData>* packets) { packetList_ = packets; }
  // Where messages are shown; nullptr for the process's current user interaction.
  void SetUserInteraction(platform::UserInteraction* interaction) { interaction_ = interaction; }
  // A run that shows nothing: every message but "written" goes to the failure file beside the
  // report instead of to the user. The engine is to be left not silent for this, so that every
  // message still reaches the driver.
  void SetRecordFailures(bool on) { recordFailures_ = on; }
  // Told of the run's stages and records; it may stop the run. Kept by reference; nullptr for none.
  void SetProgress(ReportProgress* progress) { progress_ = progress; }
  // The observer stopped the run.
  bool Cancelled() const { return cancelled_; }

  // Ids of every message the engine gave in this run, shown or recorded, in order.
  const std::vector<std::int32_t>& MessageIds() const { return messageIds_; }
  bool Produced(std::int32_t id) const;
  // The log source of the last stream: 1 primary, 2 standby; 0 before.
  std::int32_t StreamLogSource() const { return streamLogSource_; }

  // Reads the server's report stream for the range (UTC) and hands every record to `sink`
  // instead of keeping events, for readers that analyse the log in one pass. The status of the
  // stream: 0 when it was read to its end.
  using RecordSink = std::function<void(const CReportRecord& record, std::int32_t logSource)>;
  std::int32_t StreamRecords(const DateTimeValue& from, const DateTimeValue& to,
                             const RecordSink& sink);

  // Appends a line for the message to the failure file of `directory` (the current directory
  // when empty, or when that folder does not exist or takes no file), in the encoding the file
  // already has; a new file is UTF-16LE. A failure file that is a link is replaced, not written
  // through. False when no file can be opened or written; the entry is lost then.
  static bool AppendFailure(const String& directory, const String& caption, const String& text,
                            const DateTimeValue& nowUtc);

 protected:
  std::int32_t CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                            bool fromFiles) override;
  std::int32_t CollectAllPackets() override;
  std::int32_t CollectCurrentUsers() override;
  std::int32_t FetchServerInfo() override;
  void ReportMessage(std::int32_t messageId, std::int32_t code, const String& text1,
                     const String& text2) override;
  String SystemName(std::int32_t number) override;
  String ModuleName(std::int32_t number) override;
  String NoEndDateText() override;
  String LocalTimeText() override;
  String StatusText(std::int32_t code) override;
  // The connection was given up during the run.
  bool RunAbandoned() const override;

 private:
  // The packets of the list (all, or the one numbered) with their items, appended to target;
  // the last one made, or nullptr. status: the first failure.
  const CReportPacket* FetchPackets(std::vector<CReportPacket>& target, std::uint16_t number,
                                    bool all, std::int32_t& status);
  std::int32_t ReadStream(const DateTimeValue& from, const DateTimeValue& to);
  // Operation 1608: the log the server keeps, as the log source 1 (primary) or 2 (standby). 12
  // for a kind that is neither; source stays 0 on every failure.
  std::int32_t QueryLogSource(std::int32_t& source);
  // Tells the observer; false once it stopped the run.
  bool Going(ReportStage stage, std::size_t records = 0);

  CMonitorRdsServer* server_;
  const NameSource* names_;
  const platform::ResourceModule* module_;
  const std::vector<CPacketData>* packetList_ = nullptr;
  platform::UserInteraction* interaction_ = nullptr;
  bool recordFailures_ = false;
  ReportProgress* progress_ = nullptr;
  bool cancelled_ = false;
  std::size_t streamRecords_ = 0;
  std::vector<std::int32_t> messageIds_;
  std::int32_t streamLogSource_ = 0;
  const RecordSink* sink_ = nullptr;  // set while StreamRecords reads
};

}  // namespace zor
