/*
 * Matches credential target names against filters and picks the process-wide store: the installed
 * one when set, else a Secret Service store created on first call.
 */
#include "platform/CredentialStore.h"

#include "platform/SecretServiceStore.h"

namespace zor::platform {
namespace {

CredentialStore* g_installed = nullptr;

}  // namespace

bool MatchesCredentialFilter(StringView filter, StringView targetName) {
  // A trailing '*' means prefix: "ab*" matches "ABC" but not "a".
  if (!filter.empty() && filter.back() == u'*') {
    filter.remove_suffix(1);
    return targetName.size() >= filter.size() &&
           EqualsNoCase(targetName.substr(0, filter.size()), filter);
  }
  return EqualsNoCase(filter, targetName);
}

CredentialStore& SystemCredentialStore() {
  static SecretServiceStore secretService;
  return g_installed ? *g_installed : secretService;
}

void SetSystemCredentialStore(CredentialStore* store) {
  g_installed = store;
}

}  // namespace zor::platform
