// The texts of a report's events (names, computers, bundles, actors), each kept once and named
// by a number: a year of events repeats the same few hundred names millions of times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"

namespace zor {

class CReportTextPool {
 public:
  // The empty text is always there, as 0.
  static constexpr std::uint32_t kEmpty = 0;

  CReportTextPool();

  // The number of the text, kept now when it is new; throws std::bad_alloc.
  std::uint32_t Intern(StringView text);
  // Valid until Clear: the texts never move.
  StringView Text(std::uint32_t id) const { return texts_[id]; }
  // The texts kept, the empty one included.
  std::size_t size() const { return texts_.size(); }
  // Forgets every text but the empty one; the first block of storage stays.
  void Clear();

 private:
  static std::uint64_t Hash(StringView text);
  StringView Store(StringView text);
  void Grow();

  std::vector<StringView> texts_;
  std::vector<std::uint64_t> hashes_;  // by number
  std::vector<std::uint32_t> slots_;   // open addressing; 0 free, else the number
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t blockSize_ = 0;
};

}  // namespace zor
