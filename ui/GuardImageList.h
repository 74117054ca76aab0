// Row images of a list: icons of the language module by id, in the order given.
#pragma once

#include <QIcon>
#include <initializer_list>
#include <vector>

#include "platform/ResourceModule.h"

namespace zor::ui {

std::vector<QIcon> MakeImageList(const platform::ResourceModule* module,
                                 std::initializer_list<int> iconIds);

}  // namespace zor::ui
