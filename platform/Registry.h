// The settings registry: hives of keys with typed values, reached only through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zor::platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

// Value types as the registry knows them (REG_SZ, REG_DWORD).
enum class RegType : std::uint32_t { String = 1, Dword = 4 };

struct RegValue {
  RegType type = RegType::String;
  std::u16string text;      // for RegType::String
  std::uint32_t dword = 0;  // for RegType::Dword
};

// Platform error codes the registry answers with.
inline constexpr long kRegOk = 0;
inline constexpr long kRegNotFound = 2;      // key or value missing
inline constexpr long kRegAccessDenied = 5;  // store not writable
inline constexpr long kRegBadDb = 1009;      // the hive file is damaged
inline constexpr long kRegNoMoreItems = 259;
inline constexpr long kRegLockFailed = 33;
inline constexpr long kRegOutOfMemory = 14;
inline constexpr long kRegWriteFault = 29;        // the hive file could not be written
inline constexpr long kRegInvalidParameter = 87;  // a name the store cannot hold

// Key paths use backslashes and may end with one; keys and value names match without regard to case
// and keep the case they were created with. Nothing is cached between calls: each call sees what
// another process wrote before it.
class Registry {
 public:
  virtual ~Registry() = default;

  // 0 when hive\path exists.
  virtual long OpenKey(Hive hive, std::u16string_view path) = 0;
  // Creates hive\path with all missing parent keys; 0 when it exists afterwards.
  virtual long CreateKey(Hive hive, std::u16string_view path) = 0;
  virtual long QueryValue(Hive hive, std::u16string_view path, std::u16string_view name,
                          RegValue& out) = 0;
  // Writes one value of an existing key.
  virtual long SetValue(Hive hive, std::u16string_view path, std::u16string_view name,
                        const RegValue& value) = 0;
  virtual long DeleteValue(Hive hive, std::u16string_view path, std::u16string_view name) = 0;
  // Name of the value at index (in stored order); kRegNoMoreItems past the last one.
  virtual long EnumValue(Hive hive, std::u16string_view path, std::uint32_t index,
                         std::u16string& name) = 0;
};

// The registry the program uses: the file-backed store unless a test installed another.
Registry& SystemRegistry();
// Installs a registry for the whole process (tests); nullptr restores the file-backed store.
void SetSystemRegistry(Registry* registry);

}  // namespace zor::platform
