// The questions the license and connection loaders ask of a connected server. The monitor's
// proxy answers them (CRdsServerQuestions); tests answer them from a script.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/HexString.h"
#include "foundation/String.h"

namespace zor {

class ServerQuestions {
 public:
  virtual ~ServerQuestions() = default;

  // True once the connection is lost for good or was never made; every loop stops then, even
  // after an operation that answered 0.
  virtual bool Aborted() const = 0;
  // The id under which the server knows this monitor's own connection.
  virtual std::uint32_t OwnConnectionId() const = 0;
  // Whether the operation goes out in its wide variant, so its texts come hex-coded.
  virtual bool SendsWide(std::int32_t operation) const = 0;
  // When the license data of this connection was first loaded (UTC); invalid until then.
  virtual DateTimeValue& FirstLicenseLoad() = 0;

  // The typed operations; each returns the server's status, 0 on success. A failed operation
  // leaves an empty text, list or byte answer and a number as it went in.
  virtual std::int32_t QueryNumber(std::int32_t operation, std::int32_t* value,
                                   std::int32_t parameter1 = 0, std::int32_t parameter2 = 0) = 0;
  // At most `size` bytes of answer (64 or 128).
  virtual std::int32_t QueryText(std::int32_t operation, String& text, std::uint32_t size = 64,
                                 std::int32_t parameter1 = 0, std::int32_t parameter2 = 0) = 0;
  // The answer's raw bytes, valid until the next operation; they may run on past the answer's
  // NUL. `value` goes in and comes back.
  virtual std::int32_t QueryBytes(std::int32_t operation, std::uint32_t size,
                                  std::string_view& bytes, std::int32_t* value,
                                  std::int32_t parameter1 = 0, std::int32_t parameter2 = 0) = 0;
  virtual std::int32_t QueryList(std::int32_t operation, CHexString& list, std::uint32_t entries,
                                 std::int32_t parameter1 = 0, std::int32_t parameter2 = 0) = 0;
  // Local time; the date is left as it was when the server has none.
  virtual std::int32_t QueryDate(std::int32_t operation, DateTimeValue& date,
                                 std::int32_t parameter1 = 0, std::int32_t parameter2 = 0) = 0;

  // License list questions in the form of every interface generation.
  // 1011 (systems) or 1021 (modules): pairs (item number, packet number).
  virtual std::int32_t QueryItemList(std::int32_t operation, CHexString& pairs) = 0;
  // Pairs (packet number, pool flag), always ending with the pair (0, 0).
  virtual std::int32_t QueryPacketList(CHexString& pairs) = 0;
  // The counters 1041 to 1058 of an item in a packet.
  virtual std::int32_t QueryItemCounter(std::int32_t operation, std::int32_t item,
                                        std::int32_t packet, std::int32_t* value) = 0;
};

}  // namespace zor
