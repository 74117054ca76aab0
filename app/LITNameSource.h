// The installation's name table as the name source of report and license data.
#pragma once

#include "app/LITFile.h"
#include "serverdata/NameSource.h"

namespace zor {

class CLITNameSource final : public NameSource {
 public:
  // The table must outlive the source.
  explicit CLITNameSource(const CLITFile& table) : table_(table) {}

  // The name of the table; empty when the table has none, so that callers choose the stand-in.
  String SystemName(int number) const override;
  String ModuleName(int number) const override;

 private:
  const CLITFile& table_;
};

}  // namespace zor
