// An in-memory settings store for tests of every layer, with failures on demand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "platform/RegistryHiveFile.h"

namespace zor::platform {

// Keeps the same rules as the file store (it works on the same hive model), without files.
class MemoryRegistry final : public Registry {
 public:
  enum class Call { OpenKey, CreateKey, QueryValue, SetValue, DeleteValue, EnumValue };

  // Fills a hive from hive file text (see RegistryHiveFile); kRegBadDb when the text is damaged.
  long Load(Hive hive, std::string_view text);
  // The hive as hive file text.
  std::string Dump(Hive hive) const;
  RegistryHiveFile& Data(Hive hive) { return hives_[Index(hive)]; }

  // The nth call from now (1: the next one), of any kind, fails once with `error`.
  void FailNthCall(int n, long error);
  // Every call of that kind fails with `error` until ClearFailures.
  void FailEvery(Call kind, long error);
  void ClearFailures();
  // Calls of a kind, and of all kinds, since the registry was made.
  int Calls(Call kind) const { return calls_[static_cast<std::size_t>(kind)]; }
  int TotalCalls() const { return totalCalls_; }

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
  static constexpr std::size_t kCallKinds = 6;
  static std::size_t Index(Hive hive) { return static_cast<std::size_t>(hive); }
  // Counts the call; the error to fail it with, or kRegOk.
  long Injected(Call kind);

  std::array<RegistryHiveFile, 3> hives_;
  std::array<int, kCallKinds> calls_{};
  std::array<long, kCallKinds> failEvery_{};
  int totalCalls_ = 0;
  int failAtCall_ = 0;  // total call number that fails; 0 for none
  long failAtCallError_ = kRegOk;
};

}  // namespace zor::platform
