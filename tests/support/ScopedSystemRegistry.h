// Installs a registry as the process's settings store for the life of a test.
#pragma once

#include "platform/Registry.h"

namespace zor::test {

class ScopedSystemRegistry {
 public:
  explicit ScopedSystemRegistry(platform::Registry& registry) {
    platform::SetSystemRegistry(&registry);
  }
  ~ScopedSystemRegistry() { platform::SetSystemRegistry(nullptr); }
  ScopedSystemRegistry(const ScopedSystemRegistry&) = delete;
  ScopedSystemRegistry& operator=(const ScopedSystemRegistry&) = delete;
};

}  // namespace zor::test
