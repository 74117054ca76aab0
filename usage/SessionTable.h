// The open sessions of the analysis, found by their 64-bit key (a hash already): one flat
// array, linear probing, at most half full, deletion by shifting back, so a lookup touches one
// or two cache lines and opening or closing a session allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zor::usage {

struct Session {
  std::uint64_t key = 0;
  std::int64_t start = 0;
  std::uint64_t order = 0;  // when it was opened: the analysis numbers the sessions it opens
  std::uint64_t place = 0;  // among its series' holders
  std::uint32_t epoch = 0;
  std::uint32_t series = 0;
  std::uint32_t user = 0;  // into the analyser's user names
  std::int32_t source = 0;
};

class CSessionTable {
 public:
  CSessionTable() { slots_.resize(kFirstSize); }

  std::size_t Size() const { return size_; }

  static constexpr std::size_t kNone = SIZE_MAX;

  // Where the session with this key is, kNone when none is open.
  std::size_t Find(std::uint64_t key) const {
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (!slot.used) return kNone;
      if (slot.session.key == key) return i;
    }
  }
  const Session& At(std::size_t place) const { return slots_[place].session; }
  // Opens the session unless one with its key is open; false then.
  bool Insert(const Session& session) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    for (std::size_t i = Home(session.key);; i = (i + 1) & Mask()) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot.used = true;
        slot.session = session;
        ++size_;
        return true;
      }
      if (slot.session.key == session.key) return false;
    }
  }
  // Closes the session at the place Find gave (other places may change).
  void Erase(std::size_t place) {
    std::size_t hole = place;
    // Entries behind the hole that may not stay where they are move into it.
    for (std::size_t i = (hole + 1) & Mask();; i = (i + 1) & Mask()) {
      Slot& next = slots_[i];
      if (!next.used) break;
      const std::size_t home = Home(next.session.key);
      // `next` may move to the hole when its home does not lie in (hole, i].
      const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = next;
      hole = i;
    }
    slots_[hole].used = false;
    --size_;
  }
  // Every open session, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.used) visit(slot.session);
    }
  }
  // Keeps the sessions `keep` says yes to.
  template <typename Keep>
  void KeepIf(Keep keep) {
    std::vector<Session> kept;
    ForEach([&](const Session& s) {
      if (keep(s)) kept.push_back(s);
    });
    Clear();
    for (const Session& s : kept) Insert(s);
  }
  void Clear() {
    for (Slot& slot : slots_) slot.used = false;
    size_ = 0;
  }

 private:
  static constexpr std::size_t kFirstSize = 1 << 12;
  struct Slot {
    Session session;
    bool used = false;
  };

  std::size_t Mask() const { return slots_.size() - 1; }
  // The keys are hashes, their low bits as good as any.
  std::size_t Home(std::uint64_t key) const { return static_cast<std::size_t>(key) & Mask(); }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) Insert(slot.session);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace zor::usage
