// A driver of the report engine for tests: log folders as given, a scripted server stream,
// present users and packets, server facts and names set in advance, messages recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "reporting/LogDateTime.h"
#include "reporting/ReportingBase.h"
#include "support/TempDir.h"

namespace zor::test {

struct RecordedMessage {
  std::int32_t id;
  std::int32_t code;
  String text1;
  String text2;
  bool operator==(const RecordedMessage&) const = default;
};

class FakeReporting : public CReportingBase {
 public:
  using CReportingBase::AppendEvent;
  using CReportingBase::SetSortByOrigin;

  // What the server's report stream holds (UTF-16 lines), with its log source and status.
  std::vector<String> streamLines;
  std::int32_t streamSource = 1;
  std::int32_t streamStatus = 0;
  // Present state.
  std::vector<CReportUser> presentUsers;
  std::vector<CReportPacket> presentPackets;
  std::int32_t presentStatus = 0;
  ReportServerFacts facts;
  std::int32_t factsStatus = 0;
  std::uint16_t role = 0;

  // What the engine asked for.
  std::vector<std::pair<DateTimeValue, DateTimeValue>> usageCalls;
  std::vector<RecordedMessage> messages;
  int collectAllPacketsCalls = 0;
  int collectCurrentUsersCalls = 0;
  int fetchServerInfoCalls = 0;

  std::int32_t CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                            bool fromFiles) override {
    usageCalls.emplace_back(from, to);
    ClearEvents();
    if (fromFiles) return ReadLogRange(from, to);
    CReportRecord record;
    for (const String& line : streamLines) {
      if (!record.ParseLine(line)) continue;
      // The server answers with the records of the range it was asked for.
      if (!record.timestamp.IsValid() || DifferenceInSeconds(record.timestamp, from) < 0 ||
          DifferenceInSeconds(to, record.timestamp) < 0) {
        continue;
      }
      AddRecord(record, streamSource);
    }
    return streamStatus;
  }
  std::int32_t CollectAllPackets() override {
    ++collectAllPacketsCalls;
    ClearPackets();
    SetServerRole(role);
    for (const CReportPacket& packet : presentPackets) AppendPacket(CReportPacket(packet));
    return presentStatus;
  }
  std::int32_t CollectCurrentUsers() override {
    ++collectCurrentUsersCalls;
    for (const CReportUser& user : presentUsers) AppendEvent(CReportUser(user));
    return presentStatus;
  }
  std::int32_t FetchServerInfo() override {
    ++fetchServerInfoCalls;
    ServerFactsToFill() = facts;
    return factsStatus;
  }
  void ReportMessage(std::int32_t id, std::int32_t code, const String& text1,
                     const String& text2) override {
    messages.push_back({id, code, text1, text2});
  }
  String SystemName(std::int32_t number) override {
    return u"Sys" + FromUtf8(std::to_string(number));
  }
  String ModuleName(std::int32_t number) override {
    return u"Mod" + FromUtf8(std::to_string(number));
  }
  String NoEndDateText() override { return u"unlimited"; }
  String LocalTimeText() override { return u"local time"; }
  String StatusText(std::int32_t code) override {
    if (code == 1203) return u"[QAV12.03]: Borrow refused.";
    return CReportingBase::StatusText(code);
  }

  std::vector<std::int32_t> MessageIds() const {
    std::vector<std::int32_t> ids;
    for (const auto& m : messages) ids.push_back(m.id);
    return ids;
  }
};

// A clock that stands still.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::int64_t seconds) : seconds_(seconds) {}
  std::int64_t NowUnixSeconds() const override { return seconds_; }

 private:
  std::int64_t seconds_;
};

// A report log line from its fields, joined by TABs.
inline String LogLine(const std::vector<String>& fields) {
  String line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += u'\t';
    line += fields[i];
  }
  return line;
}

// The usual line of a license event.
struct LogEvent {
  int id = 1;
  String date = u"05.03.2024";
  String time = u"08:07:09";
  String user = u"user1";
  String domain;
  String computer = u"pc1";
  int userId = 7;
  String hostId = u"HOST";
  int action = 10;
  String status = u"0";
  String pool = u"0";
  String bundle;
  String systems = u"12/10/4/0/0/-1/-1";
  String modules;
  String dateGroup;

  String Line() const {
    auto num = [](int n) { return FromUtf8(std::to_string(n)); };
    return LogLine({u"#" + num(id), date, time, user, domain, computer, num(userId), hostId,
                    num(action), status, pool, bundle, systems, modules, dateGroup});
  }
};

// A log file as the server writes it: UTF-16LE behind the byte-order mark, CR LF line ends.
inline std::string Utf16File(const std::vector<String>& lines) {
  std::string bytes = "\xFF\xFE";
  for (const String& line : lines) {
    for (char16_t c : line + u"\r\n") {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
  }
  return bytes;
}

// The same as 8-bit text (the lines must be ASCII).
inline std::string AnsiFile(const std::vector<String>& lines) {
  std::string bytes;
  for (const String& line : lines) bytes += ToUtf8(line) + "\r\n";
  return bytes;
}

// The report file's bytes read back as UTF-16LE text.
inline String ReadUtf16(const std::filesystem::path& path) {
  const std::string bytes = TempDir::Read(path);
  String text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

inline DateTimeValue At(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  return DateTimeValue::FromParts(year, month, day, hour, minute, second);
}

}  // namespace zor::test
