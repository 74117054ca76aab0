#include "app/LITNameSource.h"

#include "foundation/Format.h"

namespace zor {

// The table answers its own stand-in for a number it does not hold; that is "none" here.
String CLITNameSource::SystemName(int number) const {
  String name = table_.SystemName(number);
  return name == Format(u"<System %d>", number) ? String() : name;
}

String CLITNameSource::ModuleName(int number) const {
  String name = table_.ModuleName(number);
  return name == Format(u"<Module %d>", number) ? String() : name;
}

}  // namespace zor
