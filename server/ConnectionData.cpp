/*
 * Holds a connection's password only in scrambled form. SetPassword XORs both bytes of each UTF-16
 * unit with a one-byte key made from the local minute and day, and keeps that key. Password undoes
 * the XOR with the kept key. Clear drops the password and the names.
 */
#include "server/ConnectionData.h"

#include <new>

#include "foundation/DateTime.h"
#include "foundation/StatusCodes.h"

namespace zor {
namespace {

constexpr std::uint8_t kKeyMix = 0xA7;
constexpr std::uint8_t kKeyBase = 0x5C;

std::uint8_t KeyForNow() {
  DateTimeParts now;
  // When the local time cannot be read, the key is made as for minute 0 of day 1.
  if (!SystemClock().NowLocal().ToParts(now)) return ScrambleKey(0, 1);
  return ScrambleKey(now.minute, now.day);
}

}  // namespace

std::uint8_t ScrambleKey(int minute, int dayOfMonth) {
  auto key = static_cast<std::uint8_t>(((minute ^ kKeyMix) + dayOfMonth * 0x3D) ^ kKeyBase);
  // A key of 0 would leave the text as it is.
  return key == 0 ? kKeyBase : key;
}

CConnectionData::~CConnectionData() = default;  // the buffer wipes itself

void CConnectionData::Clear() {
  state = kAnonymous;
  address.clear();
  user.clear();
  domain.clear();
  password_.Clear();
  length_ = 0;
}

std::int32_t CConnectionData::SetPassword(const platform::SecureString& password) {
  password_.Clear();
  // The length is zeroed before the resize, so a failed allocation leaves a record with no
  // password.
  length_ = 0;
  try {
    password_.Resize(2 * password.Size() + 4);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
  // The key is kept with the bytes, so Password gives the text back whatever time it is called.
  key_ = KeyForNow();
  unsigned char* bytes = password_.Data();
  const StringView text = password.View();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The low byte of each unit goes to the even index and the high byte to the odd one; Password
    // joins them the same way.
    bytes[2 * i] = static_cast<unsigned char>((text[i] & 0xFF) ^ key_);
    bytes[2 * i + 1] = static_cast<unsigned char>((text[i] >> 8) ^ key_);
  }
  length_ = text.size();
  return 0;
}

platform::SecureString CConnectionData::Password() const {
  platform::SecureString out;
  const unsigned char* bytes = password_.Data();
  for (std::size_t i = 0; i < length_; ++i) {
    out.Append(static_cast<char16_t>((bytes[2 * i] ^ key_) | ((bytes[2 * i + 1] ^ key_) << 8)));
  }
  return out;
}

}  // namespace zor
