/*
 * Keeps a report's events in compact form and orders them as the report needs. Each event is a
 * fixed Record in chunked storage with its texts interned in a pool. The remaining fields, the
 * tail, sit in a bump arena, either varint-encoded by PutTail or, for non-borrow lines taken
 * through FillNextHead, as the raw rest of the line. Adding takes two steps: a Fill call writes
 * the slot at used_, then PlaceNext or AddAtEnd links it into a singly linked list and advances
 * used_, or drops a repeated borrow. Readers decode the head with DecodeHead and the tail on
 * demand through CReportEvent::Complete.
 */
#include "reporting/ReportEventList.h"

#include <algorithm>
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

// Tails are packed into blocks of 1 MiB; a tail larger than that gets a block of exactly its own
// size.
constexpr std::size_t kArenaBlock = std::size_t{1} << 20;

}  // namespace

std::uint8_t* CReportEventList::Arena::Put(std::size_t bytes, std::uint32_t& block,
                                           std::uint32_t& offset) {
  // A tail goes at used_ in the current block when it fits, else at offset 0 of the next block, so
  // an event's bytes never straddle two blocks. Blocks left from an earlier fill are reused and
  // are replaced only when smaller than needed.
  std::size_t at = used_;
  if (current_ >= blocks_.size() || blocks_[current_].size < at + bytes) {
    if (current_ < blocks_.size()) ++current_;
    at = 0;
    const std::size_t size = std::max(kArenaBlock, bytes);
    if (current_ == blocks_.size()) {
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(Block{std::make_unique_for_overwrite<std::uint8_t[]>(size), size});
    } else if (blocks_[current_].size < size) {
      blocks_[current_] = Block{std::make_unique_for_overwrite<std::uint8_t[]>(size), size};
    }
  }
  used_ = at + bytes;
  block = current_;
  // A record keeps the block and offset, not a pointer; both stay valid when blocks_ reallocates,
  // because each block's bytes live behind their own unique_ptr.
  offset = static_cast<std::uint32_t>(at);
  return blocks_[current_].data.get() + at;
}

CReportEventList::CReportEventList() = default;
CReportEventList::~CReportEventList() = default;

CReportEventList::CReportEventList(CReportEventList&& other) noexcept {
  *this = std::move(other);
}

CReportEventList& CReportEventList::operator=(CReportEventList&& other) noexcept {
  // A self-move leaves the list untouched. Otherwise the storage is taken, and `other` is emptied
  // and reset by Clear, so it remains a usable empty list.
  if (this == &other) return *this;
  chunks_ = std::move(other.chunks_);
  arena_ = std::move(other.arena_);
  texts_ = std::move(other.texts_);
  blocks_ = std::move(other.blocks_);
  used_ = other.used_;
  nextMark_ = other.nextMark_;
  nextReference_ = other.nextReference_;
  head_ = other.head_;
  tail_ = other.tail_;
  count_ = other.count_;
  endsStale_ = other.endsStale_;
  other.chunks_.clear();
  other.arena_ = Arena();
  other.texts_ = CReportTextPool();
  other.blocks_.clear();
  other.Clear();
  return *this;
}

// The time that repeated borrows are compared by: date1 when valid, else the timestamp, in linear
// days. PutTail derives nextReference_ the same way.
double CReportEventList::ReferenceTime(const CReportUser& event) {
  return LinearDays(event.date1.IsValid() ? event.date1 : event.timestamp);
}

bool CReportEventList::SameMinute(double a, double b) {
  // Two times count as the same minute when they are less than 59.5 seconds apart, because half a
  // second is added away from zero before truncating to whole minutes. A gap of 59.4 s becomes
  // 59.9 s, or 0.998 min, which truncates to 0: the same minute. A gap of 59.6 s becomes 60.1 s,
  // which is 1 min: not the same.
  double difference = a - b;
  difference += (difference < 0 ? -0.5 : 0.5) / 86400.0;
  return std::trunc(difference * 1440.0) == 0;
}

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  // Xors in the value, multiplies, then folds the high bits down, so each key part spreads over
  // the whole hash.
  h ^= v;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The tail's numbers as variable-length unsigned numbers, signed ones zigzagged first.
void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Seven bits per byte, least significant first, with the high bit set on every byte but the
  // last: 300 is written as 0xAC 0x02.
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

void PutSigned(std::vector<std::uint8_t>& out, std::int32_t v) {
  // Zigzag: 0, -1, 1, -2 become 0, 1, 2, 3, so small negative codes also take a single byte.
  const auto u = static_cast<std::uint32_t>(v);
  PutNumber(out, (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
}

void PutDate(std::vector<std::uint8_t>& out, const DateTimeValue& date) {
  // The double's bytes as they lie in memory; TakeDate reads them back the same way in this
  // process.
  const double value = date.Value();
  std::uint8_t raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  out.insert(out.end(), raw, raw + sizeof raw);
}

std::uint32_t TakeNumber(const std::uint8_t*& p) {
  std::uint32_t v = 0;
  for (int shift = 0;; shift += 7) {
    // Stops at the first byte below 0x80, the last byte PutNumber wrote. Nothing bounds the read,
    // so `p` must point at bytes that PutTail produced.
    const std::uint8_t byte = *p++;
    v |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return v;
  }
}

std::int32_t TakeSigned(const std::uint8_t*& p) {
  const std::uint32_t u = TakeNumber(p);
  // Undoes the zigzag: u = 3 gives (3 >> 1) ^ 0xFFFFFFFF = -2.
  return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1)));
}

DateTimeValue TakeDate(const std::uint8_t*& p) {
  double value;
  std::memcpy(&value, p, sizeof value);
  p += sizeof value;
  return DateTimeValue(value);
}

// Bits of the tail's first byte: the pool flag and which of the three dates follow, so an invalid
// date takes no bytes.
constexpr std::uint8_t kPool = 1;
constexpr std::uint8_t kDate1 = 2;
constexpr std::uint8_t kDate2 = 4;
constexpr std::uint8_t kDate3 = 8;

}  // namespace

std::size_t CReportEventList::KeyHash::operator()(const Key& k) const {
  // The key's user field is mixed first, then the domain and computer fields packed into one
  // 64-bit word.
  std::uint64_t h = Mix(0x243F6A8885A308D3ull, k.user);
  h = Mix(h, (static_cast<std::uint64_t>(k.domain) << 32) | k.computer);
  return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull ^ (h >> 31));
}

// The same-minute test holds on one unbroken run of times around the reference (it only grows
// with the distance), so the nearest time on either side decides.
bool CReportEventList::HasSameMinute(const std::multiset<double>& times, double reference) {
  auto above = times.lower_bound(reference);
  if (above != times.end() && SameMinute(reference, *above)) return true;
  return above != times.begin() && SameMinute(reference, *std::prev(above));
}

void CReportEventList::NoteBorrow(Block& block, const Record& event) {
  // Borrow times are kept twice, over all sources and per log source, because PlaceNext's two
  // modes compare against one or the other; nextReference_ is the time PutTail has just derived.
  if (event.action != kActionBorrow) return;
  block.borrows.insert(nextReference_);
  block.borrowsBySource[event.logSource].insert(nextReference_);
}

// ---------------------------------------------------------------------------------------------
// Filling

CReportEventList::Record& CReportEventList::StartNext() {
  // Records sit in fixed chunks behind unique_ptr, so growing chunks_ moves only pointers and a
  // Record& that was handed out stays valid. A chunk is added only when every slot below used_ is
  // taken, so slots left by Clear or by a dropped event are filled again.
  if (used_ == chunks_.size() * kChunkSize) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(std::make_unique_for_overwrite<Record[]>(kChunkSize));
  }
  // The arena position before this event's tail, which PlaceNext hands back if the event is
  // dropped. nextReference_ is reset here and set again only by PutTail.
  nextMark_ = arena_.Here();
  nextReference_ = 0;
  // The slot is written but not yet counted: used_ advances only when the event is placed.
  return At(used_);
}

void CReportEventList::FillHeadFields(Record& r, std::int32_t eventId, std::int32_t userId,
                                      const DateTimeValue& timestamp, std::int32_t action,
                                      std::int32_t source, StringView user, StringView domain,
                                      StringView computer, StringView hostId) {
  // An invalid timestamp is stored as 0 with kTimestampValid clear, so DecodeHead turns it back
  // into an invalid value. Assigning the flags also clears a kTailIsText left from an earlier use
  // of the slot.
  r.timestamp = timestamp.IsValid() ? timestamp.Value() : 0;
  r.flags = timestamp.IsValid() ? kTimestampValid : 0;
  r.eventId = eventId;
  r.userId = userId;
  r.action = action;
  r.logSource = source;
  // Each text is stored as the number texts_.Intern gives for it; DecodeHead turns the number back
  // with texts_.Text.
  r.user = texts_.Intern(user);
  r.domain = texts_.Intern(domain);
  r.computer = texts_.Intern(computer);
  r.hostId = texts_.Intern(hostId);
  r.next = kNone;
  r.tailBlock = 0;
  r.tailOffset = 0;
}

void CReportEventList::PutTail(Record& r, std::int32_t statusCode, std::int32_t failedSystem,
                               std::int32_t failedModule, std::int32_t messageCode,
                               StringView actor, std::int32_t singleLog, bool pool,
                               const DateTimeValue& date1, const DateTimeValue& date2,
                               const DateTimeValue& date3, StringView bundle,
                               const std::vector<CSMReport>& systems,
                               const std::vector<CSMReport>& modules) {
  // The tail is built in the member scratch bytes_, then copied into the arena in one piece. Its
  // layout is: the flags, five zigzag numbers, the actor and bundle text numbers, the valid dates,
  // the two item counts, then seven zigzag numbers per item, systems first. DecodeTail reads in
  // the same order, so the two must change together.
  std::vector<std::uint8_t>& out = bytes_;
  out.clear();
  const std::uint8_t flags = (pool ? kPool : 0) | (date1.IsValid() ? kDate1 : 0) |
                             (date2.IsValid() ? kDate2 : 0) | (date3.IsValid() ? kDate3 : 0);
  out.push_back(flags);
  PutSigned(out, statusCode);
  PutSigned(out, failedSystem);
  PutSigned(out, failedModule);
  PutSigned(out, messageCode);
  PutSigned(out, singleLog);
  PutNumber(out, texts_.Intern(actor));
  PutNumber(out, texts_.Intern(bundle));
  if (date1.IsValid()) PutDate(out, date1);
  if (date2.IsValid()) PutDate(out, date2);
  if (date3.IsValid()) PutDate(out, date3);
  PutNumber(out, static_cast<std::uint32_t>(systems.size()));
  PutNumber(out, static_cast<std::uint32_t>(modules.size()));
  for (const auto* list : {&systems, &modules}) {
    for (const CSMReport& item : *list) {
      for (std::int32_t v : {item.number, item.issued, item.borrowIssued, item.inUse, item.borrowed,
                             item.value5, item.changing}) {
        PutSigned(out, v);
      }
    }
  }
  std::uint8_t* at = arena_.Put(out.size(), r.tailBlock, r.tailOffset);
  std::memcpy(at, out.data(), out.size());
  r.flags &= static_cast<std::uint8_t>(~kTailIsText);
  const DateTimeValue timestamp =
      (r.flags & kTimestampValid) != 0 ? DateTimeValue(r.timestamp) : DateTimeValue();
  // The reference time is in linear days, so the same-minute test also holds for dates before the
  // automation epoch.
  nextReference_ = LinearDays(date1.IsValid() ? date1 : timestamp);
}

void CReportEventList::PutTailOf(Record& r, const CReportRecord& record) {
  std::int32_t messageCode = 0;
  const String actor = record.GetActor(messageCode);
  std::int32_t singleLog = 0;
  DateTimeValue date1;
  DateTimeValue date2;
  DateTimeValue date3;
  record.GetDateGroup(singleLog, date1, date2, date3);
  // systems_ and modules_ are member scratch vectors, cleared and refilled for each record so that
  // their capacity is kept from one event to the next.
  systems_.clear();
  modules_.clear();
  record.GetItemList0(systems_);
  record.GetItemList1(modules_);
  PutTail(r, record.GetStatusCode(), record.GetReference0(), record.GetReference1(), messageCode,
          actor, singleLog, record.flag10, date1, date2, date3, record.bundle, systems_, modules_);
}

void CReportEventList::FillNext(const CReportRecord& record, std::int32_t source) {
  Record& r = StartNext();
  FillHeadFields(r, record.eventId, record.userId, record.timestamp, record.action, source,
                 record.user, record.domain, record.computer, record.userHostId);
  PutTailOf(r, record);
}

void CReportEventList::FillNextHead(const CReportRecord& head,
                                    const CReportRecord::LeadingTexts& texts, StringView rest,
                                    std::int32_t source) {
  Record& r = StartNext();
  FillHeadFields(r, head.eventId, head.userId, head.timestamp, head.action, source, texts.user,
                 texts.domain, texts.computer, texts.userHostId);
  // A borrow's tail is parsed now because PlaceNext needs its reference time for the same-minute
  // test; other events keep the rest of their line as text, parsed only when they are read.
  if (head.action == kActionBorrow) {
    // One record per thread serves every such reading; its strings keep their storage.
    thread_local CReportRecord tail;
    tail.ParseLineRest(rest, CReportRecord::kLeadingFields);
    PutTailOf(r, tail);
    return;
  }
  // Stored as a 32-bit count of UTF-16 units followed by the units; kTailIsText tells DecodeTail
  // which form the tail has.
  const auto units = static_cast<std::uint32_t>(rest.size());
  std::uint8_t* at =
      arena_.Put(sizeof units + rest.size() * sizeof(char16_t), r.tailBlock, r.tailOffset);
  std::memcpy(at, &units, sizeof units);
  std::memcpy(at + sizeof units, rest.data(), rest.size() * sizeof(char16_t));
  r.flags |= kTailIsText;
}

// ---------------------------------------------------------------------------------------------
// Reading

void CReportEventList::DecodeHead(std::uint32_t index, CReportEvent& view) const {
  const Record& r = At(index);
  // Only the head is decoded; complete_ is cleared so that Complete reads the tail from this list
  // at this index when asked.
  view.list_ = this;
  view.index_ = index;
  view.complete_ = false;
  view.eventId = r.eventId;
  view.userId = r.userId;
  view.timestamp = (r.flags & kTimestampValid) != 0 ? DateTimeValue(r.timestamp) : DateTimeValue();
  view.action = r.action;
  view.logSource = r.logSource;
  view.user = texts_.Text(r.user);
  view.domain = texts_.Text(r.domain);
  view.computer = texts_.Text(r.computer);
  view.hostId = texts_.Text(r.hostId);
}

void CReportEventList::DecodeTail(std::uint32_t index, CReportEvent& view) const {
  const Record& r = At(index);
  const std::uint8_t* p = arena_.At(r.tailBlock, r.tailOffset);
  std::vector<CSMReport>& items = view.items_;
  items.clear();
  std::size_t systemCount = 0;
  if ((r.flags & kTailIsText) != 0) {
    // Read the rest of the line now; the event stays as it was kept, for a later section.
    thread_local String text;
    thread_local CReportRecord tail;
    std::uint32_t units = 0;
    std::memcpy(&units, p, sizeof units);
    text.resize(units);
    std::memcpy(text.data(), p + sizeof units, units * sizeof(char16_t));
    tail.ParseLineRest(text, CReportRecord::kLeadingFields);
    view.statusCode = tail.GetStatusCode();
    view.failedSystem = tail.GetReference0();
    view.failedModule = tail.GetReference1();
    // The actor and bundle are copied into the view's own strings, because the thread_local record
    // is overwritten by the next event read on this thread.
    view.actorText_ = tail.GetActor(view.messageCode);
    view.actor = view.actorText_;
    view.date3 = DateTimeValue();
    tail.GetDateGroup(view.singleLog, view.date1, view.date2, view.date3);
    view.bundleText_ = tail.bundle;
    view.bundle = view.bundleText_;
    view.pool = tail.flag10;
    // Systems and modules share one vector, systems first; systemCount marks where they split.
    tail.GetItemList0(items);
    systemCount = items.size();
    tail.GetItemList1(items);
  } else {
    // Fields are taken in exactly the order PutTail wrote them.
    const std::uint8_t flags = *p++;
    view.statusCode = TakeSigned(p);
    view.failedSystem = TakeSigned(p);
    view.failedModule = TakeSigned(p);
    view.messageCode = TakeSigned(p);
    view.singleLog = TakeSigned(p);
    view.actor = texts_.Text(TakeNumber(p));
    view.bundle = texts_.Text(TakeNumber(p));
    view.pool = (flags & kPool) != 0;
    view.date1 = (flags & kDate1) != 0 ? TakeDate(p) : DateTimeValue();
    view.date2 = (flags & kDate2) != 0 ? TakeDate(p) : DateTimeValue();
    view.date3 = (flags & kDate3) != 0 ? TakeDate(p) : DateTimeValue();
    systemCount = TakeNumber(p);
    const std::size_t count = systemCount + TakeNumber(p);
    items.resize(count);
    for (CSMReport& item : items) {
      item.number = TakeSigned(p);
      item.issued = TakeSigned(p);
      item.borrowIssued = TakeSigned(p);
      item.inUse = TakeSigned(p);
      item.borrowed = TakeSigned(p);
      item.value5 = TakeSigned(p);
      item.changing = TakeSigned(p);
    }
  }
  // The spans view items_, so they stay valid only while this view lives and is not decoded again.
  view.systems = std::span<const CSMReport>(items.data(), systemCount);
  view.modules = std::span<const CSMReport>(items.data() + systemCount, items.size() - systemCount);
}

void CReportEvent::CompleteTail() {
  list_->DecodeTail(index_, *this);
  complete_ = true;
}

void CReportEvent::CopyTo(CReportUser& event) const {
  // Works on a copy so that a const event can be completed; a copy that is already complete keeps
  // spans into this event's items, which live through the call.
  CReportEvent whole = *this;
  whole.Complete();
  event.eventId = whole.eventId;
  event.userId = whole.userId;
  event.timestamp = whole.timestamp;
  event.action = whole.action;
  event.logSource = whole.logSource;
  event.user.assign(whole.user);
  event.domain.assign(whole.domain);
  event.computer.assign(whole.computer);
  event.hostId.assign(whole.hostId);
  event.statusCode = whole.statusCode;
  event.failedSystem = whole.failedSystem;
  event.failedModule = whole.failedModule;
  event.messageCode = whole.messageCode;
  event.actor.assign(whole.actor);
  event.singleLog = whole.singleLog;
  event.pool = whole.pool;
  event.date1 = whole.date1;
  event.date2 = whole.date2;
  event.date3 = whole.date3;
  event.bundle.assign(whole.bundle);
  event.systems.assign(whole.systems.begin(), whole.systems.end());
  event.modules.assign(whole.modules.begin(), whole.modules.end());
}

// ---------------------------------------------------------------------------------------------
// Placing

// Puts the event of `index` behind `after` (at the end for kNone).
void CReportEventList::Link(std::uint32_t index, std::uint32_t after) {
  // With kNone the event goes after tail_, and becomes head_ too on an empty list; otherwise it is
  // spliced in after `after`, and tail_ moves when `after` was last. count_ counts the linked
  // events.
  if (after == kNone) {
    At(index).next = kNone;
    if (tail_ == kNone) {
      head_ = index;
    } else {
      At(tail_).next = index;
    }
    tail_ = index;
  } else {
    At(index).next = At(after).next;
    At(after).next = index;
    if (tail_ == after) tail_ = index;
  }
  ++count_;
}

CReportEventList::Block& CReportEventList::BlockOf(const Record& event, bool& made) {
  // A user's block is made on first sight, and `made` reports this so the caller can set the
  // block's first event.
  auto found = blocks_.find(KeyOf(event));
  made = found == blocks_.end();
  if (made) found = blocks_.emplace(KeyOf(event), Block{}).first;
  return found->second;
}

// Every event at the end of the list is the last of its user; the first is found again by
// RestoreBlockEnds, so an event that is not a borrow does not need its block now.
void CReportEventList::AddAtEnd(std::uint32_t index, const Record& event) {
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
  // This walk also makes blocks for users seen only in non-borrow events; the recorded borrow
  // times are left as they are.
  for (auto& entry : blocks_) entry.second.first = entry.second.last = kNone;
  for (std::uint32_t index = head_; index != kNone; index = At(index).next) {
    bool made = false;
    Block& block = BlockOf(At(index), made);
    if (block.first == kNone) block.first = index;
    block.last = index;
  }
  endsStale_ = false;
}

bool CReportEventList::PlaceNext(bool sortByOrigin, bool startSeen) {
  // The event StartNext filled sits at used_; it is counted only if it is placed.
  const std::uint32_t index = used_;
  const Record& event = At(index);
  const bool borrow = event.action == kActionBorrow;

  // By origin, events keep arrival order at the end of the list. Once startSeen, a borrow is
  // dropped when the same user already has a borrow from the same log source within 59.5 seconds
  // of it: of borrows at 10:00:20 and 10:00:55, only the first is kept.
  if (sortByOrigin) {
    if (borrow && startSeen) {
      auto found = blocks_.find(KeyOf(event));
      if (found != blocks_.end()) {
        const auto& bySource = found->second.borrowsBySource;
        auto source = bySource.find(event.logSource);
        if (source != bySource.end() && HasSameMinute(source->second, nextReference_)) {
          // Dropped: the arena gets back the mark StartNext took and used_ stays where it is, so
          // the next event overwrites this slot.
          arena_.Back(nextMark_);
          return false;
        }
      }
    }
    AddAtEnd(index, event);
    return true;
  }

  // Grouped placing needs each block's first and last events, which by-origin appends of
  // non-borrows left unset.
  if (endsStale_) RestoreBlockEnds();
  bool made = false;
  Block& block = BlockOf(event, made);
  // A user's first event opens the block at the end of the list.
  if (made) {
    block.first = index;
    ++used_;
    Link(index, kNone);
    block.last = index;
    NoteBorrow(block, event);
    return true;
  }

  if (!borrow) {
    // A later non-borrow goes right after the user's first event, and last moves only when the
    // block held one event. A then B gives A,B with last B; C then gives A,C,B, with last still B.
    Link(index, block.first);
    if (block.first == block.last) block.last = index;
  } else {
    // A grouped borrow is tested against the user's borrows from every source, then goes after the
    // user's last event.
    if (startSeen && HasSameMinute(block.borrows, nextReference_)) {
      arena_.Back(nextMark_);
      return false;
    }
    Link(index, block.last);
    block.last = index;
  }
  ++used_;
  NoteBorrow(block, event);
  return true;
}

void CReportEventList::FillNextFrom(const CReportUser& event) {
  Record& r = StartNext();
  FillHeadFields(r, event.eventId, event.userId, event.timestamp, event.action, event.logSource,
                 event.user, event.domain, event.computer, event.hostId);
  PutTail(r, event.statusCode, event.failedSystem, event.failedModule, event.messageCode,
          event.actor, event.singleLog, event.pool, event.date1, event.date2, event.date3,
          event.bundle, event.systems, event.modules);
}

bool CReportEventList::Insert(const CReportUser& event, bool sortByOrigin, bool startSeen) {
  // The slot is filled from a whole event, its tail always encoded, then placed; false means a
  // repeated borrow was dropped.
  FillNextFrom(event);
  return PlaceNext(sortByOrigin, startSeen);
}

void CReportEventList::Append(const CReportUser& event) {
  // The index is taken before filling because FillNextFrom does not advance used_; AddAtEnd
  // advances it, without any same-minute test.
  const std::uint32_t index = used_;
  FillNextFrom(event);
  AddAtEnd(index, At(index));
}

void CReportEventList::Clear() {
  // chunks_ is kept, so record storage is reused: StartNext adds a chunk only once used_ passes
  // the chunks already there.
  blocks_.clear();
  arena_.Clear();
  texts_.Clear();
  endsStale_ = false;
  used_ = 0;
  head_ = tail_ = kNone;
  count_ = 0;
}

}  // namespace zor
