#include "usage/UsageLogFolders.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"
#include "reporting/ReportLogReader.h"
#include "serverdata/LogActions.h"
#include "serverdata/ReportRecord.h"
#include "usage/InputDigest.h"

namespace zor::usage {
namespace {

constexpr std::int64_t kDay = 86400;

struct Input {
  CReportLogReader reader;
  CReportRecord record;               // reads the next line's leading fields
  CReportRecord::LeadingTexts texts;  // its leading texts, views into it
  UsageLine head;                     // its leading fields: its time for the merge
  StringView rest;                    // its fields behind the action
  StringView text;                    // the whole line, for an example when it is refused
  std::uint64_t lineNumber = 0;       // of the line in its file
  std::int32_t source = 1;
  std::size_t file = 0;  // index into the head's files
  bool ready = false;    // record holds the next record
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

// Records in batches from a reading thread to the analysing one, taken apart already: the reader
// does all the text work beside the analysis, which then reads one buffer front to back. A pipe
// between two threads holds at most kBatches batches, so memory stays bounded; one the analysing
// thread fills itself holds a day's.
class RecordPipe {
 public:
  // Large enough that the threads seldom wait for each other: waking a thread that waits costs
  // far more than the batch's memory (about 4 MB each) on virtual machines.
  static constexpr std::size_t kBatchLines = 16384;
  static constexpr std::size_t kBatchUnits = 1 << 19;
  static constexpr std::size_t kBatches = 4;

  // A text of a record: where it starts in the batch's text and its length.
  struct Part {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };
  // What few records have: the borrow time and the domain and computer of borrows and returns,
  // the items a failure names.
  struct Extra {
    std::int64_t borrowTime, expiry;
    std::int32_t reference0, reference1;
    Part domain, computer;
    std::uint32_t entriesRefused;
    bool borrowTimed, expiryTimed;
  };
  static constexpr std::uint32_t kNoExtra = UINT32_MAX;
  // A record as its UsageLine, with its texts, entries and extra kept in the batch: small, for
  // the analysing thread reads every one from the other processor's cache.
  struct Line {
    std::int64_t time;
    std::uint64_t bundleKey, userKey, connectionKey;  // where it is keyed
    Part user, bundle;
    std::uint32_t items;  // its first entry in the batch's items
    std::uint32_t systems;
    std::uint32_t modules;
    std::uint32_t extra;  // into the batch's extras, kNoExtra for none
    std::int32_t action, statusCode;
    std::int8_t source;
    bool timed, pool;
    LineFault fault;
  };
  // Each batch on cache lines of its own: the reading thread grows one batch at every line while
  // the analysing one reads another's.
  struct alignas(64) Batch {
    std::u16string text;
    std::vector<Line> lines;
    std::vector<UsageEntry> items;
    std::vector<Extra> extras;
    bool dayEnd = false;  // the last batch of its day
    StringView View(Part part) const { return StringView(text.data() + part.at, part.length); }
    UsageLine Record(const Line& kept) const {
      UsageLine line;
      line.source = kept.source;
      line.action = kept.action;
      line.timed = kept.timed;
      line.time = kept.time;
      line.user = View(kept.user);
      line.pool = kept.pool;
      line.bundle = View(kept.bundle);
      line.statusCode = kept.statusCode;
      line.fault = kept.fault;
      line.systems = std::span<const UsageEntry>(items.data() + kept.items, kept.systems);
      line.modules =
          std::span<const UsageEntry>(items.data() + kept.items + kept.systems, kept.modules);
      if (kept.extra != kNoExtra) {
        const Extra& extra = extras[kept.extra];
        line.domain = View(extra.domain);
        line.computer = View(extra.computer);
        line.reference0 = extra.reference0;
        line.reference1 = extra.reference1;
        line.borrowTimed = extra.borrowTimed;
        line.borrowTime = extra.borrowTime;
        line.expiryTimed = extra.expiryTimed;
        line.expiry = extra.expiry;
        line.entriesRefused = extra.entriesRefused;
      }
      line.bundleKey = KeyHash(kept.bundleKey);
      line.userKey = KeyHash(kept.userKey);
      line.connectionKey = KeyHash(kept.connectionKey);
      return line;
    }
  };

  // growing: for a thread that fills and then empties the pipe itself; it never waits for room
  // but makes another batch.
  explicit RecordPipe(bool growing = false) : growing_(growing) {
    for (std::size_t i = 0; i < kBatches; ++i) empty_.push_back(NewBatch());
  }

  // Reading side: the record `head` read the leading fields of (`texts` and `rest` views into
  // its line) goes into the pipe, its other fields read when the analysis of [from, end) uses
  // them.
  // `line` is the input's own, spent once it is in the pipe: its other fields are read into it.
  // A record of the period whose fields do not fit goes with its fault and nothing of its text
  // but the user: the analysis counts it and uses none of it.
  void Put(UsageLine& line, StringView rest, std::int64_t from, std::int64_t end) {
    if (!filling_) filling_ = Take(empty_, false);
    Batch& batch = *filling_;
    const std::size_t items = batch.items.size();
    std::size_t systems = 0, modules = 0;
    const bool keyed = NeedsRest(line, from, end);
    if (keyed) {
      ReadRest(rest, line, batch.items, systems, modules);
      if (line.fault != LineFault::None) {
        batch.items.resize(items);
        systems = modules = 0;
        line.bundle = StringView();
        line.entriesRefused = 0;
      }
      // Keyed here, where the texts are in the cache; of the texts only the user and the bundle go
      // on (a new user or item is named by them), and of borrows and returns all.
      MakeKeys(line);
    }
    // The domain is read of borrows only; the computer goes into the keys too.
    const std::int32_t group = ActionGroup(line.action);
    const bool borrowing = group == kActionBorrow || group == kActionReturn;
    auto keep = [&](StringView text) {
      const Part part{static_cast<std::uint32_t>(batch.text.size()),
                      static_cast<std::uint32_t>(text.size())};
      batch.text.append(text);
      return part;
    };
    std::uint32_t extra = kNoExtra;
    if (borrowing || line.statusCode != 0 || line.entriesRefused != 0) {
      extra = static_cast<std::uint32_t>(batch.extras.size());
      batch.extras.push_back(Extra{line.borrowTime, line.expiry, line.reference0, line.reference1,
                                   borrowing ? keep(line.domain) : Part{},
                                   borrowing ? keep(line.computer) : Part{}, line.entriesRefused,
                                   line.borrowTimed, line.expiryTimed});
    }
    batch.lines.push_back(
        Line{line.time, line.bundleKey.Value(), line.userKey.Value(), line.connectionKey.Value(),
             keep(line.user), keep(line.bundle), static_cast<std::uint32_t>(items),
             static_cast<std::uint32_t>(systems), static_cast<std::uint32_t>(modules), extra,
             line.action, line.statusCode, static_cast<std::int8_t>(line.source), line.timed,
             line.pool, line.fault});
    if (batch.lines.size() == kBatchLines || batch.text.size() >= kBatchUnits) Send();
  }
  // Reading side: the day's records are all in; its last batch goes (an empty one for a day
  // without any).
  void EndDay() {
    if (!filling_) filling_ = Take(empty_, false);
    filling_->dayEnd = true;
    Send();
  }
  // Reading side, at its end (also after a failure).
  void Close() {
    if (filling_ && !filling_->lines.empty()) Send();
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Analysing side: the next full batch, nullptr at the end; Give it back when done.
  std::unique_ptr<Batch> Next() { return Take(full_, true); }
  // The same without waiting: nullptr also while none is ready (closed tells which).
  std::unique_ptr<Batch> TryNext(bool& closed) {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed = closed_;
    if (full_.empty()) return nullptr;
    std::unique_ptr<Batch> batch = std::move(full_.front());
    full_.pop_front();
    return batch;
  }
  void Give(std::unique_ptr<Batch> batch) {
    batch->text.clear();
    batch->lines.clear();
    batch->items.clear();
    batch->extras.clear();
    batch->dayEnd = false;
    const std::lock_guard<std::mutex> lock(mutex_);
    empty_.push_back(std::move(batch));
    changed_.notify_all();
  }

 private:
  void Send() {
    const std::lock_guard<std::mutex> lock(mutex_);
    full_.push_back(std::move(filling_));
    changed_.notify_all();
  }
  static std::unique_ptr<Batch> NewBatch() {
    auto batch = std::make_unique<Batch>();
    batch->text.reserve(kBatchUnits);
    batch->lines.reserve(kBatchLines);
    batch->items.reserve(4 * kBatchLines);
    return batch;
  }
  std::unique_ptr<Batch> Take(std::deque<std::unique_ptr<Batch>>& from, bool endsAtClose) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (growing_ && from.empty() && &from == &empty_) return NewBatch();
    changed_.wait(lock, [&] { return !from.empty() || (endsAtClose && closed_); });
    if (from.empty()) return nullptr;
    std::unique_ptr<Batch> batch = std::move(from.front());
    from.pop_front();
    return batch;
  }

  const bool growing_;
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> empty_;
  std::deque<std::unique_ptr<Batch>> full_;
  // The reading thread's own, read at every line: away from what the analysing thread writes.
  alignas(64) std::unique_ptr<Batch> filling_;
  bool closed_ = false;
};

// What a reading thread counts, on its own stack: counts bumped every line beside the analysing
// thread's stack would share its cache lines, and the processors would take them from each other
// at every line.
struct ReadCounts {
  std::uint64_t lines = 0;
  std::uint64_t linesRefused = 0;
  // The first refused lines of each reason (0 no time, else the LineFault), in reading order: a
  // thread reads its days in order, so the first of both threads' are among those each keeps.
  struct Example {
    int reason;
    std::size_t day;
    std::uint64_t order;  // in the day's reading
    std::size_t file;
    std::uint64_t line;
    String text;
  };
  static constexpr int kReasons = 4;
  static constexpr int kExamples = 3;
  static constexpr std::size_t kExampleUnits = 240;
  std::vector<Example> examples;
  std::array<int, kReasons> kept{};
  void Keep(int reason, std::size_t day, std::uint64_t order, const Input& in) {
    if (kept[static_cast<std::size_t>(reason)]++ >= kExamples) return;
    examples.push_back(Example{reason, day, order, in.file, in.lineNumber,
                               String(in.text.substr(0, kExampleUnits))});
  }
};

// Moves the input to its next record, of which only the leading numbers are read here; lines
// that are none are refused on the way. A failure is told in its file.
void Advance(Input& in, ReadCounts& counts, std::vector<UsageInputFile>& files) {
  in.ready = false;
  StringView line;
  while (in.reader.ReadLine(line)) {
    ++counts.lines;
    ++in.lineNumber;
    if (in.record.ParseLineHead(line, in.rest, in.texts)) {
      in.head = LineHead(in.record, in.texts, in.source);
      in.text = line;
      in.ready = true;
      return;
    }
    ++counts.linesRefused;
  }
  if (const int failure = in.reader.Failure(); failure != 0) {
    UsageInputFile& file = files[in.file];
    file.read = false;
    file.failure = CReportLogReader::ErrorText(failure);
  }
  in.reader.Close();
}

// The files of a day: places in the head's files by kind (the primary's 8-bit and UTF-16 logs,
// the standby's log), kNoFile where the day has none.
constexpr std::size_t kNoFile = SIZE_MAX;
using DayFiles = std::array<std::size_t, 3>;

// The day files of [from, end), found before any is read: into the head's files and missing
// days, in the order of the days.
std::vector<DayFiles> PlanDays(const std::string& primary, const std::string& standby,
                               UsageHead& head) {
  std::vector<DayFiles> days;
  const std::int64_t first = head.from - (head.from % kDay + kDay) % kDay;
  for (std::int64_t day = first; day < head.end; day += kDay) {
    const std::uint32_t number = DayNumber(day);
    const std::string digits = std::to_string(number);
    const std::array<std::string, 3> names = {
        primary.empty() ? std::string() : Join(primary, "Zor" + digits + ".rlog"),
        primary.empty() ? std::string() : Join(primary, "Zor" + digits + "u.rlog"),
        standby.empty() ? std::string() : Join(standby, "StandbyZor" + digits + "u.rlog")};
    DayFiles files = {kNoFile, kNoFile, kNoFile};
    for (std::size_t kind = 0; kind < names.size(); ++kind) {
      platform::FileStatus status;
      if (names[kind].empty()) continue;
      // A name that is there but cannot be looked at (a link loop) is a file that could not be
      // read: opening it tells why. Only nothing at the name is a day without the file.
      if (const int error = platform::SystemFileSystem().Status(names[kind], true, status);
          error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) {
        continue;
      }
      UsageInputFile file;
      file.path = names[kind];
      file.bytes = status.size;
      head.files.push_back(file);
      files[kind] = head.files.size() - 1;
    }
    if (files == DayFiles{kNoFile, kNoFile, kNoFile}) head.missingDays.push_back(number);
    days.push_back(files);
  }
  return days;
}

// One day into the pipe: its files merged by time, in the order of their kinds where times are
// the same; a record without a time goes first (it is refused).
void ReadDay(std::size_t dayIndex, const DayFiles& day, std::array<Input, 3>& inputs,
             std::vector<UsageInputFile>& files, std::int64_t from, std::int64_t end,
             ReadCounts& counts, RecordPipe& pipe) {
  std::uint64_t order = 0;
  for (std::size_t kind = 0; kind < inputs.size(); ++kind) {
    if (day[kind] == kNoFile) continue;
    Input& in = inputs[kind];
    in.file = day[kind];
    in.source = kind == 2 ? 2 : 1;
    in.lineNumber = 0;
    if (const int error = in.reader.Open(FromUtf8(files[in.file].path)); error != 0) {
      files[in.file].read = false;
      files[in.file].failure = CReportLogReader::ErrorText(error);
      continue;
    }
    Advance(in, counts, files);
  }
  for (;;) {
    Input* next = nullptr;
    for (Input& in : inputs) {
      if (!in.ready) continue;
      if (next == nullptr || !in.head.timed ||
          (next->head.timed && in.head.time < next->head.time)) {
        next = &in;
      }
      if (!next->head.timed) break;
    }
    if (next == nullptr) break;
    pipe.Put(next->head, next->rest, from, end);
    ++order;
    if (next->head.fault != LineFault::None) {
      counts.Keep(static_cast<int>(next->head.fault), dayIndex, order, *next);
    } else if (!next->head.timed && !next->head.user.empty()) {
      counts.Keep(0, dayIndex, order, *next);
    }
    Advance(*next, counts, files);
  }
  pipe.EndDay();
}

}  // namespace

int ReadLogFolders(const std::string& primary, const std::string& standby,
                   CUsageAnalyzer& analyzer) {
  UsageHead& head = analyzer.Head();
  head.source = primary.empty() ? std::string() : primary;
  if (!standby.empty() && standby != primary) {
    head.source += (head.source.empty() ? "" : ", standby ") + standby;
  }
  const std::vector<DayFiles> days = PlanDays(primary, standby, head);

  // Taking lines apart is the longer part of the work, and the days' files are apart. A reading
  // thread takes the days in turn and hands them over through a pipe; the analysing thread takes
  // them in order, and whenever it would wait for the reader it takes the next day nobody has
  // yet and reads it itself. Two threads on two processors, each busy: a third would take the
  // others' caches at every switch. A day is claimed by moving the next day on.
  std::atomic<std::size_t> nextDay{0};
  const auto pipe = std::make_unique<RecordPipe>();  // on the heap, away from this stack frame
  ReadCounts readerCounts;
  bool outOfMemory = false;
  std::atomic<bool> stop{false};
  std::thread reader;
  try {
    reader = std::thread([&] {
      ReadCounts mine;
      try {
        std::array<Input, 3> inputs;
        for (std::size_t d; !stop && (d = nextDay.fetch_add(1)) < days.size();) {
          ReadDay(d, days[d], inputs, head.files, head.from, head.end, mine, *pipe);
        }
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
      readerCounts = mine;
      pipe->Close();
    });
  } catch (const std::system_error&) {
    // Without a reading thread the analysing one reads every day.
  }
  auto drain = [&] {
    stop = true;
    if (!reader.joinable()) return;
    while (std::unique_ptr<RecordPipe::Batch> batch = pipe->Next()) pipe->Give(std::move(batch));
    reader.join();
  };

  // The days the analysing thread reads itself go through a pipe of its own, in order.
  const auto ownPipe = std::make_unique<RecordPipe>(true);
  RecordPipe& own = *ownPipe;
  ReadCounts ownCounts;
  std::array<Input, 3> ownInputs;
  std::deque<std::size_t> readHere;  // days read ahead here, not yet analysed
  constexpr std::size_t kMostReadHere = 2;
  auto claim = [&](std::size_t day) { return nextDay.compare_exchange_strong(day, day + 1); };
  auto readHereNow = [&](std::size_t day) {
    ReadDay(day, days[day], ownInputs, head.files, head.from, head.end, ownCounts, own);
  };
  auto analyse = [&](RecordPipe& from, std::unique_ptr<RecordPipe::Batch> batch) {
    for (const RecordPipe::Line& line : batch->lines) analyzer.Add(batch->Record(line));
    const bool dayEnd = batch->dayEnd;
    from.Give(std::move(batch));
    return dayEnd;
  };
  try {
    for (std::size_t d = 0; d < days.size(); ++d) {
      // Read here already, or nobody's yet: from the own pipe.
      const bool here = !readHere.empty() && readHere.front() == d;
      if (here) readHere.pop_front();
      if (here || claim(d)) {
        if (!here) readHereNow(d);
        while (std::unique_ptr<RecordPipe::Batch> batch = own.Next()) {
          if (analyse(own, std::move(batch))) break;
        }
        continue;
      }
      // The reader's: read ahead here while it has nothing ready.
      for (;;) {
        bool closed = false;
        std::unique_ptr<RecordPipe::Batch> batch = pipe->TryNext(closed);
        if (!batch && !closed && readHere.size() < kMostReadHere) {
          const std::size_t ahead = nextDay.load();
          if (ahead < days.size() && claim(ahead)) {
            readHereNow(ahead);
            readHere.push_back(ahead);
            continue;
          }
        }
        if (!batch && !closed) batch = pipe->Next();
        if (!batch || analyse(*pipe, std::move(batch))) break;
      }
    }
  } catch (...) {
    // The reader must not wait for batches nobody takes.
    drain();
    throw;
  }
  drain();
  if (outOfMemory) throw std::bad_alloc();
  head.lines += ownCounts.lines + readerCounts.lines;
  head.linesRefused += ownCounts.linesRefused + readerCounts.linesRefused;
  // The first examples of each reason over both threads' days, in reading order.
  std::vector<ReadCounts::Example> examples = std::move(ownCounts.examples);
  for (ReadCounts::Example& e : readerCounts.examples) examples.push_back(std::move(e));
  std::sort(examples.begin(), examples.end(), [](const auto& a, const auto& b) {
    return std::tie(a.day, a.order) < std::tie(b.day, b.order);
  });
  static const char* const kReasons[ReadCounts::kReasons] = {"time", "fields", "action", "bundle"};
  std::array<int, ReadCounts::kReasons> kept{};
  for (const ReadCounts::Example& e : examples) {
    if (kept[static_cast<std::size_t>(e.reason)]++ >= ReadCounts::kExamples) continue;
    head.refusedExamples.push_back(
        UsageRefusedLine{kReasons[e.reason], head.files[e.file].path, e.line, ToUtf8(e.text)});
  }
  int read = 0;
  for (const UsageInputFile& file : head.files) read += file.read ? 1 : 0;
  head.sha256 = InputDigest(head.files);
  return read;
}

}  // namespace zor::usage
