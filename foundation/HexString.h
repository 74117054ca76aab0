// A list of numbers as one 8-bit text of fixed-width upper-case hexadecimal entries, the form in
// which a server answers with lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zor {

class CHexString {
 public:
  // width: digits per entry (4 or 8 in use; up to 9 read back exactly).
  explicit CHexString(std::int32_t width);
  CHexString(const CHexString& other);
  CHexString& operator=(const CHexString& other);
  CHexString(CHexString&& other) noexcept;
  CHexString& operator=(CHexString&& other) noexcept;
  virtual ~CHexString();

  std::int32_t Width() const { return width_; }
  // Whole entries in the text; 0 without a buffer.
  std::uint32_t Count() const;
  // Entry `index` read as a hexadecimal number; 0 without text and for an index at or past Count.
  std::uint32_t Get(std::uint32_t index) const;
  // Appends `value` zero-padded to the width (more digits when the value needs them).
  void Append(std::uint32_t value);
  // Makes room for `entries` entries plus one; with `clear` an already large enough buffer is
  // emptied, while a grown buffer keeps its content. Returns the buffer, or nullptr when no memory
  // was available (the list is then empty). The list keeps its own length: text written into the
  // buffer directly is not part of it (SetText takes a text).
  char* Reserve(std::uint32_t entries, bool clear);

  // Replaces the list with a server's answer text, taken unchanged.
  void SetText(std::string_view text);
  // The entries back to back.
  std::string_view Text() const;

  // Older list forms, each replacing the list:
  // 6-character entries "ffNNNN" -> the numbers NNNN.
  void FromFlagNumberEntries(std::string_view text);
  // 4-character entries "NNNN" -> pairs (NNNN, 0).
  void FromNumberEntries(std::string_view text);
  // 6-character entries "ffNNNN" -> pairs (NNNN, ff).
  void FromFlagNumberPairs(std::string_view text);

 private:
  std::int32_t width_;
  std::unique_ptr<char[]> buffer_;  // zero-terminated
  std::uint64_t capacity_ = 0;      // bytes
  // The text's length, kept so that appending does not measure the whole text every time.
  std::size_t length_ = 0;
};

}  // namespace zor
