// The reading thread of zorusage, piece by piece: how long one log line takes to be taken apart
// (leading fields, the fields behind the action, the keys). Input: one busy day of the log
// generator, read from memory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/GeneratedLines.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "usage/UsageLine.h"

namespace {

const std::vector<zor::String>& DayLines() {
  static const std::vector<zor::String> lines = zor::bench::GeneratedLines(20240102, 1, 19700);
  return lines;
}

// The leading fields of every line, with the views behind the action.
struct Heads {
  std::vector<zor::usage::UsageLine> lines;
  std::vector<zor::StringView> rests;
};
const Heads& DayHeads() {
  static const Heads heads = [] {
    Heads h;
    zor::CReportRecord record;
    zor::CReportRecord::LeadingTexts texts;
    for (const zor::String& line : DayLines()) {
      zor::StringView rest;
      if (!record.ParseLineHead(line, rest, texts)) continue;
      h.lines.push_back(zor::usage::LineHead(record, texts, 1));
      h.rests.push_back(rest);
    }
    return h;
  }();
  return heads;
}

void Count(benchmark::State& state, std::size_t lines) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
}

// The leading fields.
void BM_UsageLineHead(benchmark::State& state) {
  zor::CReportRecord record;
  zor::CReportRecord::LeadingTexts texts;
  for (auto _ : state) {
    for (const zor::String& line : DayLines()) {
      zor::StringView rest;
      if (record.ParseLineHead(line, rest, texts)) {
        benchmark::DoNotOptimize(zor::usage::LineHead(record, texts, 1));
      }
    }
  }
  Count(state, DayLines().size());
}
BENCHMARK(BM_UsageLineHead)->Unit(benchmark::kMillisecond);

// The leading fields and then the fields behind the action, as the reading thread takes a line
// apart while it is in the cache; less BM_UsageLineHead, the time of the fields behind the action.
void BM_UsageLineHeadAndRest(benchmark::State& state) {
  zor::CReportRecord record;
  zor::CReportRecord::LeadingTexts texts;
  std::vector<zor::usage::UsageEntry> items;
  for (auto _ : state) {
    items.clear();
    for (const zor::String& text : DayLines()) {
      zor::StringView rest;
      if (!record.ParseLineHead(text, rest, texts)) continue;
      zor::usage::UsageLine line = zor::usage::LineHead(record, texts, 1);
      std::size_t systems = 0, modules = 0;
      zor::usage::ReadRest(rest, line, items, systems, modules);
      benchmark::DoNotOptimize(line);
    }
  }
  Count(state, DayLines().size());
}
BENCHMARK(BM_UsageLineHeadAndRest)->Unit(benchmark::kMillisecond);

void BM_UsageLineKeys(benchmark::State& state) {
  const Heads& heads = DayHeads();
  std::vector<zor::usage::UsageLine> lines = heads.lines;
  std::vector<zor::usage::UsageEntry> items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t systems = 0, modules = 0;
    zor::usage::ReadRest(heads.rests[i], lines[i], items, systems, modules);
  }
  for (auto _ : state) {
    for (zor::usage::UsageLine& line : lines) {
      zor::usage::MakeKeys(line);
      benchmark::DoNotOptimize(line.connectionKey);
    }
  }
  Count(state, lines.size());
}
BENCHMARK(BM_UsageLineKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
