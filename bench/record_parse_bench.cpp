// Record parsing: how fast day-log lines become report records, next to how fast the line file
// delivers them. Input: one busy day of the log generator.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/GeneratedLines.h"
#include "foundation/BaseLineFile.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "tools/loggen/LogGenerator.h"

namespace {

// Events per generated day. The same count feeds DayBytes and DayLines, so both hold the same day.
constexpr int kEventsPerDay = 20000;

// One working day (2 January 2024) as file bytes, with its byte-order mark.
const std::string& DayBytes() {
  // Built once on first use; the function-local static lets every benchmark share one generated
  // day.
  static const std::string bytes = [] {
    zor::tools::LogGeneratorOptions options;
    options.firstDay = 20240102;
    options.eventsPerDay = kEventsPerDay;
    zor::tools::CLogGenerator generator(options);
    std::ostringstream out;
    generator.WriteNextDay(out);
    return out.str();
  }();
  return bytes;
}

// The same day's lines (the generator makes the same day again).
const std::vector<zor::String>& DayLines() {
  // GeneratedLines drops the byte-order mark and splits on CRLF, so these lines carry no line
  // ends.
  static const std::vector<zor::String> lines =
      zor::bench::GeneratedLines(20240102, 1, kEventsPerDay);
  return lines;
}

// The day as a file in the temporary directory, removed at exit.
const std::string& DayFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    // The process id in the name keeps benchmark runs at the same time from writing one file.
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/zor-bench-day-" +
                    std::to_string(::getpid()) + ".rlog";
    std::ofstream(p, std::ios::binary) << DayBytes();
    // Removal is registered once, with the write; DayFile() inside the handler returns the path
    // already built.
    std::atexit([] { std::remove(DayFile().c_str()); });
    return p;
  }();
  return path;
}

// Adds two per line for the CRLF removed by the split; for example, a 100-character line counts
// 102.
std::int64_t DayCharacters() {
  std::int64_t n = 0;
  for (const auto& l : DayLines()) n += static_cast<std::int64_t>(l.size() + 2);
  return n;
}

void BM_ParseLine(benchmark::State& state) {
  const auto& lines = DayLines();
  // One record serves every line, keeping its construction out of the timing.
  zor::CReportRecord record;
  for (auto _ : state) {
    for (const auto& line : lines) {
      benchmark::DoNotOptimize(record.ParseLine(line));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  // Two bytes per UTF-16 character, so this is the file's size without its two-byte mark.
  state.SetBytesProcessed(state.iterations() * DayCharacters() * 2);
}
BENCHMARK(BM_ParseLine)->Unit(benchmark::kMillisecond);

// Everything an event needs from a record besides the plain fields.
void BM_ParseLineAndParts(benchmark::State& state) {
  const auto& lines = DayLines();
  zor::CReportRecord record;
  std::vector<zor::CSMReport> systems, modules;
  for (auto _ : state) {
    for (const auto& line : lines) {
      record.ParseLine(line);
      // Cleared before each line's lists are read, so the vectors' capacity is reused.
      systems.clear();
      modules.clear();
      record.GetItemList0(systems);
      record.GetItemList1(modules);
      std::int32_t message = 0, n = 0;
      benchmark::DoNotOptimize(record.GetActor(message));
      benchmark::DoNotOptimize(record.GetStatusCode() + record.GetReference0() +
                               record.GetReference1());
      zor::DateTimeValue d1, d2, d3;
      record.GetDateGroup(n, d1, d2, d3);
      benchmark::DoNotOptimize(d1);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.SetBytesProcessed(state.iterations() * DayCharacters() * 2);
}
BENCHMARK(BM_ParseLineAndParts)->Unit(benchmark::kMillisecond);

// The floor: the line file alone.
void BM_ReadLines(benchmark::State& state) {
  const std::string& path = DayFile();
  zor::String line;
  std::int64_t lines = 0;
  for (auto _ : state) {
    // A fresh file each iteration, so opening and closing count in the floor too.
    zor::CBaseLineFile file;
    file.SetFileName(zor::FromUtf8(path));
    if (file.Open(zor::LineFileMode::Read) != 0) {
      state.SkipWithError("cannot open the day file");
      return;
    }
    while (file.ReadLine(line)) ++lines;
    file.Close();
  }
  // lines already sums over all iterations, so it is the item total without multiplying.
  state.SetItemsProcessed(lines);
  // These bytes are the file's own, mark included.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(DayBytes().size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_ReadAndParse(benchmark::State& state) {
  const std::string& path = DayFile();
  zor::String line;
  zor::CReportRecord record;
  std::int64_t lines = 0;
  for (auto _ : state) {
    zor::CBaseLineFile file;
    file.SetFileName(zor::FromUtf8(path));
    if (file.Open(zor::LineFileMode::Read) != 0) {
      state.SkipWithError("cannot open the day file");
      return;
    }
    while (file.ReadLine(line)) {
      // This time less BM_ReadLines gives the parsing of lines as the file delivers them.
      benchmark::DoNotOptimize(record.ParseLine(line));
      ++lines;
    }
    file.Close();
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(DayBytes().size()));
}
BENCHMARK(BM_ReadAndParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Google Benchmark's main runs every BENCHMARK registered above.
BENCHMARK_MAIN();
