/*
 * Display names for system and module numbers: the source's name when it is non-empty, else a
 * numbered placeholder.
 */
#include "serverdata/NameSource.h"

#include "foundation/Format.h"

namespace zor {

String SystemDisplayName(const NameSource* names, int number) {
  // A null source is treated like one with no name.
  String name = names != nullptr ? names->SystemName(number) : String();
  return name.empty() ? Format(u"<System %d>", number) : name;
}

String ModuleDisplayName(const NameSource* names, int number) {
  String name = names != nullptr ? names->ModuleName(number) : String();
  return name.empty() ? Format(u"<Module %d>", number) : name;
}

}  // namespace zor
