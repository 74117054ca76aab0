#include "reporting/ReportLogPrefetch.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace zor {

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
  changed_.notify_all();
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
  changed_.notify_all();
}

void CReportLogPrefetch::ReadFile(std::size_t index, CReportLogReader& reader) {
  std::unique_ptr<Block> block = NewBlock(index);
  block->opened = reader.Open(paths_[index]);
  if (block->opened == 0) {
    StringView line;
    while (reader.ReadLine(line)) {
      if (block->text.size() + line.size() > blockUnits_ && !block->ends.empty()) {
        if (!Hand(std::move(block))) return;
        block = NewBlock(index);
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
  block->text.clear();
  block->ends.clear();
  block->text.reserve(blockUnits_);
  return block;
}

bool CReportLogPrefetch::Hand(std::unique_ptr<Block> block) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || ready_.size() < kBlocksAhead; });
    if (stop_) return false;
    ready_.push_back(std::move(block));
  }
  changed_.notify_all();
  return true;
}

std::unique_ptr<CReportLogPrefetch::Block> CReportLogPrefetch::NextBlock() {
  std::unique_ptr<Block> block;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (ready_.empty()) return nullptr;
    block = std::move(ready_.front());
    ready_.pop_front();
  }
  changed_.notify_all();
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
  while (current_) {
    if (line_ < current_->ends.size()) {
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
