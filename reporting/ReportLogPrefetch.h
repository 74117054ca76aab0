// Reads the day files a report is going to read in a second thread, in their order, while the
// engine collects and writes the lines that came before. A UTF-16LE file waits in blocks of its
// text as read, split into lines in place by the reading side; an 8-bit file in blocks of lines.
// Only a few blocks are read ahead, so memory stays near one day's log however long the period.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/String.h"
#include "reporting/ReportLogReader.h"

namespace zor {

class CReportLogPrefetch {
 public:
  static constexpr std::size_t kBlockUnits = std::size_t{1} << 16;
  static constexpr std::size_t kBlocksAhead = 8;
  // How many of a line's first TABs are found with it.
  static constexpr int kLeadingTabs = 9;

  // blockUnits: text units of lines gathered before a block of them is handed over; chunkBytes:
  // passed to the reader, and what a raw block holds (tests make both small to put every
  // boundary everywhere).
  explicit CReportLogPrefetch(std::size_t blockUnits = kBlockUnits,
                              std::size_t chunkBytes = CReportLogReader::kChunkBytes);
  ~CReportLogPrefetch();
  CReportLogPrefetch(const CReportLogPrefetch&) = delete;
  CReportLogPrefetch& operator=(const CReportLogPrefetch&) = delete;

  // Begins reading these files, in this order; a plan begun before is given up. Without a
  // thread nothing is planned (the caller then reads the files itself).
  void Start(std::vector<String> paths);
  // Gives up the plan and waits for the thread.
  void Stop();

  // Turns to the planned file `path` (planned files before it are passed over). False when it is
  // not among the files still ahead; else `opened` is the reader's answer to opening it.
  bool Take(const String& path, int& opened);
  // The next line of the file taken, valid until the next call; false at its end or once its
  // reading failed (Failure tells why, as the reader's Failure does).
  bool ReadLine(StringView& out);
  // The same with where the line's first TABs are (at most kLeadingTabs, fewer when it has
  // fewer), as offsets into the line; `tabCount` is -1 when they were not looked for.
  bool ReadLine(StringView& out, const std::uint32_t*& tabs, int& tabCount);
  int Failure() const { return failure_; }

 private:
  struct Block {
    std::size_t file = 0;
    int opened = 0;
    int failure = 0;
    bool last = false;  // the file's last block
    // The file's code units as read (the first `length` of text), lines not yet found; else
    // whole lines one after another in text.
    bool raw = false;
    std::size_t length = 0;
    String text;
    std::vector<std::uint32_t> ends;  // where each line ends in text
  };

  void Work();
  void ReadFile(std::size_t index, CReportLogReader& reader);
  std::unique_ptr<Block> NewBlock(std::size_t file);
  // False when the plan was given up.
  bool Hand(std::unique_ptr<Block> block);
  // The next block, waiting for it; nullptr when the thread ended without one.
  std::unique_ptr<Block> NextBlock();
  void Recycle(std::unique_ptr<Block> block);
  // The next line of a raw block; false when the block holds no more (its unfinished line then
  // waits in carry_) or the line is too long (failure_).
  bool SplitLine(StringView& out);

  const std::size_t blockUnits_;
  const std::size_t chunkBytes_;
  std::vector<String> paths_;
  std::thread thread_;
  std::mutex mutex_;
  // Each side is woken only while it waits: a wake-up costs a system call.
  std::condition_variable filled_;
  std::condition_variable room_;
  bool readerWaits_ = false;
  bool workerWaits_ = false;
  std::deque<std::unique_ptr<Block>> ready_;
  std::vector<std::unique_ptr<Block>> spare_;
  std::atomic<bool> stop_{false};
  bool finished_ = false;  // the thread handed over all it will

  // The reading side.
  std::size_t nextFile_ = 0;
  std::unique_ptr<Block> current_;
  std::size_t line_ = 0;  // the next line of a block of lines, the next unit of a raw block
  String carry_;          // the start of a line that goes on in the next raw block
  bool carried_ = false;  // the line handed out last is in carry_
  int failure_ = 0;
  int tabCount_ = -1;  // of the line handed out last
  std::uint32_t tabs_[kLeadingTabs];
};

}  // namespace zor
