/*
 * Routes each Registry call to one of three in-memory hives, but first through Injected, which
 * counts the call and may hand back a scripted error; a failed call never reaches the hive, so it
 * changes nothing. Allocation failure inside a hive becomes kRegOutOfMemory instead of an
 * exception.
 */
#include "platform/MemoryRegistry.h"

#include <new>

namespace zor::platform {

long MemoryRegistry::Load(Hive hive, std::string_view text) {
  return RegistryHiveFile::Parse(text, hives_[Index(hive)]);
}

std::string MemoryRegistry::Dump(Hive hive) const {
  return hives_[Index(hive)].Serialize();
}

void MemoryRegistry::FailNthCall(int n, long error) {
  // The target is an absolute count: with 5 calls made, n = 2 fails call 7, the second from now.
  // An n of 0 or less cancels a pending one.
  failAtCall_ = n > 0 ? totalCalls_ + n : 0;
  failAtCallError_ = error;
}

void MemoryRegistry::FailEvery(Call kind, long error) {
  failEvery_[static_cast<std::size_t>(kind)] = error;
}

void MemoryRegistry::ClearFailures() {
  // Call counts stay; only the scripted failures go.
  failEvery_.fill(kRegOk);
  failAtCall_ = 0;
  failAtCallError_ = kRegOk;
}

long MemoryRegistry::Injected(Call kind) {
  // Failing calls are counted too, so a test sees every attempt.
  ++calls_[static_cast<std::size_t>(kind)];
  ++totalCalls_;
  // The one-shot failure fires once and then clears itself, and it comes before any FailEvery
  // error for that kind.
  if (failAtCall_ != 0 && totalCalls_ == failAtCall_) {
    failAtCall_ = 0;
    return failAtCallError_;
  }
  return failEvery_[static_cast<std::size_t>(kind)];
}

long MemoryRegistry::OpenKey(Hive hive, std::u16string_view path) {
  if (long rc = Injected(Call::OpenKey); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].OpenKey(path);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long MemoryRegistry::CreateKey(Hive hive, std::u16string_view path) {
  if (long rc = Injected(Call::CreateKey); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].CreateKey(path);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long MemoryRegistry::QueryValue(Hive hive, std::u16string_view path, std::u16string_view name,
                                RegValue& out) {
  if (long rc = Injected(Call::QueryValue); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].QueryValue(path, name, out);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long MemoryRegistry::SetValue(Hive hive, std::u16string_view path, std::u16string_view name,
                              const RegValue& value) {
  if (long rc = Injected(Call::SetValue); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].SetValue(path, name, value);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long MemoryRegistry::DeleteValue(Hive hive, std::u16string_view path, std::u16string_view name) {
  if (long rc = Injected(Call::DeleteValue); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].DeleteValue(path, name);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

long MemoryRegistry::EnumValue(Hive hive, std::u16string_view path, std::uint32_t index,
                               std::u16string& name) {
  if (long rc = Injected(Call::EnumValue); rc != kRegOk) return rc;
  try {
    return hives_[Index(hive)].EnumValue(path, index, name);
  } catch (const std::bad_alloc&) {
    return kRegOutOfMemory;
  }
}

}  // namespace zor::platform
