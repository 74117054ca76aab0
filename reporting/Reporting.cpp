/*
 * Gathers a report's data from the server and from day logs: the log stream's records for a date
 * range, the packets with their item counts, the users holding licenses now, and the server's
 * serial numbers, end date and version. The collecting methods first ask Going, which remembers a
 * stop from the observer so that later stages give kStatusGivenUp as well. The connection's abort
 * state is checked between answers and becomes the status. Most methods keep the first failure,
 * and bad_alloc is turned into kStatusOutOfMemory. Messages are shown, or appended to a failure
 * file when recordFailures_ is set.
 */
#include "reporting/Reporting.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "foundation/BaseLineFile.h"
#include "foundation/FileName.h"
#include "foundation/Format.h"
#include "foundation/HexString.h"
#include "reporting/FailureRecord.h"
#include "reporting/LogDateTime.h"
#include "reporting/ReportDateFormat.h"
#include "reporting/StreamRunSize.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "serverdata/LogActions.h"
#include "serverdata/ReportRecord.h"
#include "serverdata/ZorListIntepreter.h"
#include "serverdata/ZorUserData.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace zor {
namespace {

constexpr std::int32_t kNoDongleText = 1006;

constexpr std::uint32_t kStreamAnswerSize = 2048;
// Lines asked for in one call where the server offers the stream in batches.
constexpr std::uint32_t kStreamBatchLines = 16384;
constexpr std::uint32_t kItemListAnswerSize = 1024;
constexpr std::uint32_t kUserAnswerSize = 512;
// Ids first offered room for; the proxy fetches a longer list again.
constexpr std::uint32_t kIdEntries = 128;

// The text of an answer: up to its NUL or the end of the bytes.
std::string_view AnswerText(std::string_view bytes) {
  // strnlen stops at the first NUL in the bytes, so an answer without a NUL gives the whole view
  // and a leading NUL gives an empty one.
  return bytes.substr(0, ::strnlen(bytes.data(), bytes.size()));
}

CSMReport ItemOf(const LicenseListItem& record) {
  CSMReport item;
  item.number = record.itemId;
  item.issued = record.value01;
  item.borrowIssued = record.value04;
  item.inUse = record.value02;
  item.borrowed = record.value08;
  item.value5 = 0;
  // Items from the packet list get 1 in changing, while the zero-count item that HeldItem makes
  // for a number the packet lacks gets -1.
  item.changing = 1;
  return item;
}

// The packet's item of that number, or the number with zero counts when the packet has none.
CSMReport HeldItem(const std::vector<CSMReport>& items, std::int32_t number) {
  // A linear search in which the first item with that number wins.
  for (const CSMReport& item : items) {
    if (item.number == number) return item;
  }
  CSMReport none;
  none.number = number;
  none.value5 = 0;
  none.changing = -1;
  return none;
}

}  // namespace

CReporting::CReporting(CMonitorRdsServer* server, const NameSource* names,
                       const platform::ResourceModule* module)
    : server_(server), names_(names), module_(module) {}

CReporting::~CReporting() = default;

bool CReporting::Going(ReportStage stage, std::size_t records) {
  // Once a run is cancelled, the observer is not asked again and every later call answers false.
  if (!cancelled_ && progress_ != nullptr && !progress_->Continue(stage, records)) {
    cancelled_ = true;
  }
  return !cancelled_;
}

bool CReporting::Produced(std::int32_t id) const {
  // A linear search through every id that ReportMessage has appended to messageIds_.
  return std::find(messageIds_.begin(), messageIds_.end(), id) != messageIds_.end();
}

// ---------------------------------------------------------------------------------------------
// Events

std::int32_t CReporting::CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                                      bool fromFiles) {
  ClearEvents();
  // Passes streamRecords_, the count so far, so the observer sees the running total.
  if (!Going(fromFiles ? ReportStage::kLogFiles : ReportStage::kServerLog, streamRecords_)) {
    return kStatusGivenUp;
  }
  if (fromFiles) return ReadLogRange(from, to);
  if (server_ == nullptr) return kStatusOutOfMemory;
  return ReadStream(from, to);
}

std::int32_t CReporting::StreamRecords(const DateTimeValue& from, const DateTimeValue& to,
                                       const RecordSink& sink) {
  if (server_ == nullptr) return kStatusOutOfMemory;
  // sink_ is set only for this call. While it is set, ReadStream hands each parsed record to the
  // sink instead of adding an event, and no record is passed over.
  sink_ = &sink;
  const std::int32_t status = ReadStream(from, to);
  sink_ = nullptr;
  return status;
}

std::int32_t CReporting::QueryLogSource(std::int32_t& source) {
  source = 0;
  std::int32_t kind = 0;
  // Query 1608 answers a log kind, which maps to log source 1 or 2 as in CReportUser::logSource.
  // Any other kind returns kStatusOutOfMemory and leaves source at 0.
  std::int32_t status = server_->QueryNumber(1608, &kind);
  if (status == 0) status = server_->AbortState();
  if (status != 0) return status;
  if (kind == kPrimaryLogKind) {
    source = 1;
  } else if (kind == kStandbyLogKind) {
    source = 2;
  } else {
    return kStatusOutOfMemory;
  }
  return 0;
}

std::int32_t CReporting::ReadStream(const DateTimeValue& from, const DateTimeValue& to) {
  // A connection given up answers every question empty with 0; its abort state is the status.
  if (server_->AbortState() != 0) return server_->AbortState();
  std::int32_t status = QueryLogSource(streamLogSource_);
  if (status != 0) return status;
  // The role is set from the source before any record is parsed.
  SetServerRole(static_cast<std::uint16_t>(streamLogSource_));

  const std::string range =
      ToEightBit(Format(u"%s-%s", FormatLogDateTime(from, u' '), FormatLogDateTime(to, u' ')));
  // The range goes with its terminating NUL, and its length in the first parameter.
  const std::string_view rangeBytes(range.c_str(), range.size() + 1);
  std::int32_t stream = 0;
  // Opens the stream. Its handle comes back in stream and goes with every later 1702 read and with
  // the closing 1703.
  std::int32_t opened =
      server_->SendBytes(1701, rangeBytes, &stream, static_cast<std::int32_t>(rangeBytes.size()));
  if (opened == 0) opened = server_->AbortState();
  // hexLines selects the two-step parse: each line's head first, and its rest only when a sink
  // takes the record or the record is kept.
  const bool hexLines = server_->WideTexts() && HasWideVariant(1702);

  status = opened;
  if (opened == 0) {
    CReportRecord record;
    std::string_view rest;
    // A line as the server answered it: false at the end of the stream, or when the user stopped
    // the run.
    bool givenUp = false;
    auto take = [&](std::string_view bytes) {
      const std::string_view text = AnswerText(bytes);
      // An empty answer marks the end of the stream.
      if (text.empty()) return false;
      if (!hexLines) {
        // A line that fails to parse is skipped but still counted below.
        if (record.ParseLine(FromEightBit(text), 15)) {
          if (sink_ != nullptr) {
            (*sink_)(record, streamLogSource_);
          } else {
            AddRecord(record, streamLogSource_);
          }
        }
      } else if (record.ParseAnsiLineHead(text, rest)) {
        // Most lines of a filtered report are passed over on their leading fields.
        if (sink_ != nullptr) {
          record.ParseAnsiLineRest(rest);
          (*sink_)(record, streamLogSource_);
        } else if (!PassRecordOver(record)) {
          record.ParseAnsiLineRest(rest);
          AddRecord(record, streamLogSource_);
        }
      }
      // Every nonempty line counts, whether it was parsed, skipped or passed over, and the
      // observer is asked after each one.
      if (!Going(ReportStage::kServerLog, ++streamRecords_)) {
        givenUp = true;
        return false;
      }
      return true;
    };
    // Many lines per call while the server offers that; one line per call for a line too large
    // for a run's room, and for the rest of the stream once runs fail.
    bool ended = false;
    bool runs = true;
    platform::ReportLineBatch batch;
    // Answered tells runSize each call's duration and line count, and Lines gives the count to ask
    // for next.
    StreamRunSize runSize(kStreamBatchLines, progress_ != nullptr);
    while (!ended) {
      if (runs) {
        const auto asked = std::chrono::steady_clock::now();
        // runs becomes false on a failed call and never turns true again, so every later line is
        // read one per call.
        runs = server_->ReadReportLines(1702, kStreamAnswerSize, stream, runSize.Lines(), batch);
        runSize.Answered(std::chrono::steady_clock::now() - asked, batch.size());
        // The lines that came before a failure count as well.
        for (std::size_t i = 0; i < batch.size() && !ended; ++i) {
          if (!take(batch[i])) ended = true;
        }
        // A successful call with no lines means the next line does not fit a run's room.
        // QueryBytes below reads that one line, and batching resumes on the next pass.
        const bool tooLarge = runs && batch.empty();
        batch.clear();
        // After a failed run this continue returns to the top with runs false, so each later pass
        // goes straight to the single-line read.
        if (!tooLarge) continue;
      }
      std::string_view bytes;
      std::int32_t value = stream;
      status = server_->QueryBytes(1702, kStreamAnswerSize, bytes, &value, stream);
      if (status == 0) status = server_->AbortState();
      // A failed read or the end of the stream leaves the loop, and status stays 0 at a normal
      // end.
      if (status != 0 || !take(bytes)) break;
    }
    // A stop by the user overrides the status of the reads.
    if (givenUp) status = kStatusGivenUp;
  }
  // The stream is ended also after a failure, unless the connection is gone; its own answer does
  // not count.
  if (server_->AbortState() == 0) {
    std::int32_t value = stream;
    server_->QueryNumber(1703, &value, stream);
  }
  return status;
}

// ---------------------------------------------------------------------------------------------
// Present state

const CReportPacket* CReporting::FetchPackets(std::vector<CReportPacket>& target,
                                              std::uint16_t number, bool all,
                                              std::int32_t& status) {
  // status keeps the first failure, and the loop goes on after a failed query, so the other
  // packets are still read.
  status = 0;
  const CReportPacket* last = nullptr;
  if (packetList_ == nullptr || server_ == nullptr) return nullptr;
  for (const CPacketData& data : *packetList_) {
    if (server_->AbortState() != 0) {
      if (status == 0) status = server_->AbortState();
      break;
    }
    // Stopping is heard between the server's answers.
    if (!Going(ReportStage::kPresentState)) {
      if (status == 0) status = kStatusGivenUp;
      break;
    }
    // With all false, only the packet with that number is fetched, and the loop stops after it.
    if (!all && data.packetId != number) continue;
    std::string_view bytes;
    std::int32_t value = 0;
    const std::int32_t result =
        server_->QueryBytes(1605, kItemListAnswerSize, bytes, &value, data.packetId,
                            static_cast<std::int32_t>(CZorListIntepreter::kCounterFields));
    if (result != 0 && status == 0) status = result;
    CReportPacket packet;
    packet.number = data.packetId;
    packet.pool = data.isPool;
    packet.name = data.name;
    const CZorListIntepreter reader(AnswerText(bytes), CZorListIntepreter::kCounterFields);
    LicenseListItem record;
    // Each item goes to systems or modules by its isSystem flag, and GetItem returns false past
    // the last one.
    for (std::uint32_t i = 0; reader.GetItem(i, record); ++i) {
      (record.isSystem ? packet.systems : packet.modules).push_back(ItemOf(record));
    }
    // A packet without items is not kept, so with all false the result can be null even when the
    // packet exists.
    if (!packet.systems.empty() || !packet.modules.empty()) {
      target.push_back(std::move(packet));
      // This points into target and stays valid only until target grows again.
      last = &target.back();
    }
    if (!all) break;
  }
  return last;
}

std::int32_t CReporting::CollectAllPackets() {
  ClearPackets();
  if (!Going(ReportStage::kPresentState)) return kStatusGivenUp;
  if (server_ == nullptr || packetList_ == nullptr) return kStatusOutOfMemory;
  // The packets' rows name the server they come from by the kind of log it keeps; a server that
  // does not tell leaves the role unknown, which is no failure of the packets.
  std::int32_t source = 0;
  // A failed role query is ignored here, and its status is not returned.
  if (server_->AbortState() == 0 && QueryLogSource(source) == 0) {
    SetServerRole(static_cast<std::uint16_t>(source));
  }
  try {
    std::vector<CReportPacket> packets;
    std::int32_t status = 0;
    // Every fetch finishes before any packet is appended.
    FetchPackets(packets, 0, true, status);
    for (CReportPacket& packet : packets) AppendPacket(std::move(packet));
    return status;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

std::int32_t CReporting::CollectCurrentUsers() {
  // With no server or packet list there is nothing to ask, so the result is 0 and no users are
  // collected.
  if (server_ == nullptr || packetList_ == nullptr) return 0;
  if (!Going(ReportStage::kPresentState)) return kStatusGivenUp;
  std::int32_t first = 0;
  // keep records only the first nonzero status, so later failures do not hide it.
  auto keep = [&first](std::int32_t status) {
    if (first == 0 && status != 0) first = status;
  };
  try {
    CHexString ids(8);
    keep(server_->QueryList(1150, ids, kIdEntries));
    // The same wide-text check as for the stream, here for query 1171.
    const bool hexText = server_->WideTexts() && HasWideVariant(1171);
    // Packets fetched only to resolve the users' items; freed when done.
    std::vector<CReportPacket> known;
    for (std::uint32_t i = 0; i < ids.Count(); ++i) {
      if (!Going(ReportStage::kPresentState)) {
        keep(kStatusGivenUp);
        break;
      }
      if (server_->AbortState() != 0) {
        keep(server_->AbortState());
        break;
      }
      const auto id = static_cast<std::int32_t>(ids.Get(i));
      std::string_view bytes;
      std::int32_t value = 0;
      const std::int32_t read =
          server_->QueryBytes(1171, kUserAnswerSize, bytes, &value, id,
                              static_cast<std::int32_t>(CZorUserDataIntepreter::kReportFields));
      keep(read);
      if (read != 0) continue;  // a user that cannot be read is left out
      _zoruserdata data;
      CZorUserDataIntepreter(AnswerText(bytes), CZorUserDataIntepreter::kReportFields, hexText)
          .Parse(data, false);

      CHexString systems(4);
      CHexString modules(4);
      std::int32_t packetNumber = 0;
      // Query 1159 gives the systems held and the user's packet number, and the modules are asked
      // for only when it succeeded.
      const std::int32_t held = server_->QueryUserLicenses(1159, id, systems, &packetNumber);
      keep(held);
      if (held == 0) {
        std::int32_t ignored = 0;
        keep(server_->QueryUserLicenses(1160, id, modules, &ignored));
      }

      const auto number = static_cast<std::uint16_t>(packetNumber);
      const CReportPacket* packet = nullptr;
      // Packets fetched earlier in this call are reused, because known only grows. A packet
      // without items is never kept, so it is fetched again for each user who holds it.
      for (const CReportPacket& p : known) {
        if (p.number == number) packet = &p;
      }
      if (packet == nullptr) {
        std::int32_t status = 0;
        packet = FetchPackets(known, number, false, status);
        keep(status);
      }

      CReportUser user;
      user.userId = id;
      user.computer = data.computer;
      user.hostId = data.hostIdText;
      user.user = data.user;
      user.domain = data.domain;
      user.timestamp = data.loginTime;
      // A valid borrowedUntil marks the user as borrowing; otherwise the action is kActionIn.
      user.action = data.borrowedUntil.IsValid() ? kActionBorrow : kActionIn;
      // kNone gives a user without a fetched packet empty lists to search, so every number held
      // becomes a zero-count item.
      static const std::vector<CSMReport> kNone;
      if (packet != nullptr) {
        user.pool = packet->pool;
        user.bundle = packet->name;
      } else if (packetList_ != nullptr) {
        // A packet without items still names the user's bundle.
        for (const CPacketData& p : *packetList_) {
          // When several entries share the number, the last one wins.
          if (p.packetId == number) {
            user.pool = p.isPool;
            user.bundle = p.name;
          }
        }
      }
      const std::vector<CSMReport>& systemItems = packet ? packet->systems : kNone;
      const std::vector<CSMReport>& moduleItems = packet ? packet->modules : kNone;
      for (std::uint32_t s = 0; s < systems.Count(); ++s) {
        // Each number held becomes the packet's item with its counts, or a zero-count item with
        // changing -1.
        user.systems.push_back(HeldItem(systemItems, static_cast<std::int32_t>(systems.Get(s))));
      }
      for (std::uint32_t m = 0; m < modules.Count(); ++m) {
        user.modules.push_back(HeldItem(moduleItems, static_cast<std::int32_t>(modules.Get(m))));
      }
      // A user who holds nothing is left out of the events.
      if (!user.systems.empty() || !user.modules.empty()) AppendEvent(std::move(user));
    }
  } catch (const std::bad_alloc&) {
    keep(kStatusOutOfMemory);
  }
  return first;
}

std::int32_t CReporting::FetchServerInfo() {
  if (server_ == nullptr) return 0;
  if (!Going(ReportStage::kServerFacts)) return kStatusGivenUp;
  try {
    ReportServerFacts& facts = ServerFactsToFill();
    // The answers to 1403 and 1408 are not checked, and an empty dongle serial is replaced by a
    // resource text.
    server_->QueryText(1403, facts.licenseSerialNumber, 64);
    server_->QueryText(1408, facts.dongleSerialNumber, 64);
    if (facts.dongleSerialNumber.empty()) {
      facts.dongleSerialNumber = platform::LoadText(module_, kNoDongleText);
    }
    const std::int32_t status = server_->QueryStartTime(facts.licenseEndDate);
    // fetched is set only when the end date was read and the connection is still live; the version
    // is asked for either way.
    if (status == 0 && server_->AbortState() == 0) facts.fetched = true;
    server_->QueryVersionText(facts.version);
    // Returns the start-time query's status if it failed, otherwise the abort state; the version
    // query's result is not part of it.
    return status != 0 ? status : server_->AbortState();
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

// ---------------------------------------------------------------------------------------------
// Texts and messages

void CReporting::ReportMessage(std::int32_t messageId, std::int32_t code, const String& text1,
                               const String& text2) {
  try {
    // The id is recorded first, so Produced answers true for it even when the message is lost
    // afterwards.
    messageIds_.push_back(messageId);
    CMonitorLicenseMessage message(module_);
    message.SetUserInteraction(interaction_);
    // Without recordFailures_, the message is shown to the user, with the error code when that
    // code is nonzero.
    if (!recordFailures_) {
      if (code != 0) {
        message.ShowMessageWithError(messageId, code, kReportCaption, OwnerWindow(), text1, text2);
      } else {
        message.ShowMessage(messageId, kReportCaption, OwnerWindow(), text1, text2);
      }
      return;
    }
    if (messageId == kMsgReportWritten) return;  // an outcome, not a failure
    // Built from the two texts and, when nonzero, the code; the file entry takes the message's
    // title and text.
    message.Build(messageId, kReportCaption, {text1, text2, std::nullopt, std::nullopt},
                  code != 0 ? std::optional<std::int32_t>(code) : std::nullopt);
    AppendFailure(OutputFile().GetDirectory(), message.Title(), message.Text(),
                  SystemClock().NowUtc());
  } catch (const std::bad_alloc&) {
    // Without memory the message is lost; the run's outcome still shows in its result.
  }
}

bool CReporting::AppendFailure(const String& directory, const String& caption, const String& text,
                               const DateTimeValue& nowUtc) {
  try {
    CBaseLineFile file;
    // When no failure file can be opened, the result is false and nothing is written.
    if (!OpenFailureRecord(directory, kFailureFileName, file)) return false;
    const bool written =
        file.WriteLine(Format(u"\r\n%s - %s: %s", DefaultDateText(nowUtc), caption, text));
    file.Close();
    return written;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

String CReporting::SystemName(std::int32_t number) {
  return SystemDisplayName(names_, number);
}

String CReporting::ModuleName(std::int32_t number) {
  return ModuleDisplayName(names_, number);
}

String CReporting::NoEndDateText() {
  return platform::LoadText(module_, kNoEndDateText);
}

String CReporting::LocalTimeText() {
  return platform::LoadText(module_, kLocalTimeText);
}

String CReporting::StatusText(std::int32_t code) {
  return ::zor::StatusText(code);
}

bool CReporting::RunAbandoned() const {
  // A run counts as abandoned on a stop by the user or on any nonzero abort state of the
  // connection.
  return cancelled_ || (server_ != nullptr && server_->AbortState() != 0);
}

}  // namespace zor
