/*
 * Loads a whole bundle into memory, checks the header, and checks the node tree once in Parse;
 * lookups then read nodes, names and data straight from the image, each access bounded by InRange.
 * Walk resolves a slash-separated path from the root node by matching each piece against a
 * directory's children; Find gives the bytes of an uncompressed file node as a span into image_,
 * and List gives the names and directory flags of a directory's children. On any failure Parse and
 * Open leave the object empty. All numbers in the image are big-endian.
 */
#include "platform/ResourceBundle.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/String.h"
#include "platform/RegularFile.h"

namespace zor::platform {
namespace {

// Header: "qres", version, tree offset, data offset, names offset; version 3 adds a flag word.
constexpr char kMagic[4] = {'q', 'r', 'e', 's'};
constexpr std::uint64_t kHeaderSize = 20;
constexpr std::uint64_t kHeaderSizeV3 = 24;

// Node flags. The bundle's flag word (version 3) names the compressions that occur in it.
constexpr std::uint16_t kCompressedZlib = 0x01;
constexpr std::uint16_t kDirectory = 0x02;
constexpr std::uint16_t kCompressedZstd = 0x04;
constexpr std::uint16_t kCompressed = kCompressedZlib | kCompressedZstd;
constexpr std::uint16_t kKnownNodeFlags = kCompressed | kDirectory;

// Node: name offset (4), flags (2), then child count and first child (4 + 4) for a directory or
// country, language (2 + 2) and data offset (4) for a file; version 2 adds a time stamp (8).
constexpr std::uint64_t kNodeSizeV1 = 14;
constexpr std::uint64_t kNodeSizeV2 = 22;

// A name is a file name; a longer one is not written by the resource compiler. The limit keeps
// the texts a listing makes proportional to the bundle.
constexpr std::size_t kMaxNameLength = 255;

// Checks offset first so that size - offset cannot wrap: offset 10, length 5, size 12 fails
// because 5 > 2.
bool InRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::uint16_t Get16(const std::byte* p) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(p[0]) << 8) |
                                    std::to_integer<unsigned>(p[1]));
}

std::uint32_t Get32(const std::byte* p) {
  return (static_cast<std::uint32_t>(Get16(p)) << 16) | Get16(p + 2);
}

int ReadWholeFile(const std::string& path, std::vector<std::byte>& out) {
  RegularFile file;
  // Any file that is not a regular file counts as a bad bundle.
  if (int rc = file.Open(path, kBundleBadFormat)) return rc;
  out.resize(static_cast<std::size_t>(file.Size()));
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t got = 0;
    if (const int rc = file.Read(out.data() + done, out.size() - done, got); rc != 0) return rc;
    // A read of zero before the buffer is full means the file ended early.
    if (got == 0) return EIO;  // the file shrank under us
    done += got;
  }
  return 0;
}

}  // namespace

int ResourceBundle::Parse(std::vector<std::byte> image) {
  *this = ResourceBundle();
  const std::uint64_t size = image.size();
  if (size < kHeaderSize || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0) {
    return kBundleBadFormat;
  }
  const std::byte* p = image.data();
  const std::uint32_t version = Get32(p + 4);
  // Versions 1 to 3 only; a version-3 header is 24 bytes because of its flag word.
  if (version < 1 || version > 3) return kBundleBadFormat;
  if (version >= 3) {
    if (size < kHeaderSizeV3) return kBundleBadFormat;
    // The flag word may hold only the compression bits.
    if ((Get32(p + 20) & ~static_cast<std::uint32_t>(kCompressed)) != 0) return kBundleBadFormat;
  }
  const std::uint64_t tree = Get32(p + 8);
  // Nodes are counted from the tree offset to the end of the image; the data and names offsets are
  // not checked here, as every use of them goes through InRange.
  if (tree > size) return kBundleBadFormat;

  version_ = version;
  treeOffset_ = tree;
  dataOffset_ = Get32(p + 12);
  namesOffset_ = Get32(p + 16);
  nodeSize_ = version >= 2 ? kNodeSizeV2 : kNodeSizeV1;
  // With 1000 bytes, tree offset 20 and version 2: (1000 - 20) / 22 = 44 nodes, the last 12 bytes
  // unused.
  nodeCount_ = (size - tree) / nodeSize_;
  image_ = std::move(image);

  int rc;
  try {
    rc = Validate();
  } catch (const std::bad_alloc&) {
    rc = kBundleNoMemory;
  }
  // Reset so that a bundle failing validation leaves nothing behind.
  if (rc != 0) *this = ResourceBundle();
  return rc;
}

int ResourceBundle::Open(const std::string& path) {
  *this = ResourceBundle();
  std::vector<std::byte> bytes;
  int rc;
  try {
    rc = ReadWholeFile(path, bytes);
  } catch (const std::bad_alloc&) {
    rc = kBundleNoMemory;
  } catch (const std::length_error&) {
    rc = kBundleNoMemory;
  }
  if (rc != 0) return rc;
  return Parse(std::move(bytes));
}

bool ResourceBundle::ReadNode(std::uint64_t index, Node& out) const {
  if (index >= nodeCount_) return false;
  const std::uint64_t offset = treeOffset_ + index * nodeSize_;
  if (!InRange(offset, nodeSize_, image_.size())) return false;
  const std::byte* p = image_.data() + offset;
  out = Node();
  out.nameOffset = Get32(p);
  out.flags = Get16(p + 4);
  // A file node reads its data offset at p + 10, skipping country and language at p + 6.
  if (out.flags & kDirectory) {
    out.childCount = Get32(p + 6);
    out.firstChild = Get32(p + 10);
  } else {
    out.dataOffset = Get32(p + 10);
  }
  return true;
}

bool ResourceBundle::NameAt(const Node& node, std::uint64_t& offset, std::size_t& length) const {
  // Both offsets are 32-bit and added in 64 bits, so the sum cannot wrap.
  const std::uint64_t at = namesOffset_ + node.nameOffset;
  // Length (2), hash (4), then the name in UTF-16 big-endian.
  if (!InRange(at, 6, image_.size())) return false;
  length = Get16(image_.data() + at);
  offset = at + 6;
  // The length counts UTF-16 units, two bytes each.
  return InRange(offset, 2 * static_cast<std::uint64_t>(length), image_.size());
}

bool ResourceBundle::DecodeName(const Node& node, String& out) const {
  std::uint64_t offset;
  std::size_t length;
  if (!NameAt(node, offset, length)) return false;
  out.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    out[i] = static_cast<char16_t>(Get16(image_.data() + offset + 2 * i));
  }
  return true;
}

bool ResourceBundle::NameEquals(const Node& node, StringView name) const {
  std::uint64_t offset;
  std::size_t length;
  if (!NameAt(node, offset, length) || length != name.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // Code units compare exactly, so names are case-sensitive here.
    if (Get16(image_.data() + offset + 2 * i) != name[i]) return false;
  }
  return true;
}

bool ResourceBundle::DataAt(const Node& node, std::span<const std::byte>& out) const {
  // A 4-byte length precedes the bytes; the span points into image_ and holds only while the
  // bundle is unchanged.
  const std::uint64_t at = dataOffset_ + node.dataOffset;
  if (!InRange(at, 4, image_.size())) return false;
  const std::uint64_t length = Get32(image_.data() + at);
  if (!InRange(at + 4, length, image_.size())) return false;
  out = std::span<const std::byte>(image_.data() + at + 4, static_cast<std::size_t>(length));
  return true;
}

// Every node reachable from the root is read once. A node may be the child of one directory
// only, as the resource compiler writes them; that also rules out cycles and keeps the work
// linear in the size of the bundle.
int ResourceBundle::Validate() const {
  Node root;
  // The root must be a directory; its own name is not checked.
  if (!ReadNode(0, root) || !(root.flags & kDirectory)) return kBundleBadFormat;
  std::vector<bool> claimed(nodeCount_, false);
  claimed[0] = true;
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    Node node;
    if (!ReadNode(index, node) || (node.flags & ~kKnownNodeFlags) != 0) return kBundleBadFormat;
    if (index != 0) {
      std::uint64_t offset;
      std::size_t length;
      // Names of 1 to 255 units with no '/', since Walk splits paths at '/'.
      if (!NameAt(node, offset, length) || length == 0 || length > kMaxNameLength) {
        return kBundleBadFormat;
      }
      for (std::size_t i = 0; i < length; ++i) {
        if (Get16(image_.data() + offset + 2 * i) == u'/') return kBundleBadFormat;
      }
    }
    if (node.flags & kDirectory) {
      if (node.childCount == 0) continue;
      const std::uint64_t first = node.firstChild;
      // Children occupy [first, first + count) and must lie within the node count; written so that
      // nothing overflows: 10 nodes, first 8, count 3 fails because 3 > 2.
      if (first > nodeCount_ || node.childCount > nodeCount_ - first) return kBundleBadFormat;
      for (std::uint64_t child = first; child < first + node.childCount; ++child) {
        // A node claimed a second time, the root included, fails the bundle; that rules out cycles
        // and shared children.
        if (claimed[child]) return kBundleBadFormat;
        claimed[child] = true;
        pending.push_back(static_cast<std::uint32_t>(child));
      }
    } else {
      std::span<const std::byte> data;
      // File nodes must have their data in range, compressed ones too.
      if (!DataAt(node, data)) return kBundleBadFormat;
    }
  }
  return 0;
}

int ResourceBundle::Walk(std::string_view path, Node& out) const {
  Node node;
  if (!ReadNode(0, node)) return kBundleNoEntry;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view piece = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty pieces are skipped, so "a//b/" finds the same node as "a/b", and "" or "/" gives the
    // root.
    if (piece.empty()) continue;
    if (!(node.flags & kDirectory)) return kBundleNoEntry;
    const String name = FromUtf8(piece);
    bool found = false;
    // The first child with a matching name wins.
    for (std::uint64_t i = 0; i < node.childCount && !found; ++i) {
      Node child;
      if (!ReadNode(std::uint64_t{node.firstChild} + i, child)) return kBundleNoEntry;
      if (NameEquals(child, name)) {
        node = child;
        found = true;
      }
    }
    if (!found) return kBundleNoEntry;
  }
  out = node;
  return 0;
}

int ResourceBundle::Find(std::string_view path, std::span<const std::byte>& out) const {
  out = {};
  Node node;
  try {
    if (int rc = Walk(path, node)) return rc;
  } catch (const std::bad_alloc&) {
    return kBundleNoMemory;
  }
  if (node.flags & kDirectory) return kBundleIsDirectory;
  // Compressed nodes are not decoded.
  if (node.flags & kCompressed) return kBundleUnsupported;
  return DataAt(node, out) ? 0 : kBundleBadFormat;
}

int ResourceBundle::List(std::string_view path, std::vector<Child>& out) const {
  out.clear();
  try {
    Node node;
    if (int rc = Walk(path, node)) return rc;
    // A path naming a file gives kBundleNoEntry, the same as a missing path.
    if (!(node.flags & kDirectory)) return kBundleNoEntry;
    String name;
    for (std::uint64_t i = 0; i < node.childCount; ++i) {
      Node child;
      if (!ReadNode(std::uint64_t{node.firstChild} + i, child) || !DecodeName(child, name)) {
        // A listing is all or nothing; on a bad child nothing partial is returned.
        out.clear();
        return kBundleBadFormat;
      }
      out.push_back({ToUtf8(name), (child.flags & kDirectory) != 0});
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return kBundleNoMemory;
  }
  return 0;
}

}  // namespace zor::platform
