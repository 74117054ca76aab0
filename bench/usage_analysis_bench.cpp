// The analysing thread of zorusage alone: how long the analysis takes per record, once records
// are taken apart. Input: a week of the log generator's busy server, parsed beforehand.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/GeneratedLines.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageLine.h"

namespace {

constexpr int kDays = 7;
constexpr std::int64_t kFrom = 1704067200;  // 1 January 2024, 00:00 UTC

struct Week {
  std::vector<zor::CReportRecord> records;  // the records' texts, which the lines view
  std::vector<zor::usage::UsageEntry> entries;
  std::vector<zor::usage::UsageLine> lines;
};

const Week& TheWeek() {
  static const Week week = [] {
    Week w;
    for (const zor::String& line : zor::bench::GeneratedLines(20240101, kDays, 19700)) {
      zor::CReportRecord record;
      if (record.ParseLine(line)) w.records.push_back(std::move(record));
    }
    // The lines once the records stay where they are; their entries in one vector likewise.
    std::vector<zor::usage::UsageEntry> items;
    std::vector<std::size_t> firsts;
    for (const zor::CReportRecord& record : w.records) {
      w.lines.push_back(zor::usage::LineOf(record, 1, items));
      firsts.push_back(w.entries.size());
      w.entries.insert(w.entries.end(), items.begin(), items.end());
    }
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
      zor::usage::UsageLine& line = w.lines[i];
      const std::size_t systems = line.systems.size();
      const std::size_t modules = line.modules.size();
      line.systems = {w.entries.data() + firsts[i], systems};
      line.modules = {w.entries.data() + firsts[i] + systems, modules};
    }
    return w;
  }();
  return week;
}

void BM_UsageAnalysis(benchmark::State& state) {
  const Week& week = TheWeek();
  for (auto _ : state) {
    zor::usage::CUsageAnalyzer analyzer(kFrom, kFrom + kDays * 86400, true);
    for (const zor::usage::UsageLine& line : week.lines) analyzer.Add(line);
    benchmark::DoNotOptimize(analyzer.Head().records);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(week.lines.size()));
}
BENCHMARK(BM_UsageAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
