// The version source for any module file of ours: it looks at the first bytes of the file and
// asks the ELF note reader for an executable or the bundle reader for a language module.
#pragma once

#include <string>

#include "platform/BundleVersionSource.h"
#include "platform/ElfVersionNote.h"
#include "platform/VersionSource.h"

namespace zor::platform {

class ModuleVersionSource final : public VersionSource {
 public:
  // The codes of the reader chosen; kVersionBadFormat for a file that is neither kind, and the
  // errno of opening or reading its first bytes.
  int Read(const std::string& path, VersionEntries& out) override;

 private:
  ElfVersionSource elf_;
  BundleVersionSource bundle_;
};

}  // namespace zor::platform
