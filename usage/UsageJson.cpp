/*
 * Writes the usage figures as one JSON text, built by hand into a single string. The small writer
 * class tracks whether the next item needs a leading comma, so UsageJson only lists keys and
 * values in order and never places separators itself. Each Open must be matched by a Close of the
 * same bracket kind. Server action codes become names through ServerEventName.
 */
#include "usage/UsageJson.h"

#include "serverdata/LogActions.h"
#include "usage/UsageText.h"

namespace zor::usage {
namespace {

// A forward-only JSON writer: text is only appended to out, and first_ decides whether a comma
// goes before the next key or value.
class Json {
 public:
  std::string out;
  // The key gets its comma from the entry before it. Setting first_ afterwards keeps the value
  // that follows from getting one too.
  void Key(const char* name) {
    Comma();
    out += '"';
    out += name;
    out += "\":";
    first_ = true;
  }
  // An opened object or array has no entry yet, so its first member is written without a comma.
  void Open(char c) {
    Comma();
    out.push_back(c);
    first_ = true;
  }
  // No Comma call here, because a closing bracket never follows a comma. Clearing first_ makes the
  // next sibling get one. For example, {"a":1} followed by Key("b") gives {"a":1},"b":.
  void Close(char c) {
    out.push_back(c);
    first_ = false;
  }
  // Writes text as it stands, with no escaping. Callers use it for literals such as null and for
  // text EscapeJson has already made.
  void Raw(const std::string& text) {
    Comma();
    out += text;
    first_ = false;
  }
  void Text(std::string_view text) { Raw(EscapeJson(text)); }
  void Int(std::int64_t v) {
    Comma();
    AppendInt(out, v);
  }
  void Bool(bool v) { Raw(v ? "true" : "false"); }
  void Time(std::int64_t t) { Text(FormatUtc(t)); }
  void Number(double v) {
    Comma();
    AppendNumber(out, v, 4);
  }

 private:
  // Trace: after Open('{'), Key("schema") writes no comma. Text then writes none either, because
  // Key set first_ again. Key("head") finds first_ false and writes ",".
  void Comma() {
    if (!first_) out.push_back(',');
    first_ = false;
  }
  bool first_ = true;
};

}  // namespace

// An action code that none of the five cases matches gives "?". Unknown codes still appear in the
// output, next to their number.
const char* ServerEventName(std::int32_t action) {
  switch (action) {
    case kActionStart:
      return "ZORSTART";
    case kActionStandbyActive:
      return "ZORSTANDBYACTIVE";
    case kActionStop:
      return "ZORSTOP";
    case kActionUpdate:
      return "ZORUPDATE";
    case kActionSynchronize:
      return "ZORSYNCHRONIZE";
    default:
      return "?";
  }
}

// The output nests in this order: head (input files, line counts and refusals), bucketSeconds,
// heatCoverage, one object per series, then openBorrows and serverEvents. A change of order or key
// names changes what readers of the schema see.
std::string UsageJson(const UsageFigures& f) {
  Json j;
  // About what the text comes to (a bucket takes some 60 bytes, an item's other figures some
  // 4 KB): made once rather than grown and copied again and again.
  std::size_t buckets = 0;
  for (const UsageSeries& s : f.series) buckets += s.buckets.size();
  // For example, 10 series of 1000 buckets each, with no borrows or events, reserve 65536 + 40960
  // + 640000 = 746496 bytes.
  j.out.reserve((64 << 10) + f.series.size() * (4 << 10) + buckets * 64 +
                f.openBorrows.size() * 160 + f.serverEvents.size() * 80);
  const UsageHead& h = f.head;
  j.Open('{');
  j.Key("schema");
  j.Text("zorusage/1");
  j.Key("head");
  j.Open('{');
  j.Key("from");
  j.Time(h.from);
  j.Key("to");
  j.Time(h.end);
  j.Key("utc");
  j.Bool(h.utc);
  j.Key("zone");
  j.Text(h.zone);
  j.Key("source");
  j.Text(h.source);
  j.Key("files");
  j.Open('[');
  for (const UsageInputFile& file : h.files) {
    j.Open('{');
    j.Key("path");
    j.Text(file.path);
    j.Key("bytes");
    j.Int(static_cast<std::int64_t>(file.bytes));
    j.Key("read");
    j.Bool(file.read);
    // The failure text is written only for a file that could not be read. Readers must not expect
    // the key otherwise.
    if (!file.read) {
      j.Key("failure");
      j.Text(file.failure);
    }
    j.Close('}');
  }
  j.Close(']');
  j.Key("missingDays");
  j.Open('[');
  // Each missing day is written as FormatDay's text, not as the stored number.
  for (const std::uint32_t day : h.missingDays) j.Text(FormatDay(day));
  j.Close(']');
  j.Key("lines");
  j.Int(static_cast<std::int64_t>(h.lines));
  j.Key("linesRefused");
  j.Int(static_cast<std::int64_t>(h.linesRefused));
  j.Key("outsidePeriod");
  j.Int(static_cast<std::int64_t>(h.outsidePeriod));
  j.Key("records");
  j.Int(static_cast<std::int64_t>(h.records));
  j.Key("inWithoutOut");
  j.Int(static_cast<std::int64_t>(h.inWithoutOut));
  j.Key("outRepeated");
  j.Int(static_cast<std::int64_t>(h.outRepeated));
  j.Key("duplicateBorrows");
  j.Int(static_cast<std::int64_t>(h.duplicateBorrows));
  j.Key("returnWithoutBorrow");
  j.Int(static_cast<std::int64_t>(h.returnWithoutBorrow));
  j.Key("sha256");
  j.Text(h.sha256);
  j.Key("refused");
  j.Open('{');
  j.Key("time");
  j.Int(static_cast<std::int64_t>(h.refusedUndated));
  j.Key("fields");
  j.Int(static_cast<std::int64_t>(h.refusedFields));
  j.Key("action");
  j.Int(static_cast<std::int64_t>(h.refusedAction));
  j.Key("bundle");
  j.Int(static_cast<std::int64_t>(h.refusedBundle));
  j.Close('}');
  j.Key("refusedExamples");
  j.Open('[');
  for (const UsageRefusedLine& e : h.refusedExamples) {
    j.Open('{');
    j.Key("reason");
    j.Text(e.reason);
    j.Key("file");
    j.Text(e.file);
    j.Key("line");
    j.Int(static_cast<std::int64_t>(e.line));
    j.Key("text");
    j.Text(e.text);
    j.Close('}');
  }
  j.Close(']');
  j.Key("entriesRefused");
  j.Int(static_cast<std::int64_t>(h.entriesRefused));
  j.Close('}');
  j.Key("bucketSeconds");
  j.Int(f.bucketSeconds);
  j.Key("heatCoverage");
  j.Open('[');
  for (const std::int64_t c : f.heatCoverage) j.Int(c);
  j.Close(']');
  j.Key("series");
  j.Open('[');
  for (const UsageSeries& s : f.series) {
    j.Open('{');
    j.Key("bundle");
    j.Text(s.bundle);
    j.Key("pool");
    j.Bool(s.pool);
    j.Key("kind");
    // The module flag picks between two fixed strings. Any series that is not a module is written
    // as "system".
    j.Text(s.module ? "module" : "system");
    j.Key("number");
    j.Int(s.number);
    j.Key("name");
    j.Text(s.name);
    j.Key("capacity");
    j.Int(s.capacity);
    j.Key("capacityMax");
    j.Int(s.capacityMax);
    j.Key("peak");
    j.Int(s.peak);
    j.Key("peakAt");
    // A negative peakAt marks a series with no peak time. It is written as null rather than as a
    // time.
    if (s.peakAt >= 0)
      j.Time(s.peakAt);
    else
      j.Raw("null");
    j.Key("secondsAtPeak");
    j.Int(s.secondsAtPeak);
    j.Key("mean");
    j.Number(s.mean);
    j.Key("p95");
    j.Int(s.p95);
    j.Key("secondsAtCapacity");
    j.Int(s.secondsAtCapacity);
    j.Key("secondsAtLevel");
    j.Open('[');
    for (const std::int64_t v : s.secondsAtLevel) j.Int(v);
    j.Close(']');
    j.Key("buckets");
    j.Open('[');
    // Each bucket is a five-number array, not an object, to keep the size down. The position gives
    // the meaning: most in use, mean in use, capacity, borrowed, borrow limit.
    for (const UsageBucket& b : s.buckets) {
      j.Open('[');
      j.Int(b.maxInUse);
      j.Number(b.meanInUse);
      j.Int(b.capacity);
      j.Int(b.borrowed);
      j.Int(b.borrowLimit);
      j.Close(']');
    }
    j.Close(']');
    j.Key("heatMax");
    j.Open('[');
    for (std::size_t c = 0; c < kHeatCells; ++c) {
      // A cell the period does not reach has no most at once, as it has no mean.
      if (f.heatCoverage[c] > 0)
        j.Int(s.heatMax[c]);
      else
        j.Raw("null");
    }
    j.Close(']');
    j.Key("heatMean");
    j.Open('[');
    // A negative mean marks a cell with no mean, written as null. Unlike heatMax, this does not
    // consult heatCoverage.
    for (const double v : s.heatMean) {
      if (v < 0)
        j.Raw("null");
      else
        j.Number(v);
    }
    j.Close(']');
    j.Key("sessions");
    j.Int(static_cast<std::int64_t>(s.sessions));
    j.Key("openAtEnd");
    j.Int(static_cast<std::int64_t>(s.openAtEnd));
    j.Key("closedByServer");
    j.Int(static_cast<std::int64_t>(s.closedByServer));
    j.Key("overMidnight");
    j.Int(static_cast<std::int64_t>(s.overMidnight));
    j.Key("holdMedian");
    j.Int(s.holdMedian);
    j.Key("holdP90");
    j.Int(s.holdP90);
    j.Key("holdLongest");
    j.Int(s.holdLongest);
    j.Key("denials");
    j.Int(static_cast<std::int64_t>(s.denials));
    j.Key("denialsAtCapacity");
    j.Int(static_cast<std::int64_t>(s.denialsAtCapacity));
    j.Key("denialsByHour");
    j.Open('[');
    for (const std::uint32_t v : s.denialsByHour) j.Int(v);
    j.Close(']');
    j.Key("episodeCount");
    j.Int(static_cast<std::int64_t>(s.episodeCount));
    j.Key("episodeSeconds");
    j.Int(s.episodeSeconds);
    j.Key("episodes");
    j.Open('[');
    for (const UsageEpisode& e : s.episodes) {
      j.Open('{');
      j.Key("start");
      j.Time(e.start);
      j.Key("end");
      j.Time(e.end);
      j.Key("open");
      j.Bool(e.open);
      j.Key("lastTaker");
      j.Text(e.lastTaker);
      j.Key("holders");
      j.Open('[');
      for (const std::string& user : e.holders) j.Text(user);
      j.Close(']');
      j.Key("denials");
      j.Int(e.denials);
      j.Close('}');
    }
    j.Close(']');
    j.Key("borrowLimit");
    j.Int(s.borrowLimit);
    j.Key("borrowPeak");
    j.Int(s.borrowPeak);
    j.Key("borrows");
    j.Int(static_cast<std::int64_t>(s.borrows));
    j.Key("borrowDenials");
    j.Int(static_cast<std::int64_t>(s.borrowDenials));
    j.Key("borrowsExpired");
    j.Int(static_cast<std::int64_t>(s.borrowsExpired));
    j.Close('}');
  }
  j.Close(']');
  j.Key("openBorrows");
  j.Open('[');
  for (const UsageOpenBorrow& b : f.openBorrows) {
    j.Open('{');
    j.Key("user");
    j.Text(b.user);
    j.Key("computer");
    j.Text(b.computer);
    j.Key("bundle");
    j.Text(b.bundle);
    j.Key("item");
    j.Text(b.item);
    j.Key("source");
    j.Int(b.source);
    j.Key("since");
    j.Time(b.since);
    j.Key("ageSeconds");
    j.Int(b.age);
    j.Key("until");
    // A negative until means no end time is known. It becomes null.
    if (b.until >= 0) {
      j.Time(b.until);
    } else {
      j.Raw("null");
    }
    j.Close('}');
  }
  j.Close(']');
  j.Key("serverEvents");
  j.Open('[');
  for (const UsageServerEvent& e : f.serverEvents) {
    j.Open('{');
    j.Key("time");
    j.Time(e.time);
    j.Key("source");
    j.Int(e.source);
    j.Key("action");
    j.Int(e.action);
    j.Key("name");
    // The numeric action is written as well, so an unnamed code ("?") can still be told apart.
    j.Text(ServerEventName(e.action));
    j.Close('}');
  }
  j.Close(']');
  j.Key("serverEventsLeftOut");
  j.Int(static_cast<std::int64_t>(f.serverEventsLeftOut));
  j.Close('}');
  // A trailing newline follows the closing brace.
  j.out.push_back('\n');
  return j.out;
}

}  // namespace zor::usage
