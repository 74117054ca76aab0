// The events of a report in report order, with an index that places a new event and finds the
// borrows it repeats without walking the whole list. A year of events is held at once, so an
// event is kept compact: a small fixed record, its texts in a pool and the rest packed into an
// arena. The storage is kept when the list is emptied, for the next day's events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/String.h"
#include "reporting/ReportEvent.h"
#include "reporting/ReportTextPool.h"
#include "reporting/ReportUser.h"
#include "serverdata/ReportRecord.h"

namespace zor {

class CReportEventList {
 public:
  // Steps through the events in list order; an event is read when it is looked at, so that
  // stepping ahead costs little. kView: the compact view the output reads (its texts and items
  // valid until the next step), else a whole event of its own.
  template <bool kView>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::conditional_t<kView, CReportEvent, CReportUser>;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kView, CReportEvent*, const CReportUser*>;
    using reference = std::conditional_t<kView, CReportEvent&, const CReportUser&>;

    Iterator() = default;
    reference operator*() const {
      if (view_.index_ != index_) {
        list_->DecodeHead(index_, view_);
        if constexpr (!kView) view_.CopyTo(whole_);
      }
      if constexpr (kView) {
        return view_;
      } else {
        return whole_;
      }
    }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      index_ = list_->At(index_).next;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& o) const { return index_ == o.index_; }

   private:
    friend class CReportEventList;
    Iterator(const CReportEventList* list, std::uint32_t index) : list_(list), index_(index) {}
    const CReportEventList* list_ = nullptr;
    std::uint32_t index_ = kNone;
    mutable CReportEvent view_;
    struct Nothing {};
    [[no_unique_address]] mutable std::conditional_t<kView, Nothing, CReportUser> whole_;
  };
  using const_iterator = Iterator<false>;
  // Writing completes events as it reaches them (CReportEvent::Complete).
  using view_iterator = Iterator<true>;
  struct ViewRange {
    const CReportEventList* list;
    view_iterator begin() const { return view_iterator(list, list->head_); }
    view_iterator end() const { return view_iterator(list, kNone); }
  };

  CReportEventList();
  ~CReportEventList();
  CReportEventList(CReportEventList&&) noexcept;
  CReportEventList& operator=(CReportEventList&&) noexcept;
  CReportEventList(const CReportEventList&) = delete;
  CReportEventList& operator=(const CReportEventList&) = delete;

  // Places the event by the report's order rules and returns true, or drops it as the repeat of
  // a borrow of the same minute and returns false. With sortByOrigin events stay in arrival
  // order; otherwise the events of one user (name, domain and computer) form a block in the
  // order of the user's first event, a later borrow going to the end of the block and any other
  // later event directly behind the block's first. Repeats are looked for only once startSeen.
  bool Insert(const CReportUser& event, bool sortByOrigin, bool startSeen);
  // The same in two steps: fill the next event from a parsed record, then place it. A dropped
  // event gives its storage back to the next one.
  void FillNext(const CReportRecord& record, std::int32_t source);
  // Log lines are many and few of them are written: the next event may be filled from the
  // leading fields of its line (CReportRecord::ParseLineHead with texts, numbers read) and keep
  // the text of the others (`rest`), read when the event is written. A borrow is read whole
  // at once, as it is placed by its action time.
  void FillNextHead(const CReportRecord& head, const CReportRecord::LeadingTexts& texts,
                    StringView rest, std::int32_t source);
  // The action of the event filled last.
  std::int32_t NextAction() const { return At(used_).action; }
  bool PlaceNext(bool sortByOrigin, bool startSeen);
  // Adds the event at the end, whatever it is.
  void Append(const CReportUser& event);
  // Empties the list; the storage stays for the next events.
  void Clear();

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  const_iterator begin() const { return const_iterator(this, head_); }
  const_iterator end() const { return const_iterator(this, kNone); }
  // The events as the output reads them.
  ViewRange Views() const { return ViewRange{this}; }

  // Date 1 when it is valid, else the timestamp, in linear days.
  static double ReferenceTime(const CReportUser& event);
  // Less than 59.5 seconds apart: the difference in days, plus half a second with its sign,
  // times 1440, truncated, is 0.
  static bool SameMinute(double a, double b);

 private:
  friend class CReportEvent;
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint32_t kChunkShift = 14;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkShift;

  // The fixed part of an event; the rest (its tail, or the text it is read from) lies in the
  // arena, its texts in the pool.
  struct Record {
    double timestamp;  // 0 when invalid
    std::int32_t eventId;
    std::int32_t userId;
    std::int32_t action;
    std::int32_t logSource;
    std::uint32_t user;
    std::uint32_t domain;
    std::uint32_t computer;
    std::uint32_t hostId;
    std::uint32_t next;
    std::uint32_t tailBlock;
    std::uint32_t tailOffset;
    std::uint8_t flags;
  };
  static constexpr std::uint8_t kTimestampValid = 1;
  static constexpr std::uint8_t kTailIsText = 2;  // the tail is the line's text, not yet read

  // Byte storage in blocks that are kept for reuse; a piece never spans two blocks.
  class Arena {
   public:
    struct Mark {
      std::uint32_t block = 0;
      std::size_t used = 0;
    };
    // Where `bytes` bytes go; throws std::bad_alloc.
    std::uint8_t* Put(std::size_t bytes, std::uint32_t& block, std::uint32_t& offset);
    const std::uint8_t* At(std::uint32_t block, std::uint32_t offset) const {
      return blocks_[block].data.get() + offset;
    }
    Mark Here() const { return Mark{current_, used_}; }
    void Back(const Mark& mark) {
      current_ = mark.block;
      used_ = mark.used;
    }
    void Clear() { Back(Mark{}); }

   private:
    struct Block {
      std::unique_ptr<std::uint8_t[]> data;
      std::size_t size = 0;
    };
    std::vector<Block> blocks_;
    std::uint32_t current_ = 0;
    std::size_t used_ = 0;
  };

  struct Key {
    std::uint32_t user;
    std::uint32_t domain;
    std::uint32_t computer;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  // One user's events: the first and last of them in list order, and the reference times of
  // their borrows, all together and by log source.
  struct Block {
    std::uint32_t first = kNone;
    std::uint32_t last = kNone;
    std::multiset<double> borrows;
    std::map<std::int32_t, std::multiset<double>> borrowsBySource;
  };

  Record& At(std::uint32_t index) {
    return chunks_[index >> kChunkShift][index & (kChunkSize - 1)];
  }
  const Record& At(std::uint32_t index) const {
    return chunks_[index >> kChunkShift][index & (kChunkSize - 1)];
  }
  static Key KeyOf(const Record& r) { return Key{r.user, r.domain, r.computer}; }
  // The record of the next slot, made when needed; its storage in the arena is noted for a drop.
  Record& StartNext();
  void FillHeadFields(Record& r, std::int32_t eventId, std::int32_t userId,
                      const DateTimeValue& timestamp, std::int32_t action, std::int32_t source,
                      StringView user, StringView domain, StringView computer, StringView hostId);
  // The tail of a complete event into the arena.
  void PutTail(Record& r, std::int32_t statusCode, std::int32_t failedSystem,
               std::int32_t failedModule, std::int32_t messageCode, StringView actor,
               std::int32_t singleLog, bool pool, const DateTimeValue& date1,
               const DateTimeValue& date2, const DateTimeValue& date3, StringView bundle,
               const std::vector<CSMReport>& systems, const std::vector<CSMReport>& modules);
  void PutTailOf(Record& r, const CReportRecord& record);
  void FillNextFrom(const CReportUser& event);

  void DecodeHead(std::uint32_t index, CReportEvent& view) const;
  void DecodeTail(std::uint32_t index, CReportEvent& view) const;

  // The user's block, made empty when the user has none yet (`made` tells).
  Block& BlockOf(const Record& event, bool& made);
  static bool HasSameMinute(const std::multiset<double>& times, double reference);
  void Link(std::uint32_t index, std::uint32_t after);
  // Events added at the end need no block unless they are borrows; the blocks' first and last
  // events are set again from the list before a grouped placement needs them.
  void AddAtEnd(std::uint32_t index, const Record& event);
  void RestoreBlockEnds();
  void NoteBorrow(Block& block, const Record& event);

  std::vector<std::unique_ptr<Record[]>> chunks_;
  Arena arena_;
  CReportTextPool texts_;
  std::uint32_t used_ = 0;    // slots holding events (placed or dropped ones are reused)
  Arena::Mark nextMark_;      // the arena before the next slot was filled
  double nextReference_ = 0;  // the reference time of the next slot's event
  std::uint32_t head_ = kNone;
  std::uint32_t tail_ = kNone;
  std::size_t count_ = 0;
  bool endsStale_ = false;  // some blocks' first and last events are not noted
  std::unordered_map<Key, Block, KeyHash> blocks_;
  // Working lists of the filling.
  std::vector<CSMReport> systems_;
  std::vector<CSMReport> modules_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zor
