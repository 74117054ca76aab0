// Secrets in memory: buffers that are overwritten when released, so a password does not linger
// in freed memory. They never convert to the program's ordinary text implicitly.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/String.h"

namespace zor::platform {

// Overwrites size bytes at data with zeros in a way the compiler does not drop.
void WipeMemory(void* data, std::size_t size);

// A UTF-16 secret. Copies are deep; every buffer it leaves behind is wiped.
class SecureString {
 public:
  SecureString() = default;
  explicit SecureString(StringView text);
  SecureString(const SecureString& other);
  SecureString& operator=(const SecureString& other);
  SecureString(SecureString&& other) noexcept;
  SecureString& operator=(SecureString&& other) noexcept;
  ~SecureString();

  // Replaces the text; the old buffer is wiped. May throw std::bad_alloc.
  void Assign(StringView text);
  void Append(char16_t c);
  // Wipes and empties.
  void Clear();

  StringView View() const { return StringView(data_.get(), size_); }
  const char16_t* Data() const { return data_ ? data_.get() : u""; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  bool operator==(const SecureString& other) const { return View() == other.View(); }

 private:
  void Reserve(std::size_t capacity);

  std::unique_ptr<char16_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Secret bytes of a fixed size, zeroed when made; wiped when released or resized.
class SecureBytes {
 public:
  SecureBytes() = default;
  // May throw std::bad_alloc.
  explicit SecureBytes(std::size_t size) { Resize(size); }
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  SecureBytes(SecureBytes&& other) noexcept;
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  ~SecureBytes() { Clear(); }

  // A new zeroed buffer of size bytes; the old one is wiped. May throw std::bad_alloc.
  void Resize(std::size_t size);
  void Clear();

  unsigned char* Data() { return data_.get(); }
  const unsigned char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  std::size_t size_ = 0;
};

// UTF-8 of the secret followed by a NUL; an unpaired surrogate becomes U+FFFD.
SecureBytes SecureToUtf8(const SecureString& text);
// The secret from UTF-8; bytes that are not UTF-8 become U+FFFD.
SecureString SecureFromUtf8(const char* text, std::size_t size);

}  // namespace zor::platform
