// The settings store on disk: one hive file per hive in the registry-export text format.
#pragma once

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "platform/RegistryHiveFile.h"

namespace zor::platform {

// Every call reads the hive file afresh, so each call sees what another process wrote before it.
// A write takes an exclusive lock on "<hive file>.lock", reads the file, changes it and replaces it
// through a temporary file in the same folder (written, synced, renamed), so a reader or a crash
// never meets a half-written hive. A damaged hive file is reported once on standard error and left
// alone: reads see it as missing, writes to it fail with kRegBadDb.
class FileRegistry final : public Registry {
 public:
  // Hive files where the environment says, looked up at every call: $ZOR_REGISTRY_DIR/HKCU.reg
  // (HKLM.reg, HKCR.reg) when that variable is set; else HKCU at
  // $XDG_CONFIG_HOME/talvo/registry/HKCU.reg (~/.config when unset), HKLM and HKCR in
  // /etc/talvo/registry/.
  FileRegistry() = default;
  // All three hive files in one folder.
  explicit FileRegistry(std::string directory);

  // The file of a hive; empty when no location can be worked out (no home folder).
  std::string HivePath(Hive hive) const;
  static std::string EnvironmentHivePath(Hive hive);

  long OpenKey(Hive hive, std::u16string_view path) override;
  long CreateKey(Hive hive, std::u16string_view path) override;
  long QueryValue(Hive hive, std::u16string_view path, std::u16string_view name,
                  RegValue& out) override;
  long SetValue(Hive hive, std::u16string_view path, std::u16string_view name,
                const RegValue& value) override;
  long DeleteValue(Hive hive, std::u16string_view path, std::u16string_view name) override;
  long EnumValue(Hive hive, std::u16string_view path, std::uint32_t index,
                 std::u16string& name) override;

 private:
  // The hive as a reader sees it: empty when the file is missing, unreadable or damaged.
  RegistryHiveFile LoadForReading(Hive hive) const;
  // Runs `change` on the hive under the write lock and stores the result when it changed.
  template <typename Change>
  long Modify(Hive hive, Change change);

  std::optional<std::string> directory_;
};

}  // namespace zor::platform
