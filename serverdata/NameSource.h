// Display names of system and module numbers, as the installation's name tables give them.
#pragma once

#include "foundation/String.h"

namespace zor {

class NameSource {
 public:
  virtual ~NameSource() = default;
  // The name of the number, or empty when the table has none.
  virtual String SystemName(int number) const = 0;
  virtual String ModuleName(int number) const = 0;
};

// The name from `names` (which may be nullptr), else "<System %d>" / "<Module %d>".
String SystemDisplayName(const NameSource* names, int number);
String ModuleDisplayName(const NameSource* names, int number);

}  // namespace zor
