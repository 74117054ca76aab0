// The open sessions of the analysis, found by their 64-bit key (a hash already): flat arrays,
// linear probing, at most half full, deletion by shifting back, so a lookup touches one or two
// cache lines and opening or closing a session allocates nothing.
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
  CSessionTable() {
    keys_.assign(kFirstSize, kEmpty);
    sessions_.resize(kFirstSize);
  }

  std::size_t Size() const { return size_; }

  static constexpr std::size_t kNone = SIZE_MAX;

  // Where the session with this key is, kNone when none is open.
  std::size_t Find(std::uint64_t key) const {
    key = Stored(key);
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (keys_[i] == key) return i;
      if (keys_[i] == kEmpty) return kNone;
    }
  }
  const Session& At(std::size_t place) const { return sessions_[place]; }
  // Opens the session unless one with its key is open; false then.
  bool Insert(const Session& session) {
    if (2 * (size_ + 1) > keys_.size()) Grow();
    const std::uint64_t key = Stored(session.key);
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (keys_[i] == kEmpty) {
        keys_[i] = key;
        sessions_[i] = session;
        ++size_;
        return true;
      }
      if (keys_[i] == key) return false;
    }
  }
  // Closes the session at the place Find gave (other places may change).
  void Erase(std::size_t place) {
    std::size_t hole = place;
    // Entries behind the hole that may not stay where they are move into it.
    for (std::size_t i = (hole + 1) & Mask(); keys_[i] != kEmpty; i = (i + 1) & Mask()) {
      const std::size_t home = Home(keys_[i]);
      // The entry at i may move to the hole when its home does not lie in (hole, i].
      const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      keys_[hole] = keys_[i];
      sessions_[hole] = sessions_[i];
      hole = i;
    }
    keys_[hole] = kEmpty;
    --size_;
  }
  // Every open session, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] != kEmpty) visit(sessions_[i]);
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
    keys_.assign(keys_.size(), kEmpty);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kFirstSize = 1 << 12;
  // The keys apart from the sessions, eight to a cache line: a search reads keys only, and the
  // session once it is found. A key of 0 is kept as 1 (an empty place holds 0); the keys are
  // hashes, so no two sessions meet there but as they could anywhere.
  static constexpr std::uint64_t kEmpty = 0;
  static std::uint64_t Stored(std::uint64_t key) { return key == kEmpty ? 1 : key; }

  std::size_t Mask() const { return keys_.size() - 1; }
  // The keys are hashes, their low bits as good as any.
  std::size_t Home(std::uint64_t key) const { return static_cast<std::size_t>(key) & Mask(); }
  void Grow() {
    std::vector<std::uint64_t> oldKeys(keys_.size() * 2, kEmpty);
    std::vector<Session> oldSessions(sessions_.size() * 2);
    oldKeys.swap(keys_);
    oldSessions.swap(sessions_);
    size_ = 0;
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldKeys[i] != kEmpty) Insert(oldSessions[i]);
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<Session> sessions_;
  std::size_t size_ = 0;
};

}  // namespace zor::usage
