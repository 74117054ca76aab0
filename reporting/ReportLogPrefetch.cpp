#include "reporting/ReportLogPrefetch.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "foundation/BaseLineFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zor {

namespace {

// A line's TAB count and offsets as kept: offsets that do not fit leave them unknown.
void KeepTabs(const std::uint32_t* tabs, std::uint32_t count, std::uint16_t& keptCount,
              std::uint16_t* kept, std::uint16_t unknown) {
  if (count > 0 && tabs[count - 1] >= unknown) {
    keptCount = unknown;
    return;
  }
  keptCount = static_cast<std::uint16_t>(count);
  for (std::uint32_t i = 0; i < count; ++i) kept[i] = static_cast<std::uint16_t>(tabs[i]);
}

}  // namespace

CReportLogPrefetch::CReportLogPrefetch(std::size_t blockUnits, std::size_t chunkBytes)
    : blockUnits_(std::max<std::size_t>(blockUnits, 1)), chunkBytes_(chunkBytes) {}

CReportLogPrefetch::~CReportLogPrefetch() {
  Stop();
}

void CReportLogPrefetch::Start(std::vector<String> paths) {
  Stop();
  paths_ = std::move(paths);
  stop_ = false;
  finished_ = false;
  nextFile_ = 0;
  try {
    thread_ = std::thread(&CReportLogPrefetch::Work, this);
  } catch (const std::system_error&) {
    paths_.clear();
  }
}

void CReportLogPrefetch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (auto& block : ready_) Recycle(std::move(block));
  ready_.clear();
  if (current_) Recycle(std::move(current_));
  paths_.clear();
  nextFile_ = 0;
}

void CReportLogPrefetch::Work() {
  try {
    CReportLogReader reader(chunkBytes_);
    for (std::size_t i = 0; i < paths_.size() && !stop_; ++i) ReadFile(i, reader);
  } catch (const std::bad_alloc&) {
    // The file being read ends with ENOMEM on the reading side.
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  filled_.notify_all();
}

void CReportLogPrefetch::ReadFile(std::size_t index, CReportLogReader& reader) {
  std::unique_ptr<Block> block = NewBlock(index);
  block->opened = reader.Open(paths_[index]);
  if (block->opened == 0 && reader.IsUtf16() && std::endian::native == std::endian::little) {
    // The text is read straight into the block and its lines found where they are; the start of
    // a line that goes on moves to the next block.
    const std::size_t units = std::max<std::size_t>(chunkBytes_ / 2, 1);
    Scan scan;
    for (;;) {
      if (block->text.size() < block->length + units) block->text.resize(block->length + units);
      std::size_t got = 0;
      if (!reader.ReadUnits(block->text.data() + block->length, units, got)) {
        block->failure = reader.Failure();
        break;
      }
      block->length += got;
      if (!SplitLines(*block, scan)) {
        block->failure = kLineTooLong;
        break;
      }
      // A line longer than a read is read on in the same block.
      if (block->lines.empty()) continue;
      std::unique_ptr<Block> next = NewBlock(index);
      const std::size_t carry = block->length - scan.begin;
      if (next->text.size() < carry + units) next->text.resize(carry + units);
      std::copy_n(block->text.data() + scan.begin, carry, next->text.data());
      next->length = carry;
      scan.pos -= scan.begin;
      scan.begin = 0;
      if (!Hand(std::move(block))) return;
      block = std::move(next);
    }
    // Text behind the last line feed is no line.
    reader.Close();
  } else if (block->opened == 0) {
    block->text.clear();
    StringView line;
    while (reader.ReadLine(line)) {
      if (block->text.size() + line.size() > blockUnits_ && !block->lines.empty()) {
        if (!Hand(std::move(block))) return;
        block = NewBlock(index);
        block->text.clear();
      }
      Line& spot = block->lines.emplace_back();
      spot.begin = static_cast<std::uint32_t>(block->text.size());
      block->text.append(line);
      spot.end = static_cast<std::uint32_t>(block->text.size());
      std::uint32_t tabs[kLeadingTabs];
      std::uint32_t count = 0;
      for (std::size_t i = 0; i < line.size() && count < kLeadingTabs; ++i) {
        if (line[i] == u'\t') tabs[count++] = static_cast<std::uint32_t>(i);
      }
      KeepTabs(tabs, count, spot.tabCount, spot.tabs, kTabsUnknown);
    }
    block->length = block->text.size();
    block->failure = reader.Failure();
    reader.Close();
  }
  block->last = true;
  Hand(std::move(block));
}

bool CReportLogPrefetch::SplitLines(Block& block, Scan& scan) {
  const char16_t* p = block.text.data();
  const std::size_t n = block.length;
  // The scan's state in locals, so that it stays in registers.
  std::size_t begin = scan.begin;
  std::uint32_t count = scan.tabCount;
  std::uint32_t tabs[kLeadingTabs];
  std::copy_n(scan.tabs, count, tabs);
  bool fits = true;
  // A line feed ends the line; every carriage return before it belongs to the terminator.
  auto lineFeed = [&](std::size_t at) {
    if (at - begin > kMaxLineUnits) return false;
    std::size_t end = at;
    while (end > begin && p[end - 1] == u'\r') --end;
    Line& line = block.lines.emplace_back();
    line.begin = static_cast<std::uint32_t>(begin);
    line.end = static_cast<std::uint32_t>(end);
    KeepTabs(tabs, count, line.tabCount, line.tabs, kTabsUnknown);
    begin = at + 1;
    count = 0;
    return true;
  };
  std::size_t i = scan.pos;
#if defined(__SSE2__)
  // Sixteen units at a time: one mask bit per unit, line feeds and TABs in one pass.
  const __m128i lf = _mm_set1_epi16(u'\n');
  const __m128i tab = _mm_set1_epi16(u'\t');
  for (; fits && i + 16 <= n; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    const auto feeds = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, lf), _mm_cmpeq_epi16(high, lf))));
    const auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, tab), _mm_cmpeq_epi16(high, tab))));
    unsigned hits = count < kLeadingTabs ? (feeds | found) : feeds;
    while (hits != 0) {
      const int bit = std::countr_zero(hits);
      hits &= hits - 1;
      if ((feeds >> bit & 1u) != 0) {
        if (!lineFeed(i + static_cast<std::size_t>(bit))) {
          fits = false;
          break;
        }
        // The next line's TABs count again.
        hits |= found & ~((2u << bit) - 1u);
      } else {
        tabs[count++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(bit) - begin);
        if (count == kLeadingTabs) hits &= feeds;
      }
    }
  }
#endif
  for (; fits && i < n; ++i) {
    if (p[i] == u'\n') {
      fits = lineFeed(i);
    } else if (p[i] == u'\t' && count < kLeadingTabs) {
      tabs[count++] = static_cast<std::uint32_t>(i - begin);
    }
  }
  if (!fits) return false;
  scan.begin = begin;
  scan.pos = n;
  scan.tabCount = count;
  std::copy_n(tabs, count, scan.tabs);
  // As the reader: a line that has gone on this long is refused before its end is seen.
  return n - begin <= kMaxLineUnits;
}

std::unique_ptr<CReportLogPrefetch::Block> CReportLogPrefetch::NewBlock(std::size_t file) {
  std::unique_ptr<Block> block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!block) block = std::make_unique<Block>();
  block->file = file;
  block->opened = 0;
  block->failure = 0;
  block->last = false;
  block->length = 0;
  block->lines.clear();
  return block;
}

bool CReportLogPrefetch::Hand(std::unique_ptr<Block> block) {
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && ready_.size() >= kBlocksAhead) {
      workerWaits_ = true;
      room_.wait(lock);
      workerWaits_ = false;
    }
    if (stop_) return false;
    ready_.push_back(std::move(block));
    wake = readerWaits_;
  }
  if (wake) filled_.notify_one();
  return true;
}

std::unique_ptr<CReportLogPrefetch::Block> CReportLogPrefetch::NextBlock() {
  std::unique_ptr<Block> block;
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (ready_.empty() && !finished_) {
      readerWaits_ = true;
      filled_.wait(lock);
      readerWaits_ = false;
    }
    if (ready_.empty()) return nullptr;
    block = std::move(ready_.front());
    ready_.pop_front();
    wake = workerWaits_;
  }
  if (wake) room_.notify_one();
  return block;
}

void CReportLogPrefetch::Recycle(std::unique_ptr<Block> block) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every block is used again: fresh memory costs a page fault per page. At most the blocks
  // ahead, the one read and the two the thread fills are out at once.
  if (spare_.size() < kBlocksAhead + 3) spare_.push_back(std::move(block));
}

bool CReportLogPrefetch::Take(const String& path, int& opened) {
  const auto ahead =
      std::find(paths_.begin() + static_cast<std::ptrdiff_t>(nextFile_), paths_.end(), path);
  if (ahead == paths_.end()) return false;
  const auto index = static_cast<std::size_t>(ahead - paths_.begin());
  nextFile_ = index + 1;
  failure_ = 0;
  line_ = 0;
  if (current_) Recycle(std::move(current_));
  for (;;) {
    std::unique_ptr<Block> block = NextBlock();
    if (!block) {
      // The thread ran out of memory before this file.
      opened = ENOMEM;
      return true;
    }
    if (block->file == index) {
      current_ = std::move(block);
      break;
    }
    Recycle(std::move(block));
  }
  opened = current_->opened;
  if (opened != 0) Recycle(std::move(current_));
  return true;
}

bool CReportLogPrefetch::ReadLine(StringView& out) {
  const std::uint16_t* tabs = nullptr;
  int tabCount = 0;
  return ReadLine(out, tabs, tabCount);
}

bool CReportLogPrefetch::ReadLine(StringView& out, const std::uint16_t*& tabs, int& tabCount) {
  while (current_) {
    if (line_ < current_->lines.size()) {
      const Line& line = current_->lines[line_++];
      out = StringView(current_->text.data() + line.begin, line.end - line.begin);
      tabs = line.tabs;
      tabCount = line.tabCount == kTabsUnknown ? -1 : line.tabCount;
      return true;
    }
    const bool last = current_->last;
    const int failure = current_->failure;
    const std::size_t file = current_->file;
    Recycle(std::move(current_));
    line_ = 0;
    if (last) {
      failure_ = failure;
      return false;
    }
    current_ = NextBlock();
    if (!current_ || current_->file != file) {
      // The thread could not go on with this file.
      if (current_) Recycle(std::move(current_));
      failure_ = ENOMEM;
      return false;
    }
  }
  return false;
}

}  // namespace zor
