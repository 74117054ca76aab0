#include "reporting/ReportEventList.h"

#include <cmath>
#include <functional>
#include <iterator>

#include "reporting/LogDateTime.h"

namespace zor {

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
  other.chunks_.clear();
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

std::size_t CReportEventList::KeyHash::operator()(const KeyView& k) const {
  const std::hash<StringView> hash;
  std::size_t h = hash(k.user);
  h = h * 31 + hash(k.domain);
  return h * 31 + hash(k.computer);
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
    chunks_.push_back(std::make_unique<CReportUser[]>(kChunkSize));
    next_.resize(chunks_.size() * kChunkSize, kNone);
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

bool CReportEventList::PlaceNext(bool sortByOrigin, bool startSeen) {
  const std::uint32_t index = used_;
  const CReportUser& event = At(index);
  const bool borrow = event.action == kActionBorrow;
  const KeyView key{event.user, event.domain, event.computer};
  auto found = blocks_.find(key);

  if (sortByOrigin || found == blocks_.end()) {
    if (sortByOrigin && borrow && startSeen && found != blocks_.end()) {
      const auto& bySource = found->second.borrowsBySource;
      auto source = bySource.find(event.logSource);
      if (source != bySource.end() && HasSameMinute(source->second, ReferenceTime(event)))
        return false;
    }
    if (found == blocks_.end()) {
      found = blocks_.emplace(Key{event.user, event.domain, event.computer}, Block{}).first;
      found->second.first = index;
    }
    ++used_;
    Link(index, kNone);
    found->second.last = index;
    NoteBorrow(found->second, event);
    return true;
  }

  Block& block = found->second;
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
  const CReportUser& placed = At(index);
  auto found = blocks_.find(KeyView{placed.user, placed.domain, placed.computer});
  if (found == blocks_.end()) {
    found = blocks_.emplace(Key{placed.user, placed.domain, placed.computer}, Block{}).first;
    found->second.first = index;
  }
  ++used_;
  Link(index, kNone);
  found->second.last = index;
  NoteBorrow(found->second, placed);
}

void CReportEventList::Clear() {
  blocks_.clear();
  used_ = 0;
  head_ = tail_ = kNone;
  count_ = 0;
}

}  // namespace zor
