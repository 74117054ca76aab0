// The analysing thread of zorusage alone: how long the analysis takes per record, once records
// are taken apart. Input: a week of the log generator's busy server, parsed beforehand.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "tools/loggen/LogGenerator.h"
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
    zor::tools::LogGeneratorOptions options;
    options.firstDay = 20240101;
    options.days = kDays;
    options.eventsPerDay = 19700;
    zor::tools::CLogGenerator generator(options);
    for (int day = 0; day < kDays; ++day) {
      std::ostringstream out;
      generator.WriteNextDay(out);
      const std::string b = out.str();
      zor::String text;
      for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                             static_cast<unsigned char>(b[i + 1]) << 8));
      }
      std::size_t start = 0;
      for (std::size_t at; (at = text.find(u"\r\n", start)) != zor::String::npos; start = at + 2) {
        zor::CReportRecord record;
        if (record.ParseLine(zor::StringView(text).substr(start, at - start))) {
          w.records.push_back(std::move(record));
        }
      }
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
