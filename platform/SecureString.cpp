/*
 * Implements wiped secret buffers: SecureString keeps UTF-16 text in a NUL-terminated buffer of
 * capacity_ units, and SecureBytes a byte buffer of exactly size_ bytes. Each path in this code
 * that drops a buffer, whether Clear, growth, reassignment or destruction, runs it through
 * WipeMemory first. SecureToUtf8 and SecureFromUtf8 convert between the two, replacing anything
 * that cannot be encoded with U+FFFD.
 */
#include "platform/SecureString.h"

#include <cstring>
#include <utility>

namespace zor::platform {

void WipeMemory(void* data, std::size_t size) {
  if (data == nullptr || size == 0) return;
  // Each byte is written through a volatile pointer, so the compiler must perform every store.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
  // Keeps the stores from being treated as dead.
  asm volatile("" : : "r"(data) : "memory");
}

SecureString::SecureString(StringView text) {
  Assign(text);
}

SecureString::SecureString(const SecureString& other) {
  Assign(other.View());
}

SecureString& SecureString::operator=(const SecureString& other) {
  if (this != &other) Assign(other.View());
  return *this;
}

SecureString::SecureString(SecureString&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
  // The moved-from object keeps a null buffer with size and capacity zero, so its destructor wipes
  // nothing.
  other.size_ = 0;
  other.capacity_ = 0;
}

SecureString& SecureString::operator=(SecureString&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::move(other.data_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

SecureString::~SecureString() {
  Clear();
}

void SecureString::Clear() {
  // The whole capacity is wiped, not just size_, so the terminator and any slack left by earlier,
  // longer text are cleared too.
  WipeMemory(data_.get(), capacity_ * sizeof(char16_t));
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

void SecureString::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // Grown by copying into a new buffer and wiping the old one: no realloc that leaves copies.
  std::unique_ptr<char16_t[]> grown(new char16_t[capacity]());
  if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(char16_t));
  WipeMemory(data_.get(), capacity_ * sizeof(char16_t));
  data_ = std::move(grown);
  capacity_ = capacity;
}

void SecureString::Assign(StringView text) {
  if (text.empty()) {
    Clear();
    return;
  }
  // The new buffer is made and filled before Clear, so a std::bad_alloc leaves the old text
  // untouched; the extra unit is the NUL terminator, zero from the value-initialised allocation.
  std::unique_ptr<char16_t[]> fresh(new char16_t[text.size() + 1]());
  std::memcpy(fresh.get(), text.data(), text.size() * sizeof(char16_t));
  Clear();
  data_ = std::move(fresh);
  size_ = text.size();
  capacity_ = text.size() + 1;
}

void SecureString::Append(char16_t c) {
  // Growth keeps one unit free for the terminator: from empty, capacity 0 becomes 32; a full
  // buffer of 40 units (39 text plus NUL) becomes 80.
  if (size_ + 1 >= capacity_) Reserve(capacity_ < 16 ? 32 : capacity_ * 2);
  data_[size_++] = c;
  data_[size_] = 0;
}

}  // namespace zor::platform

namespace zor::platform {

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_) {
  other.size_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::move(other.data_);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

void SecureBytes::Resize(std::size_t size) {
  // A size of zero leaves no buffer, so Data() then answers null.
  std::unique_ptr<unsigned char[]> fresh(size ? new unsigned char[size]() : nullptr);
  Clear();
  data_ = std::move(fresh);
  size_ = size;
}

void SecureBytes::Clear() {
  WipeMemory(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

SecureBytes SecureToUtf8(const SecureString& text) {
  const StringView units = text.View();
  // Size() counts this whole allocation, so callers read the text up to the NUL rather than by
  // Size().
  SecureBytes out(units.size() * 3 + 1);  // a UTF-16 unit never needs more than 3 bytes
  unsigned char* p = out.Data();
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four
      // bytes.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *p++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else {
      // Two units gave four bytes: still within three bytes a unit.
      *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
  }
  *p = 0;
  return out;
}

SecureString SecureFromUtf8(const char* text, std::size_t size) {
  SecureString out;
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = b[i];
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
      extra = -1;
    }
    std::size_t used = 1;
    if (extra > 0) {
      int k = 1;
      for (; k <= extra && i + k < size && (b[i + k] & 0xC0) == 0x80; ++k) {
        c = (c << 6) | (b[i + k] & 0x3F);
      }
      if (k <= extra) {
        extra = -1;
        // A sequence cut short consumes only the lead and the continuation bytes seen, so the byte
        // that broke it is read again as a new lead.
        used = static_cast<std::size_t>(k);
      } else {
        used = static_cast<std::size_t>(extra) + 1;
        // Overlong forms, values past U+10FFFF and encoded surrogates are refused but consume the
        // whole sequence: C0 80 yields c = 0, below min 0x80, so one U+FFFD for two bytes.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) extra = -1;
      }
    }
    if (extra < 0) c = 0xFFFD;
    // Code points above the BMP are stored as a surrogate pair: 0x1F600 gives D83D then DE00.
    if (c >= 0x10000) {
      out.Append(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.Append(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.Append(static_cast<char16_t>(c));
    }
    i += used;
  }
  return out;
}

}  // namespace zor::platform
