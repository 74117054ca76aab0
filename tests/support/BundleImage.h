// Resource bundles built in memory in the layout that "rcc --binary" writes, for the bundle
// reader's tests and fuzzing. Layout: header, data entries, names, tree; the tree lists the root
// first and then the children of each directory one after another, breadth first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

namespace zor::test {

// A file to put in the bundle: its slash-separated path, its stored bytes, and the flags written
// into its tree node.
struct BundleFileSpec {
  std::string path;  // "icons/8009.svg"
  std::string data;
  std::uint16_t flags = 0;  // 0x01 or 0x04 mark the entry as compressed
};

// Builds the whole image in the constructor; the offset accessors and Poke16/Poke32 then let a
// test damage chosen fields in place.
class BundleImage {
 public:
  explicit BundleImage(const std::vector<BundleFileSpec>& files, std::uint32_t version = 3)
      : version_(version) {
    // Items form a trie of path parts. Index 0 is the root and is never anyone's child, so `next
    // == 0` below means that no child matched.
    std::vector<Item> items(1);  // the root
    items[0].directory = true;
    for (const BundleFileSpec& file : files) {
      std::size_t at = 0;
      std::string_view rest = file.path;
      // Walks the path one part at a time. For example, "icons/8009.svg" gives "icons" with rest
      // "8009.svg", and then "8009.svg" with an empty rest. An empty path adds nothing.
      while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        // An item created while parts remain is a directory; the last part becomes the file.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        std::size_t next = 0;
        for (std::size_t child : items[at].children) {
          if (items[child].name == name) next = child;
        }
        // A repeated path reaches the existing leaf, so the later spec's data and flags replace
        // the earlier ones.
        if (next == 0) {
          next = items.size();
          items.push_back({name, !rest.empty(), {}, {}, 0});
          items[at].children.push_back(next);
        }
        if (rest.empty()) {
          items[next].data = file.data;
          items[next].flags = file.flags;
        }
        at = next;
      }
    }

    // Tree order: breadth first, so the children of a directory are consecutive.
    std::vector<std::size_t> order{0};
    // Each child's path is its parent's path plus its name; the root's empty path keeps top-level
    // names without a leading slash.
    std::map<std::size_t, std::string> paths{{0, ""}};
    // The loop indexes instead of iterating because order grows while it is walked.
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t child : items[order[i]].children) {
        paths[child] =
            paths[order[i]].empty() ? items[child].name : paths[order[i]] + "/" + items[child].name;
        order.push_back(child);
      }
    }
    // position maps an item to its tree row for first-child links; index_ maps a path to the same
    // row for Node and NodeIndex.
    std::vector<std::size_t> position(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      position[order[i]] = i;
      index_[paths[order[i]]] = i;
    }

    // Data and names are laid out in tree order, and each item records its offset within its
    // section.
    std::string data, names;
    std::vector<std::uint32_t> dataAt(items.size()), nameAt(items.size());
    std::uint32_t overall = 0;
    for (std::size_t item : order) {
      const Item& it = items[item];
      if (item != 0) {
        // The root has no name entry, so its name offset stays 0. A name entry is a 16-bit UTF-16
        // length, a 32-bit hash and the UTF-16 units; "icons" takes 2 + 4 + 10 = 16 bytes.
        nameAt[item] = static_cast<std::uint32_t>(names.size());
        const String name = FromUtf8(it.name);
        Append16(names, static_cast<std::uint16_t>(name.size()));
        Append32(names, 0);  // hash: the reader does not use it
        for (char16_t c : name) Append16(names, c);
      }
      if (!it.directory) {
        // A data entry is a 32-bit length followed by the bytes, so "abc" takes 7 bytes.
        dataAt[item] = static_cast<std::uint32_t>(data.size());
        Append32(data, static_cast<std::uint32_t>(it.data.size()));
        data += it.data;
        overall |= it.flags;
      }
    }

    // The header is "qres", the version and three 32-bit offsets (20 bytes). Version 3 adds a
    // 32-bit flags word, which makes it 24.
    const std::size_t header = version >= 3 ? 24 : 20;
    dataOffset_ = header;
    namesOffset_ = dataOffset_ + data.size();
    treeOffset_ = namesOffset_ + names.size();
    // A node is a 4-byte name offset, 2 flag bytes and 8 further bytes (14). Version 2 and later
    // append an 8-byte time stamp (22).
    nodeSize_ = version >= 2 ? 22 : 14;

    bytes_ = "qres";
    Append32(bytes_, version);
    // The tree offset comes first in the header, although the tree is written last.
    Append32(bytes_, static_cast<std::uint32_t>(treeOffset_));
    Append32(bytes_, static_cast<std::uint32_t>(dataOffset_));
    Append32(bytes_, static_cast<std::uint32_t>(namesOffset_));
    // The header carries the OR of every file's flags, masked to the two compression bits.
    if (version >= 3) Append32(bytes_, overall & 0x05);
    bytes_ += data;
    bytes_ += names;
    for (std::size_t item : order) {
      const Item& it = items[item];
      Append32(bytes_, nameAt[item]);
      if (it.directory) {
        // 0x02 marks a directory. Its count and first-child row are enough only because
        // breadth-first order keeps siblings consecutive. An empty directory writes row 0.
        Append16(bytes_, 0x02);
        Append32(bytes_, static_cast<std::uint32_t>(it.children.size()));
        Append32(bytes_, it.children.empty()
                             ? 0
                             : static_cast<std::uint32_t>(position[it.children.front()]));
      } else {
        // A file fills the same 10 bytes with flags, country, language and data offset.
        Append16(bytes_, it.flags);
        Append16(bytes_, 0);  // country
        Append16(bytes_, 1);  // language
        Append32(bytes_, dataAt[item]);
      }
      if (version >= 2) bytes_.append(8, '\0');  // time stamp
    }
  }

  // Gives tests the raw string to truncate or edit. image() copies the bytes as they are at call
  // time, so earlier edits are included.
  std::string& bytes() { return bytes_; }
  std::vector<std::byte> image() const {
    const auto* p = reinterpret_cast<const std::byte*>(bytes_.data());
    return std::vector<std::byte>(p, p + bytes_.size());
  }

  std::uint32_t version() const { return version_; }
  std::size_t DataOffset() const { return dataOffset_; }
  std::size_t NamesOffset() const { return namesOffset_; }
  std::size_t TreeOffset() const { return treeOffset_; }
  // Where the node of a path ("" for the root) lies: Node("icons") + 6 is its child count.
  std::size_t Node(const std::string& path) const {
    // For version 3, the "icons" node at row 1 lies at TreeOffset() + 22. An unknown path makes
    // at() throw std::out_of_range.
    return treeOffset_ + index_.at(path) * nodeSize_;
  }
  std::size_t NodeIndex(const std::string& path) const { return index_.at(path); }
  std::size_t NodeSize() const { return nodeSize_; }

  // Big-endian fields, as the bundle stores its numbers.
  void Poke16(std::size_t offset, std::uint16_t value) {
    // Writes in place without bounds checks; offset + 1 must lie inside bytes_.
    bytes_[offset] = static_cast<char>(value >> 8);
    bytes_[offset + 1] = static_cast<char>(value);
  }
  void Poke32(std::size_t offset, std::uint32_t value) {
    Poke16(offset, static_cast<std::uint16_t>(value >> 16));
    Poke16(offset + 2, static_cast<std::uint16_t>(value));
  }
  // Reads big-endian: the bytes 00 00 01 2C give 300.
  std::uint32_t Peek32(std::size_t offset) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = (value << 8) | static_cast<unsigned char>(bytes_[offset + i]);
    }
    return value;
  }

 private:
  // One trie node during construction. directory is set for the root and for every part that had
  // parts after it.
  struct Item {
    std::string name;
    bool directory = false;
    std::vector<std::size_t> children;
    std::string data;
    std::uint16_t flags = 0;
  };

  static void Append16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
  }
  static void Append32(std::string& out, std::uint32_t value) {
    Append16(out, static_cast<std::uint16_t>(value >> 16));
    Append16(out, static_cast<std::uint16_t>(value));
  }

  std::uint32_t version_;
  std::string bytes_;
  std::size_t dataOffset_ = 0;
  std::size_t namesOffset_ = 0;
  std::size_t treeOffset_ = 0;
  std::size_t nodeSize_ = 0;
  std::map<std::string, std::size_t> index_;
};

}  // namespace zor::test
