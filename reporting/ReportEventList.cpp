#include "reporting/ReportEventList.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <new>

#include "reporting/LogDateTime.h"
#include "serverdata/LogActions.h"

namespace zor {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kRegionBytes = std::size_t{16} << 20;

}  // namespace

CReportEventList::ChunkStore& CReportEventList::ChunkStore::operator=(ChunkStore&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  chunks_.swap(other.chunks_);
  regions_.swap(other.regions_);
  regionUsed_ = other.regionUsed_;
  other.regionUsed_ = 0;
  return *this;
}

void CReportEventList::ChunkStore::Add() {
  constexpr std::size_t kChunkBytes =
      (kChunkSize * sizeof(CReportUser) + alignof(std::max_align_t) - 1) &
      ~(alignof(std::max_align_t) - 1);
  static_assert(kChunkBytes <= kRegionBytes);
  chunks_.reserve(chunks_.size() + 1);
  if (regions_.empty() || kRegionBytes - regionUsed_ < kChunkBytes) {
    regions_.reserve(regions_.size() + 1);
    // Map a huge page more than needed and keep the aligned middle.
    const std::size_t mapped = kRegionBytes + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + kRegionBytes) {
      ::munmap(reinterpret_cast<void*>(aligned + kRegionBytes), end - aligned - kRegionBytes);
    }
    void* base = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(base, kRegionBytes, MADV_HUGEPAGE);  // a hint; small pages work as well
#endif
    regions_.push_back(Region{base, kRegionBytes});
    regionUsed_ = 0;
  }
  auto* chunk = reinterpret_cast<CReportUser*>(static_cast<unsigned char*>(regions_.back().base) +
                                               regionUsed_);
  // Every member of an event has its default, so the mapped zeros need no second clearing.
  std::uninitialized_default_construct_n(chunk, kChunkSize);
  regionUsed_ += kChunkBytes;
  chunks_.push_back(chunk);
}

void CReportEventList::ChunkStore::Reset() {
  for (CReportUser* chunk : chunks_) std::destroy_n(chunk, kChunkSize);
  for (const Region& region : regions_) ::munmap(region.base, region.bytes);
  chunks_.clear();
  regions_.clear();
  regionUsed_ = 0;
}

CReportEventList::CReportEventList() = default;
CReportEventList::~CReportEventList() = default;

CReportEventList::CReportEventList(CReportEventList&& other) noexcept {
  *this = std::move(other);
}

CReportEventList& CReportEventList::operator=(CReportEventList&& other) noexcept {
  if (this == &other) return *this;
  chunks_ = std::move(other.chunks_);
  next_ = std::move(other.next_);
  blocks_ = std::move(other.blocks_);
  used_ = other.used_;
  head_ = other.head_;
  tail_ = other.tail_;
  count_ = other.count_;
  endsStale_ = other.endsStale_;
  other.chunks_.Reset();
  other.next_.clear();
  other.blocks_.clear();
  other.Clear();
  return *this;
}

double CReportEventList::ReferenceTime(const CReportUser& event) {
  return LinearDays(event.date1.IsValid() ? event.date1 : event.timestamp);
}

bool CReportEventList::SameMinute(double a, double b) {
  double difference = a - b;
  difference += (difference < 0 ? -0.5 : 0.5) / 86400.0;
  return std::trunc(difference * 1440.0) == 0;
}

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Four code units at a time; the length goes in too, so the three texts cannot trade characters.
std::uint64_t HashText(std::uint64_t h, StringView text) {
  const char16_t* p = text.data();
  std::size_t n = text.size();
  h = Mix(h, n);
  for (; n >= 4; n -= 4, p += 4) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    h = Mix(h, v);
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<std::uint64_t>(p[i]) << (16 * i);
  return Mix(h, tail);
}

}  // namespace

std::size_t CReportEventList::KeyHash::operator()(const KeyView& k) const {
  std::uint64_t h = HashText(0x243F6A8885A308D3ull, k.user);
  h = HashText(h, k.domain);
  h = HashText(h, k.computer);
  return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull ^ (h >> 31));
}

// The same-minute test holds on one unbroken run of times around the reference (it only grows
// with the distance), so the nearest time on either side decides.
bool CReportEventList::HasSameMinute(const std::multiset<double>& times, double reference) {
  auto above = times.lower_bound(reference);
  if (above != times.end() && SameMinute(reference, *above)) return true;
  return above != times.begin() && SameMinute(reference, *std::prev(above));
}

void CReportEventList::NoteBorrow(Block& block, const CReportUser& event) {
  if (event.action != kActionBorrow) return;
  const double reference = ReferenceTime(event);
  block.borrows.insert(reference);
  block.borrowsBySource[event.logSource].insert(reference);
}

CReportUser& CReportEventList::NextSlot() {
  if (used_ == chunks_.size() * kChunkSize) {
    chunks_.Add();
    next_.resize(chunks_.size() * kChunkSize, kNone);
  }
  // A slot that is used again has been out of the cache since: ask for the following one and
  // its texts and lists now, while this one is filled.
  if (used_ + 1 < chunks_.size() * kChunkSize) {
    // Collecting writes the leading fields (the texts of a line's leading part end within the
    // first 256 bytes); the others only when the whole line is read at once.
    const CReportUser& following = At(used_ + 1);
    const auto* bytes = reinterpret_cast<const char*>(&following);
    for (std::size_t offset = 0; offset < std::min<std::size_t>(sizeof(CReportUser), 256);
         offset += 64) {
      __builtin_prefetch(bytes + offset, 1);
    }
    __builtin_prefetch(following.user.data(), 1);
    __builtin_prefetch(following.computer.data(), 1);
  }
  return At(used_);
}

// Puts the event of `index` behind `after` (at the end for kNone).
void CReportEventList::Link(std::uint32_t index, std::uint32_t after) {
  if (after == kNone) {
    next_[index] = kNone;
    if (tail_ == kNone) {
      head_ = index;
    } else {
      next_[tail_] = index;
    }
    tail_ = index;
  } else {
    next_[index] = next_[after];
    next_[after] = index;
    if (tail_ == after) tail_ = index;
  }
  ++count_;
}

CReportEventList::Block& CReportEventList::BlockOf(const CReportUser& event, bool& made) {
  auto found = blocks_.find(KeyView{event.user, event.domain, event.computer});
  made = found == blocks_.end();
  if (made) found = blocks_.emplace(Key{event.user, event.domain, event.computer}, Block{}).first;
  return found->second;
}

// Every event at the end of the list is the last of its user; the first is found again by
// RestoreBlockEnds, so an event that is not a borrow does not need its block now.
void CReportEventList::AddAtEnd(std::uint32_t index, const CReportUser& event) {
  if (event.action != kActionBorrow) {
    endsStale_ = true;
    ++used_;
    Link(index, kNone);
    return;
  }
  bool made = false;
  Block& block = BlockOf(event, made);
  if (made) block.first = index;
  ++used_;
  Link(index, kNone);
  block.last = index;
  NoteBorrow(block, event);
}

// A user's events may be spread over the list, but the block's first and last events are the
// user's first and last in list order: one walk sets them.
void CReportEventList::RestoreBlockEnds() {
  for (auto& entry : blocks_) entry.second.first = entry.second.last = kNone;
  for (std::uint32_t index = head_; index != kNone; index = next_[index]) {
    bool made = false;
    Block& block = BlockOf(At(index), made);
    if (block.first == kNone) block.first = index;
    block.last = index;
  }
  endsStale_ = false;
}

bool CReportEventList::PlaceNext(bool sortByOrigin, bool startSeen) {
  const std::uint32_t index = used_;
  const CReportUser& event = At(index);
  const bool borrow = event.action == kActionBorrow;

  if (sortByOrigin) {
    if (borrow && startSeen) {
      auto found = blocks_.find(KeyView{event.user, event.domain, event.computer});
      if (found != blocks_.end()) {
        const auto& bySource = found->second.borrowsBySource;
        auto source = bySource.find(event.logSource);
        if (source != bySource.end() && HasSameMinute(source->second, ReferenceTime(event)))
          return false;
      }
    }
    AddAtEnd(index, event);
    return true;
  }

  if (endsStale_) RestoreBlockEnds();
  bool made = false;
  Block& block = BlockOf(event, made);
  if (made) {
    block.first = index;
    ++used_;
    Link(index, kNone);
    block.last = index;
    NoteBorrow(block, event);
    return true;
  }

  if (!borrow) {
    Link(index, block.first);
    if (block.first == block.last) block.last = index;
  } else {
    if (startSeen && HasSameMinute(block.borrows, ReferenceTime(event))) return false;
    Link(index, block.last);
    block.last = index;
  }
  ++used_;
  NoteBorrow(block, event);
  return true;
}

bool CReportEventList::Insert(CReportUser&& event, bool sortByOrigin, bool startSeen) {
  NextSlot() = std::move(event);
  return PlaceNext(sortByOrigin, startSeen);
}

void CReportEventList::Append(CReportUser&& event) {
  const std::uint32_t index = used_;
  NextSlot() = std::move(event);
  AddAtEnd(index, At(index));
}

void CReportEventList::Clear() {
  blocks_.clear();
  endsStale_ = false;
  used_ = 0;
  head_ = tail_ = kNone;
  count_ = 0;
}

}  // namespace zor
