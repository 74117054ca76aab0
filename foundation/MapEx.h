// A map with integer keys that spreads its keys over a fixed bucket count, as the name tables of
// the installation are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace zor {

// The minimal-standard multiplicative hash: 16807 * key modulo 2^31 - 1.
inline std::uint32_t MinimalStandardHash(std::uint32_t key) {
  const std::int64_t q = 127773;  // (2^31 - 1) / 16807
  const std::int64_t r = 2836;    // (2^31 - 1) % 16807
  const std::int64_t k = key;
  std::int64_t h = 16807 * (k % q) - r * (k / q);
  if (h < 0) h += 2147483647;
  return static_cast<std::uint32_t>(h);
}

template <typename Key, typename Value>
class CMapEx {
  static_assert(std::is_integral_v<Key> && sizeof(Key) <= 4, "keys are integers of 32 bits");

 public:
  // The bucket count a map gets when it is filled before InitHashTable.
  static constexpr std::size_t kDefaultBuckets = 17;

  // Sets the bucket count of an empty map; 0 is taken as the default, as a table that announces no
  // entries may still hold some. Does nothing once the map holds entries.
  void InitHashTable(std::size_t buckets) {
    if (count_ != 0) return;
    buckets_.assign(buckets == 0 ? kDefaultBuckets : buckets, {});
  }

  // Stores value under key, replacing what was there. May throw std::bad_alloc.
  void SetAt(Key key, Value value) {
    if (buckets_.empty()) InitHashTable(kDefaultBuckets);
    const std::uint32_t hash = MinimalStandardHash(static_cast<std::uint32_t>(key));
    for (Node& node : Bucket(hash)) {
      if (node.hash == hash && node.key == key) {
        node.value = std::move(value);
        return;
      }
    }
    // Far more entries than announced: spread them again so that lookups stay short.
    if (count_ >= 4 * buckets_.size()) Rehash(2 * buckets_.size() + 1);
    Bucket(hash).push_back(Node{hash, key, std::move(value)});
    ++count_;
  }

  // The value of key, or nullptr.
  const Value* Lookup(Key key) const {
    if (buckets_.empty()) return nullptr;
    const std::uint32_t hash = MinimalStandardHash(static_cast<std::uint32_t>(key));
    for (const Node& node : buckets_[hash % buckets_.size()]) {
      if (node.hash == hash && node.key == key) return &node.value;
    }
    return nullptr;
  }

  std::size_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  std::size_t BucketCount() const { return buckets_.size(); }

  void RemoveAll() {
    buckets_.clear();
    count_ = 0;
  }

  void Swap(CMapEx& other) noexcept {
    buckets_.swap(other.buckets_);
    std::swap(count_, other.count_);
  }

 private:
  struct Node {
    std::uint32_t hash;
    Key key;
    Value value;
  };

  std::vector<Node>& Bucket(std::uint32_t hash) { return buckets_[hash % buckets_.size()]; }

  // Allocates everything before moving a node, so that a failed allocation loses nothing.
  void Rehash(std::size_t buckets) {
    std::vector<std::size_t> sizes(buckets);
    for (const std::vector<Node>& bucket : buckets_) {
      for (const Node& node : bucket) ++sizes[node.hash % buckets];
    }
    std::vector<std::vector<Node>> spread(buckets);
    for (std::size_t i = 0; i < buckets; ++i) spread[i].reserve(sizes[i]);
    for (std::vector<Node>& bucket : buckets_) {
      for (Node& node : bucket) spread[node.hash % buckets].push_back(std::move(node));
    }
    buckets_.swap(spread);
  }

  std::vector<std::vector<Node>> buckets_;
  std::size_t count_ = 0;
};

}  // namespace zor
