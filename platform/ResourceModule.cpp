#include "platform/ResourceModule.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/BundleVersionSource.h"

namespace zor::platform {

std::unique_ptr<ResourceModule> ResourceModule::Load(const std::string& path, int& status) {
  ResourceBundle bundle;
  status = bundle.Open(path);
  if (status != 0) return nullptr;
  return FromBundle(std::move(bundle), path, status);
}

std::unique_ptr<ResourceModule> ResourceModule::FromBundle(ResourceBundle bundle, std::string path,
                                                           int& status) {
  try {
    std::unique_ptr<ResourceModule> module(new ResourceModule());
    module->path_ = std::move(path);
    module->bundle_ = std::move(bundle);

    std::span<const std::byte> strings;
    status = module->bundle_.Find(kModuleStringsEntry, strings);
    if (status == kBundleNoEntry || status == kBundleIsDirectory) status = kBundleBadFormat;
    if (status != 0) return nullptr;
    status = module->texts_.Parse(
        std::string_view(reinterpret_cast<const char*>(strings.data()), strings.size()));
    if (status != 0) return nullptr;

    // A missing or unreadable version record leaves the version empty; the version rule of the
    // language loader then refuses the module with its own message.
    if (ReadBundleVersion(module->bundle_, module->version_) == kVersionNoMemory) {
      status = kBundleNoMemory;
      return nullptr;
    }
    status = 0;
    return module;
  } catch (const std::bad_alloc&) {
    status = kBundleNoMemory;
    return nullptr;
  }
}

const String* ResourceModule::FindText(std::int32_t id) const {
  if (id <= 0) return nullptr;
  return texts_.Find(static_cast<std::uint32_t>(id));
}

std::span<const std::byte> ResourceModule::Icon(std::int32_t id) const {
  if (id <= 0) return {};
  std::span<const std::byte> data;
  try {
    const std::string path = std::string(kModuleIconFolder) + "/" + std::to_string(id) + ".svg";
    if (bundle_.Find(path, data) != 0) return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
  return data;
}

std::unique_ptr<ResourceModule> LoadResourceModule(const std::string& path, int& status) {
  return ResourceModule::Load(path, status);
}

String LoadText(const ResourceModule* module, std::int32_t id) {
  const String* text = module ? module->FindText(id) : nullptr;
  if (!text) return String();
  std::size_t length = std::min(text->size(), kMaxTextLength);
  // Never end on the first half of a surrogate pair: the cut would leave a broken character.
  if (length < text->size() && length > 0 && (*text)[length - 1] >= 0xD800 &&
      (*text)[length - 1] <= 0xDBFF) {
    --length;
  }
  try {
    return text->substr(0, length);
  } catch (const std::bad_alloc&) {
    return String();  // a text that cannot be copied is shown as a missing one
  }
}

}  // namespace zor::platform
