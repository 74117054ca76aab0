#include "foundation/HexString.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/CrtNumber.h"

namespace zor {

CHexString::CHexString(std::int32_t width) : width_(width) {}

CHexString::CHexString(const CHexString& other) : width_(other.width_) {
  if (other.buffer_) {
    buffer_.reset(new (std::nothrow) char[other.capacity_]);
    if (buffer_) {
      std::memcpy(buffer_.get(), other.buffer_.get(), other.capacity_);
      capacity_ = other.capacity_;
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
    : width_(other.width_), buffer_(std::move(other.buffer_)), capacity_(other.capacity_) {
  other.capacity_ = 0;
}

CHexString& CHexString::operator=(CHexString&& other) noexcept {
  width_ = other.width_;
  buffer_ = std::move(other.buffer_);
  capacity_ = other.capacity_;
  other.capacity_ = 0;
  return *this;
}

CHexString::~CHexString() = default;

std::size_t CHexString::Length() const {
  return buffer_ ? std::strlen(buffer_.get()) : 0;
}

std::uint32_t CHexString::Count() const {
  if (width_ <= 0) return 0;
  return static_cast<std::uint32_t>(Length() / static_cast<std::size_t>(width_));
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
      return nullptr;
    }
    if (buffer_) std::memcpy(grown.get(), buffer_.get(), capacity_);
    buffer_ = std::move(grown);
    capacity_ = needed;
  } else if (clear && buffer_) {
    std::memset(buffer_.get(), 0, capacity_);
  }
  return buffer_.get();
}

void CHexString::Append(std::uint32_t value) {
  if (width_ <= 0) return;
  const std::uint32_t count = Count();
  if (capacity_ < static_cast<std::uint64_t>(width_) * (std::uint64_t{count} + 2)) {
    if (!Reserve(count + 64, true)) return;
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*X", width_ > 19 ? 19 : width_, value);
  const std::size_t length = Length();
  const std::size_t room = capacity_ - length - 1;
  std::size_t n = std::strlen(digits);
  if (n > room) n = room;
  std::memcpy(buffer_.get() + length, digits, n);
  buffer_[length + n] = '\0';
}

void CHexString::SetText(std::string_view text) {
  if (width_ <= 0) return;
  const auto entries = static_cast<std::uint32_t>(text.size() / static_cast<std::size_t>(width_));
  char* buffer = Reserve(entries + 1, true);
  if (!buffer) return;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
}

std::string_view CHexString::Text() const {
  return buffer_ ? std::string_view(buffer_.get()) : std::string_view();
}

// Each conversion empties the list explicitly: Reserve keeps the old entries when it has to grow,
// and a list reused for a longer answer must not keep them in front of the new ones.

void CHexString::FromFlagNumberEntries(std::string_view text) {
  const std::size_t entries = text.size() / 6;
  if (!Reserve(static_cast<std::uint32_t>(entries), true)) return;
  buffer_[0] = '\0';
  for (std::size_t i = 0; i < entries; ++i) Append(StrToULong(text.substr(i * 6 + 2, 4), 16));
}

void CHexString::FromNumberEntries(std::string_view text) {
  const std::size_t entries = text.size() / 4;
  if (!Reserve(static_cast<std::uint32_t>(entries * 2), true)) return;
  buffer_[0] = '\0';
  for (std::size_t i = 0; i < entries; ++i) {
    Append(StrToULong(text.substr(i * 4, 4), 16));
    Append(0);
  }
}

void CHexString::FromFlagNumberPairs(std::string_view text) {
  const std::size_t entries = text.size() / 6;
  if (!Reserve(static_cast<std::uint32_t>(entries * 2), true)) return;
  buffer_[0] = '\0';
  for (std::size_t i = 0; i < entries; ++i) {
    Append(StrToULong(text.substr(i * 6 + 2, 4), 16));
    Append(StrToULong(text.substr(i * 6, 2), 16));
  }
}

}  // namespace zor
