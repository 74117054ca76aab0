/*
 * Checks SystemErrorText on two kinds of codes. Negative 32-bit codes map to fixed English texts,
 * or to an empty text where none is known. Positive codes are taken as the host's errno values.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/SystemErrorText.h"

namespace zor::platform {
namespace {

TEST(SystemErrorTextTest, ResultsAndWrappedSystemErrors) {
  struct Case {
    std::uint32_t error;
    const char16_t* text;
  } cases[] = {
      {0x800706BAu, u"The RPC server is unavailable."},
      {0x80070005u, u"Access is denied."},  // E_ACCESSDENIED
      {0x8007000Eu, u"Not enough memory resources are available to complete this operation."},
      {0x800705B4u, u"This operation returned because the timeout period expired."},
      {0x80040154u, u"Class not registered"},  // REGDB_E_CLASSNOTREG
      {0x80004002u, u"No such interface supported"},
      {0x80004005u, u"Unspecified error"},
      {0x8001011Fu, u"This operation returned because the timeout period expired."},
      {0x8007FFFFu, u""},  // wrapped, but no text known
      {0x80041234u, u""},
  };
  for (const Case& c : cases) {
    // The failing code is printed in hex so each row names its value.
    SCOPED_TRACE(testing::Message() << std::hex << c.error);
    // The cast turns each unsigned literal above 0x7FFFFFFF into the negative signed code the
    // function takes.
    EXPECT_EQ(SystemErrorText(static_cast<std::int32_t>(c.error)), c.text);
  }
}

TEST(SystemErrorTextTest, PositiveErrorsAreThisHostsErrnoValues) {
  // The expected text comes from strerror at run time, since errno messages differ between C
  // libraries.
  EXPECT_EQ(SystemErrorText(ENOENT), FromLocal(std::strerror(ENOENT)));
  EXPECT_EQ(SystemErrorText(EACCES), FromLocal(std::strerror(EACCES)));
  EXPECT_FALSE(SystemErrorText(ENOMEM).empty());
}

}  // namespace
}  // namespace zor::platform
