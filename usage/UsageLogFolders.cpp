#include "usage/UsageLogFolders.h"

#include <array>
#include <cstring>
#include <memory>

#include "foundation/BaseLineFile.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"
#include "reporting/ReportLogReader.h"
#include "serverdata/ReportRecord.h"
#include "usage/InputDigest.h"

namespace zor::usage {
namespace {

constexpr std::int64_t kDay = 86400;

struct Input {
  CReportLogReader reader;
  CReportRecord record;
  std::int32_t source = 1;
  std::size_t file = 0;  // index into the head's files
  bool ready = false;    // record holds the next record
  bool done = false;
};

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::uint32_t DayNumber(std::int64_t t) {
  const DateTimeValue value = DateTimeValue::FromUnixSeconds(t);
  DateTimeParts parts;
  value.ToParts(parts);
  return static_cast<std::uint32_t>(parts.year * 10000 + parts.month * 100 + parts.day);
}

// Moves the input to its next record; lines that are none are refused on the way.
void Advance(Input& in, CUsageAnalyzer& analyzer, UsageHead& head) {
  in.ready = false;
  StringView line;
  while (in.reader.ReadLine(line)) {
    ++head.lines;
    if (in.record.ParseLine(line, CReportRecord::kFieldCount)) {
      in.ready = true;
      return;
    }
    analyzer.Refuse();
  }
  in.done = true;
  if (const int failure = in.reader.Failure(); failure != 0) {
    UsageInputFile& file = head.files[in.file];
    file.read = false;
    file.failure = failure == kLineTooLong ? "a line longer than any log holds"
                                           : platform::FileErrorText(failure);
  }
  in.reader.Close();
}

}  // namespace

int ReadLogFolders(const std::string& primary, const std::string& standby,
                   CUsageAnalyzer& analyzer) {
  UsageHead& head = analyzer.Head();
  head.source = primary.empty() ? std::string() : primary;
  if (!standby.empty() && standby != primary) {
    head.source += (head.source.empty() ? "" : ", standby ") + standby;
  }
  std::array<Input, 3> inputs;
  int read = 0;
  const std::int64_t first = head.from - (head.from % kDay + kDay) % kDay;
  for (std::int64_t day = first; day < head.end; day += kDay) {
    const std::uint32_t number = DayNumber(day);
    const std::string digits = std::to_string(number);
    const std::array<std::pair<std::string, std::int32_t>, 3> names = {
        std::pair{primary.empty() ? std::string() : Join(primary, "Zor" + digits + ".rlog"), 1},
        std::pair{primary.empty() ? std::string() : Join(primary, "Zor" + digits + "u.rlog"), 1},
        std::pair{standby.empty() ? std::string() : Join(standby, "StandbyZor" + digits + "u.rlog"),
                  2}};
    int open = 0;
    bool found = false;
    for (const auto& [path, source] : names) {
      if (path.empty()) continue;
      platform::FileStatus status;
      if (platform::SystemFileSystem().Status(path, true, status) != 0 ||
          status.kind == platform::FileKind::Missing) {
        continue;
      }
      found = true;
      UsageInputFile file;
      file.path = path;
      file.bytes = status.size;
      head.files.push_back(file);
      Input& in = inputs[static_cast<std::size_t>(open)];
      in.file = head.files.size() - 1;
      in.source = source;
      in.done = false;
      if (const int error = in.reader.Open(FromUtf8(path)); error != 0) {
        head.files.back().read = false;
        head.files.back().failure = platform::FileErrorText(error);
        continue;
      }
      Advance(in, analyzer, head);
      ++open;
    }
    if (!found) head.missingDays.push_back(number);
    // The day's files merged by time; a record without a time goes first (it is refused).
    for (;;) {
      Input* next = nullptr;
      for (int i = 0; i < open; ++i) {
        Input& in = inputs[static_cast<std::size_t>(i)];
        if (!in.ready) continue;
        if (next == nullptr || !in.record.timestamp.IsValid() ||
            (next->record.timestamp.IsValid() &&
             in.record.timestamp.Value() < next->record.timestamp.Value())) {
          next = &in;
        }
        if (!next->record.timestamp.IsValid()) break;
      }
      if (next == nullptr) break;
      analyzer.Add(next->record, next->source);
      Advance(*next, analyzer, head);
    }
    for (int i = 0; i < open; ++i) {
      if (head.files[inputs[static_cast<std::size_t>(i)].file].read) ++read;
    }
  }
  head.sha256 = InputDigest(head.files);
  return read;
}

}  // namespace zor::usage
