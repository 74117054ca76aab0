/*
 * Keeps the installed resolver in one file-local pointer that starts as nullptr; the setter
 * replaces it and the getter returns it.
 */
#include "foundation/InstallDirectoryResolver.h"

namespace zor {
namespace {

const InstallDirectoryResolver* g_resolver = nullptr;

}  // namespace

void SetInstallDirectoryResolver(const InstallDirectoryResolver* resolver) {
  g_resolver = resolver;
}

const InstallDirectoryResolver* CurrentInstallDirectoryResolver() {
  return g_resolver;
}

}  // namespace zor
