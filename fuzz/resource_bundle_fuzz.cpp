// The resource bundle reader and the language module on top of it, on arbitrary images. Random
// bytes rarely get past the header, so most inputs are laid over a sound module bundle: the first
// byte picks the mode and, for the template, its format version.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ResourceBundle.h"
#include "platform/ResourceModule.h"
#include "tests/support/BundleImage.h"
#include "fuzz/TemplateMutation.h"

namespace {

const std::string& Template(std::uint32_t version) {
  static const std::string images[3] = {
      zor::test::BundleImage({{"strings.txt", "# t\n1055\tZorMonitor\n1213\t\\n\\nA %1\n"},
                              {"version", "FileVersion=1.0.0.100\nCompanyName=TALVO\n"},
                              {"icons/8009.svg", "<svg/>"},
                              {"icons/8010.svg", "<svg></svg>", 0x01},
                              {"ui/8000/main.ui", "<ui/>"}},
                             1)
          .bytes(),
      zor::test::BundleImage({{"strings.txt", "1\tone\n"}, {"icons/8048.svg", "<svg/>"}}, 2)
          .bytes(),
      zor::test::BundleImage({{"strings.txt", "1055\tZorMonitor\n"},
                              {"version", "FileVersion=1.0.0.100\n"},
                              {"icons/8009.svg", "<svg/>"},
                              {"icons/8011.svg", "<svg/>"}},
                             3)
          .bytes(),
  };
  return images[version - 1];
}

// Walks what the bundle offers, two levels deep, and reads every file.
void Exercise(const zor::platform::ResourceBundle& bundle) {
  std::vector<zor::platform::ResourceBundle::Child> top, inner;
  if (bundle.List("", top) != 0) return;
  for (const auto& child : top) {
    std::span<const std::byte> data;
    if (!child.isDirectory) {
      bundle.Find(child.name, data);
      continue;
    }
    // A name given twice or one that is no valid UTF-16 may not be found again by its text.
    if (bundle.List(child.name, inner) != 0) continue;
    for (const auto& leaf : inner) bundle.Find(child.name + "/" + leaf.name, data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::byte> image;
  const std::uint8_t mode = data[0] % 3;
  const std::uint32_t version = 1 + (data[0] / 3) % 3;
  ++data;
  --size;
  if (mode == 0) {
    image.assign(reinterpret_cast<const std::byte*>(data),
                 reinterpret_cast<const std::byte*>(data) + size);
    // The text parsers of the module's entries, on the raw input as well.
    zor::platform::StringTable table;
    table.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } else {
    image = OverTemplate(Template(version), data, size, mode == 2);
  }

  zor::platform::ResourceBundle bundle;
  const int rc = bundle.Parse(std::move(image));
  if (rc != 0) {
    if (!bundle.IsEmpty()) __builtin_trap();
    return 0;
  }
  Exercise(bundle);
  int status = -1;
  auto module = zor::platform::ResourceModule::FromBundle(std::move(bundle), "fuzz.dll", status);
  if ((module == nullptr) != (status != 0)) __builtin_trap();
  if (module) {
    zor::platform::LoadText(module.get(), 1055);
    module->Icon(8009);
    module->Icon(8048);
  }
  return 0;
}
