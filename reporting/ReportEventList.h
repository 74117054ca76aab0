// The events of a report in report order, with an index that places a new event and finds the
// borrows it repeats without walking the whole list. The events live in chunks that are kept
// when the list is emptied, so that the next day's events reuse them and their text storage.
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
#include "reporting/ReportUser.h"

namespace zor {

class CReportEventList {
 public:
  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CReportUser;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const CReportUser*, CReportUser*>;
    using reference = std::conditional_t<kConst, const CReportUser&, CReportUser&>;

    Iterator() = default;
    reference operator*() const { return list_->At(index_); }
    pointer operator->() const { return &list_->At(index_); }
    Iterator& operator++() {
      index_ = list_->next_[index_];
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
  };
  using const_iterator = Iterator<true>;
  // Writing completes events as it reaches them (CReportUser::Complete).
  using iterator = Iterator<false>;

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
  bool Insert(CReportUser&& event, bool sortByOrigin, bool startSeen);
  // The same in two steps without making a new event: fill the slot (every field: it holds an
  // earlier event), then place it. A dropped event leaves the slot for the next one.
  CReportUser& NextSlot();
  bool PlaceNext(bool sortByOrigin, bool startSeen);
  // Adds the event at the end, whatever it is.
  void Append(CReportUser&& event);
  // Empties the list; the storage stays for the next events.
  void Clear();

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  const_iterator begin() const { return const_iterator(this, head_); }
  const_iterator end() const { return const_iterator(this, kNone); }
  iterator begin() { return iterator(this, head_); }
  iterator end() { return iterator(this, kNone); }

  // Date 1 when it is valid, else the timestamp, in linear days.
  static double ReferenceTime(const CReportUser& event);
  // Less than 59.5 seconds apart: the difference in days, plus half a second with its sign,
  // times 1440, truncated, is 0.
  static bool SameMinute(double a, double b);

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint32_t kChunkShift = 10;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkShift;

  struct Key {
    String user;
    String domain;
    String computer;
  };
  struct KeyView {
    StringView user;
    StringView domain;
    StringView computer;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const;
    std::size_t operator()(const Key& k) const {
      return (*this)(KeyView{k.user, k.domain, k.computer});
    }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView View(const Key& k) { return {k.user, k.domain, k.computer}; }
    static KeyView View(const KeyView& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const KeyView x = View(a);
      const KeyView y = View(b);
      return x.user == y.user && x.domain == y.domain && x.computer == y.computer;
    }
  };
  // One user's events: the first and last of them in list order, and the reference times of
  // their borrows, all together and by log source.
  struct Block {
    std::uint32_t first = kNone;
    std::uint32_t last = kNone;
    std::multiset<double> borrows;
    std::map<std::int32_t, std::multiset<double>> borrowsBySource;
  };

  // The events' storage: chunks of kChunkSize events carved from large regions that the
  // system may back with huge pages, so that a year of events does not page-fault its way in
  // one small page at a time.
  class ChunkStore {
   public:
    ChunkStore() = default;
    ~ChunkStore() { Reset(); }
    ChunkStore(ChunkStore&& other) noexcept { *this = std::move(other); }
    ChunkStore& operator=(ChunkStore&& other) noexcept;
    ChunkStore(const ChunkStore&) = delete;
    ChunkStore& operator=(const ChunkStore&) = delete;

    // A further chunk of default events; throws std::bad_alloc.
    void Add();
    std::size_t size() const { return chunks_.size(); }
    CReportUser* operator[](std::size_t i) const { return chunks_[i]; }
    // Destroys every event and gives the storage back.
    void Reset();

   private:
    struct Region {
      void* base;
      std::size_t bytes;
    };
    std::vector<CReportUser*> chunks_;
    std::vector<Region> regions_;
    std::size_t regionUsed_ = 0;  // bytes of the last region taken by chunks
  };

  CReportUser& At(std::uint32_t index) const {
    return chunks_[index >> kChunkShift][index & (kChunkSize - 1)];
  }
  // The user's block, made empty when the user has none yet (`made` tells).
  Block& BlockOf(const CReportUser& event, bool& made);
  static bool HasSameMinute(const std::multiset<double>& times, double reference);
  void Link(std::uint32_t index, std::uint32_t after);
  // Events added at the end need no block unless they are borrows; the blocks' first and last
  // events are set again from the list before a grouped placement needs them.
  void AddAtEnd(std::uint32_t index, const CReportUser& event);
  void RestoreBlockEnds();
  void NoteBorrow(Block& block, const CReportUser& event);

  ChunkStore chunks_;
  std::vector<std::uint32_t> next_;
  std::uint32_t used_ = 0;  // slots holding events (placed or dropped ones are reused)
  std::uint32_t head_ = kNone;
  std::uint32_t tail_ = kNone;
  std::size_t count_ = 0;
  bool endsStale_ = false;  // some blocks' first and last events are not noted
  std::unordered_map<Key, Block, KeyHash, KeyEqual> blocks_;
};

}  // namespace zor
