// Fuzz input laid over a valid file, so that the mutations reach past the first checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// XORs the input over the template; with `cut`, the first two input bytes give the length the
// result is cut to.
inline std::vector<std::byte> OverTemplate(const std::string& base, const std::uint8_t* data,
                                           std::size_t size, bool cut) {
  std::vector<std::byte> image(reinterpret_cast<const std::byte*>(base.data()),
                               reinterpret_cast<const std::byte*>(base.data()) + base.size());
  std::size_t length = image.size();
  if (cut && size >= 2) {
    length = (data[0] | static_cast<std::size_t>(data[1]) << 8) % (image.size() + 1);
    data += 2;
    size -= 2;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (i < image.size()) {
      image[i] ^= static_cast<std::byte>(data[i]);
    } else {
      image.push_back(static_cast<std::byte>(data[i]));
    }
  }
  if (cut) image.resize(length);
  return image;
}
