// One server address of a proxy, with the credentials it is reached with.
#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "platform/SecureString.h"

namespace zor {

class CConnectionData {
 public:
  // Credential states: anonymous, or user, domain and password set and sent.
  static constexpr std::int32_t kAnonymous = 0;
  static constexpr std::int32_t kWithCredentials = 3;

  CConnectionData() = default;
  virtual ~CConnectionData();
  CConnectionData(const CConnectionData&) = delete;
  CConnectionData& operator=(const CConnectionData&) = delete;

  // Anonymous again, with no address, user, domain or password; the IP address stays.
  void Clear();

  // Keeps the password scrambled with a key made now; the old one is wiped. 0, or 12 when no
  // memory is available (the record then holds no password).
  std::int32_t SetPassword(const platform::SecureString& password);
  // The password in clear, in a buffer that wipes itself.
  platform::SecureString Password() const;
  bool HasPassword() const { return length_ > 0; }

  // The scrambled bytes as held (tests look at them; nobody else needs them).
  const platform::SecureBytes& ScrambledBytes() const { return password_; }

  std::int32_t state = kAnonymous;
  String address;
  String ipAddress;  // used when the address cannot be resolved
  String user;
  String domain;

 private:
  platform::SecureBytes password_;  // UTF-16 text XOR key, 2 * length + 4 bytes
  std::size_t length_ = 0;          // characters
  std::uint8_t key_ = 0;
};

// The one-byte scrambling key for a local time of that minute and day of the month.
std::uint8_t ScrambleKey(int minute, int dayOfMonth);

}  // namespace zor
