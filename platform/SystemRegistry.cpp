#include "platform/FileRegistry.h"
#include "platform/Registry.h"

namespace zor::platform {
namespace {

Registry* g_installed = nullptr;

}  // namespace

Registry& SystemRegistry() {
  if (g_installed != nullptr) return *g_installed;
  // Finds its files from the environment at every call, so it needs no set-up.
  static FileRegistry fileRegistry;
  return fileRegistry;
}

void SetSystemRegistry(Registry* registry) {
  g_installed = registry;
}

}  // namespace zor::platform
