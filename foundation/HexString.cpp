#include "foundation/HexString.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/CrtNumber.h"

namespace zor {
namespace {

// What "%0*X" makes of the value: upper-case digits, zero-padded to the width, all digits of a
// wider value. Written by hand: a long answer appends millions of entries.
std::size_t FormatHex(std::uint32_t value, std::int32_t width, char* out) {
  char reversed[8];
  std::size_t digits = 0;
  do {
    reversed[digits++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  std::size_t n = 0;
  for (std::int32_t pad = width - static_cast<std::int32_t>(digits); pad > 0; --pad) out[n++] = '0';
  while (digits > 0) out[n++] = reversed[--digits];
  return n;
}

// An entry of an older list form read as the C runtime reads it; plain hexadecimal digits, as
// every entry of a sane answer has them, are read directly.
std::uint32_t EntryValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return StrToULong(digits, 16);
    }
    value = (value << 4) | digit;
  }
  return value;
}

}  // namespace

CHexString::CHexString(std::int32_t width) : width_(width) {}

CHexString::CHexString(const CHexString& other) : width_(other.width_) {
  if (other.buffer_) {
    buffer_.reset(new (std::nothrow) char[other.capacity_]);
    if (buffer_) {
      std::memcpy(buffer_.get(), other.buffer_.get(), other.capacity_);
      capacity_ = other.capacity_;
      length_ = other.length_;
    }
  }
}

CHexString& CHexString::operator=(const CHexString& other) {
  if (this != &other) {
    CHexString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CHexString::CHexString(CHexString&& other) noexcept
    : width_(other.width_),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      length_(other.length_) {
  other.capacity_ = 0;
  other.length_ = 0;
}

CHexString& CHexString::operator=(CHexString&& other) noexcept {
  width_ = other.width_;
  buffer_ = std::move(other.buffer_);
  capacity_ = other.capacity_;
  length_ = other.length_;
  other.capacity_ = 0;
  other.length_ = 0;
  return *this;
}

CHexString::~CHexString() = default;

std::uint32_t CHexString::Count() const {
  if (width_ <= 0) return 0;
  return static_cast<std::uint32_t>(length_ / static_cast<std::size_t>(width_));
}

std::uint32_t CHexString::Get(std::uint32_t index) const {
  // Callers loop below Count; anything past it reads as 0 rather than beyond the text.
  if (index >= Count()) return 0;
  const std::size_t w = static_cast<std::size_t>(width_);
  return StrToULong(std::string_view(buffer_.get() + index * w, w), 16);
}

char* CHexString::Reserve(std::uint32_t entries, bool clear) {
  if (width_ <= 0) return buffer_.get();
  const std::uint64_t needed = static_cast<std::uint64_t>(width_) * (std::uint64_t{entries} + 1);
  if (capacity_ < needed) {
    // Value-initialised, so a list grown without `clear` still ends where its text ends.
    std::unique_ptr<char[]> grown(new (std::nothrow) char[needed]());
    if (!grown) {
      buffer_.reset();
      capacity_ = 0;
      length_ = 0;
      return nullptr;
    }
    if (buffer_) std::memcpy(grown.get(), buffer_.get(), capacity_);
    buffer_ = std::move(grown);
    capacity_ = needed;
  } else if (clear && buffer_) {
    std::memset(buffer_.get(), 0, capacity_);
    length_ = 0;
  }
  return buffer_.get();
}

void CHexString::Append(std::uint32_t value) {
  if (width_ <= 0) return;
  const std::uint32_t count = Count();
  if (capacity_ < static_cast<std::uint64_t>(width_) * (std::uint64_t{count} + 2)) {
    // At least 64 entries more, and as many as the list holds, so that a long list is copied
    // a few times, not once every 64 entries.
    const std::uint32_t more = count > 64 ? count : 64;
    if (count > UINT32_MAX - more || !Reserve(count + more, true)) return;
  }
  char digits[24];
  std::size_t n = FormatHex(value, width_ > 19 ? 19 : width_, digits);
  const std::size_t room = capacity_ - length_ - 1;
  if (n > room) n = room;
  std::memcpy(buffer_.get() + length_, digits, n);
  length_ += n;
  buffer_[length_] = '\0';
}

void CHexString::SetText(std::string_view text) {
  if (width_ <= 0) return;
  const auto entries = static_cast<std::uint32_t>(text.size() / static_cast<std::size_t>(width_));
  char* buffer = Reserve(entries + 1, true);
  if (!buffer) return;
  // An empty view may have no bytes behind it at all.
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  // The text ends at its first zero, as the answer it came from does.
  const void* zero = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  length_ =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
}

std::string_view CHexString::Text() const {
  return buffer_ ? std::string_view(buffer_.get(), length_) : std::string_view();
}

// Each conversion empties the list explicitly: Reserve keeps the old entries when it has to grow,
// and a list reused for a longer answer must not keep them in front of the new ones.

void CHexString::FromFlagNumberEntries(std::string_view text) {
  const std::size_t entries = text.size() / 6;
  if (!Reserve(static_cast<std::uint32_t>(entries), true)) return;
  buffer_[0] = '\0';
  length_ = 0;
  for (std::size_t i = 0; i < entries; ++i) Append(EntryValue(text.substr(i * 6 + 2, 4)));
}

void CHexString::FromNumberEntries(std::string_view text) {
  const std::size_t entries = text.size() / 4;
  if (!Reserve(static_cast<std::uint32_t>(entries * 2), true)) return;
  buffer_[0] = '\0';
  length_ = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    Append(EntryValue(text.substr(i * 4, 4)));
    Append(0);
  }
}

void CHexString::FromFlagNumberPairs(std::string_view text) {
  const std::size_t entries = text.size() / 6;
  if (!Reserve(static_cast<std::uint32_t>(entries * 2), true)) return;
  buffer_[0] = '\0';
  length_ = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    Append(EntryValue(text.substr(i * 6 + 2, 4)));
    Append(EntryValue(text.substr(i * 6, 2)));
  }
}

}  // namespace zor
