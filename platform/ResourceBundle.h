// A Qt binary resource bundle (the output of "rcc --binary"), read by our own parser so that the
// core needs no Qt. The language modules are such bundles.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

namespace zor::platform {

// Errors of a bundle besides the errno values of opening and reading its file.
inline constexpr int kBundleBadFormat = ENOEXEC;    // not a bundle, or a damaged one
inline constexpr int kBundleUnsupported = ENOTSUP;  // a compressed entry: only stored data is read
inline constexpr int kBundleNoEntry = ENOENT;       // no entry of that path
inline constexpr int kBundleIsDirectory = EISDIR;   // the path names a directory
inline constexpr int kBundleNoMemory = ENOMEM;

class ResourceBundle {
 public:
  struct Child {
    std::string name;  // UTF-8
    bool isDirectory = false;
  };

  // An empty bundle: every lookup answers kBundleNoEntry.
  ResourceBundle() = default;

  // Takes the bytes of a bundle and checks its header and every node of its tree, so that a
  // damaged or hostile image is refused here. 0, kBundleBadFormat or kBundleNoMemory; on failure
  // the bundle is left empty.
  int Parse(std::vector<std::byte> image);
  // Reads the whole file at path and parses it. Besides the codes of Parse: the errno of opening
  // or reading it (ENOENT, EACCES, EISDIR, EIO...).
  int Open(const std::string& path);

  bool IsEmpty() const { return image_.empty(); }
  // Format version of the bundle: 1 to 3; 0 while empty.
  std::uint32_t FormatVersion() const { return version_; }

  // The bytes of the file entry at path ("version", "icons/8009.svg"; "/" separates directories,
  // empty pieces are skipped). The view lives as long as the bundle.
  // 0, kBundleNoEntry, kBundleIsDirectory, kBundleUnsupported or kBundleNoMemory.
  int Find(std::string_view path, std::span<const std::byte>& out) const;
  // The entries directly in the directory at path ("" is the root), in bundle order.
  // 0, kBundleNoEntry (also for a file), or kBundleNoMemory.
  int List(std::string_view path, std::vector<Child>& out) const;

 private:
  struct Node {
    std::uint32_t nameOffset = 0;
    std::uint16_t flags = 0;
    std::uint32_t childCount = 0;  // directories
    std::uint32_t firstChild = 0;  // directories
    std::uint32_t dataOffset = 0;  // files
  };

  // Each reader checks what it reads against the image and answers false when it lies outside.
  bool ReadNode(std::uint64_t index, Node& out) const;
  bool NameAt(const Node& node, std::uint64_t& offset, std::size_t& length) const;
  bool DecodeName(const Node& node, String& out) const;
  bool NameEquals(const Node& node, StringView name) const;
  bool DataAt(const Node& node, std::span<const std::byte>& out) const;
  int Validate() const;
  int Walk(std::string_view path, Node& out) const;

  std::vector<std::byte> image_;
  std::uint32_t version_ = 0;
  std::uint64_t treeOffset_ = 0;
  std::uint64_t dataOffset_ = 0;
  std::uint64_t namesOffset_ = 0;
  std::uint64_t nodeSize_ = 0;
  std::uint64_t nodeCount_ = 0;  // nodes that fit between the tree offset and the end
};

}  // namespace zor::platform
