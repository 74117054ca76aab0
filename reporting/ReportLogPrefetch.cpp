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

// The first line feed in p[i, n), sixteen units at a time where the processor allows; n when
// there is none. The TABs before it are noted in `tabs` (absolute places) up to `limit`.
std::size_t FindLineFeed(const char16_t* p, std::size_t i, std::size_t n, std::size_t* tabs,
                         int& tabCount, int limit) {
  int count = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi16(u'\n');
  const __m128i tab = _mm_set1_epi16(u'\t');
  // One mask bit per unit; the TABs only while more are wanted, in the same pass.
  for (; i + 16 <= n; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    const auto feeds = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, lf), _mm_cmpeq_epi16(high, lf))));
    if (count < limit) {
      auto found = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_packs_epi16(_mm_cmpeq_epi16(low, tab), _mm_cmpeq_epi16(high, tab))));
      // Only the TABs before the line feed.
      if (feeds != 0) found &= (feeds & (0u - feeds)) - 1u;
      while (found != 0 && count < limit) {
        tabs[count++] = i + static_cast<std::size_t>(std::countr_zero(found));
        found &= found - 1;
      }
    }
    if (feeds != 0) {
      tabCount = count;
      return i + static_cast<std::size_t>(std::countr_zero(feeds));
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == u'\n') break;
    if (p[i] == u'\t' && count < limit) tabs[count++] = i;
  }
  tabCount = count;
  return i;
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
  carry_.clear();
  carried_ = false;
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
    // The text goes over as read, a read's worth a block; the reading side finds the lines.
    const std::size_t units = std::max<std::size_t>(chunkBytes_ / 2, 1);
    for (;;) {
      block->raw = true;
      if (block->text.size() < units) block->text.resize(units);
      if (!reader.ReadUnits(block->text.data(), units, block->length)) break;
      if (!Hand(std::move(block))) return;
      block = NewBlock(index);
    }
    block->failure = reader.Failure();
    reader.Close();
  } else if (block->opened == 0) {
    block->text.clear();
    StringView line;
    while (reader.ReadLine(line)) {
      if (block->text.size() + line.size() > blockUnits_ && !block->ends.empty()) {
        if (!Hand(std::move(block))) return;
        block = NewBlock(index);
        block->text.clear();
      }
      block->text.append(line);
      block->ends.push_back(static_cast<std::uint32_t>(block->text.size()));
    }
    block->failure = reader.Failure();
    reader.Close();
  }
  block->last = true;
  Hand(std::move(block));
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
  block->raw = false;
  block->length = 0;
  block->ends.clear();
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
    // The thread goes on once half the blocks are taken, and then fills them in one go: a
    // wake-up a block would cost a system call each, and leave little ahead when it comes late.
    wake = workerWaits_ && ready_.size() <= kBlocksAhead / 2;
  }
  if (wake) room_.notify_one();
  return block;
}

void CReportLogPrefetch::Recycle(std::unique_ptr<Block> block) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Every block is used again: fresh memory costs a page fault per page.
  if (spare_.size() < kBlocksAhead + 2) spare_.push_back(std::move(block));
}

bool CReportLogPrefetch::Take(const String& path, int& opened) {
  const auto ahead =
      std::find(paths_.begin() + static_cast<std::ptrdiff_t>(nextFile_), paths_.end(), path);
  if (ahead == paths_.end()) return false;
  const auto index = static_cast<std::size_t>(ahead - paths_.begin());
  nextFile_ = index + 1;
  failure_ = 0;
  line_ = 0;
  carry_.clear();
  carried_ = false;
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

bool CReportLogPrefetch::SplitLine(StringView& out) {
  const char16_t* data = current_->text.data();
  const std::size_t length = current_->length;
  std::size_t tabs[kLeadingTabs];
  int tabCount = 0;
  const std::size_t first = line_;
  const std::size_t at = FindLineFeed(data, line_, length, tabs, tabCount, kLeadingTabs);
  if (at == length) {
    carry_.append(data + line_, length - line_);
    line_ = length;
    // As the reader: a line that has gone on this long is refused before its end is seen.
    if (carry_.size() > kMaxLineUnits) failure_ = kLineTooLong;
    return false;
  }
  StringView line(data + line_, at - line_);
  line_ = at + 1;
  if (!carry_.empty()) {
    carry_.append(line);
    line = carry_;
    carried_ = true;
    tabCount_ = -1;  // the TABs of the part in the block before are not known here
  } else {
    tabCount_ = tabCount;
    for (int i = 0; i < tabCount; ++i) tabs_[i] = static_cast<std::uint32_t>(tabs[i] - first);
  }
  if (line.size() > kMaxLineUnits) {
    failure_ = kLineTooLong;
    return false;
  }
  // Every carriage return before the line feed belongs to the terminator.
  while (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  out = line;
  return true;
}

bool CReportLogPrefetch::ReadLine(StringView& out) {
  const std::uint32_t* tabs = nullptr;
  int tabCount = 0;
  return ReadLine(out, tabs, tabCount);
}

bool CReportLogPrefetch::ReadLine(StringView& out, const std::uint32_t*& tabs, int& tabCount) {
  tabs = tabs_;
  tabCount = -1;
  if (carried_) {
    carry_.clear();
    carried_ = false;
  }
  while (current_) {
    if (current_->raw) {
      try {
        if (SplitLine(out)) {
          tabCount = tabCount_;
          return true;
        }
      } catch (const std::bad_alloc&) {
        failure_ = ENOMEM;
      }
      if (failure_ != 0) {
        Recycle(std::move(current_));
        return false;
      }
    } else if (line_ < current_->ends.size()) {
      const std::uint32_t begin = line_ == 0 ? 0 : current_->ends[line_ - 1];
      out = StringView(current_->text.data() + begin, current_->ends[line_] - begin);
      ++line_;
      return true;
    }
    const bool last = current_->last;
    const int failure = current_->failure;
    const std::size_t file = current_->file;
    Recycle(std::move(current_));
    line_ = 0;
    if (last) {
      // Text behind the last line feed is no line.
      carry_.clear();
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
