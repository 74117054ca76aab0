// Chooses the process's 8-bit code page for one test and restores the one before afterwards.
#pragma once

#include <gtest/gtest.h>

#include "foundation/CodePage.h"

namespace zor::test {

class ScopedCodePage {
 public:
  explicit ScopedCodePage(StringView name) : previous_(EightBitCodePageName()) {
    EXPECT_TRUE(SetEightBitCodePage(name)) << ToUtf8(name);
  }
  ~ScopedCodePage() { SetEightBitCodePage(previous_); }
  ScopedCodePage(const ScopedCodePage&) = delete;
  ScopedCodePage& operator=(const ScopedCodePage&) = delete;

 private:
  String previous_;
};

}  // namespace zor::test
