/*
 * Answers the loaders' questions by forwarding each query to the monitor's server proxy. Operation
 * codes, parameters and output arguments pass through unchanged, and the proxy's result code is
 * returned as is. No caching, checking or translation happens here.
 */
#include "serverdata/RdsServerQuestions.h"

namespace zor {

std::int32_t CRdsServerQuestions::QueryNumber(std::int32_t operation, std::int32_t* value,
                                              std::int32_t parameter1, std::int32_t parameter2) {
  return server_.QueryNumber(operation, value, parameter1, parameter2);
}

std::int32_t CRdsServerQuestions::QueryText(std::int32_t operation, String& text,
                                            std::uint32_t size, std::int32_t parameter1,
                                            std::int32_t parameter2) {
  return server_.QueryText(operation, text, size, parameter1, parameter2);
}

// The view reference is handed straight through, so whatever view the proxy sets reaches the
// caller; nothing is copied here.
std::int32_t CRdsServerQuestions::QueryBytes(std::int32_t operation, std::uint32_t size,
                                             std::string_view& bytes, std::int32_t* value,
                                             std::int32_t parameter1, std::int32_t parameter2) {
  return server_.QueryBytes(operation, size, bytes, value, parameter1, parameter2);
}

// `entries` and `list` go to the proxy untouched, so the proxy alone decides how many entries are
// filled.
std::int32_t CRdsServerQuestions::QueryList(std::int32_t operation, CHexString& list,
                                            std::uint32_t entries, std::int32_t parameter1,
                                            std::int32_t parameter2) {
  return server_.QueryList(operation, list, entries, parameter1, parameter2);
}

std::int32_t CRdsServerQuestions::QueryDate(std::int32_t operation, DateTimeValue& date,
                                            std::int32_t parameter1, std::int32_t parameter2) {
  return server_.QueryDate(operation, date, parameter1, parameter2);
}

std::int32_t CRdsServerQuestions::QueryItemList(std::int32_t operation, CHexString& pairs) {
  return server_.QueryItemList(operation, pairs);
}

// The only question without an operation code; the proxy answers it from the pairs alone.
std::int32_t CRdsServerQuestions::QueryPacketList(CHexString& pairs) {
  return server_.QueryPacketList(pairs);
}

// Item comes before packet, in the same order the proxy takes them.
std::int32_t CRdsServerQuestions::QueryItemCounter(std::int32_t operation, std::int32_t item,
                                                   std::int32_t packet, std::int32_t* value) {
  return server_.QueryItemCounter(operation, item, packet, value);
}

}  // namespace zor
