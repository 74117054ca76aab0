/*
 * Loads each icon id from the module in the given order, so image i belongs to the i-th id.
 */
#include "ui/GuardImageList.h"

#include "ui/TemplateLoader.h"

namespace zor::ui {

std::vector<QIcon> MakeImageList(const platform::ResourceModule* module,
                                 std::initializer_list<int> iconIds) {
  std::vector<QIcon> images;
  images.reserve(iconIds.size());
  for (int id : iconIds) images.push_back(ModuleIcon(module, id));
  return images;
}

}  // namespace zor::ui
