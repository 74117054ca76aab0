// The messages of a zorreport run: texts of the language module, shown through the process's
// user interaction (standard error without a display), none at all in a silent run. Every
// message is noted, shown or not, so the run can tell its outcome by the messages it produced.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"
#include "server/MessageIds.h"

namespace zor {

class CZorReportMessages {
 public:
  // module: may be nullptr (empty texts); interaction: nullptr for the process's current one.
  CZorReportMessages(const platform::ResourceModule* module, bool silent,
                     platform::UserInteraction* interaction = nullptr);

  // The message of id with text1 and text2 for its first and second insertions; with the text
  // of the platform error `code` when that is not 0.
  void Show(std::int32_t id, std::int32_t code, const String& text1 = String(),
            const String& text2 = String(), std::int32_t captionId = kReportCaption);

  bool Silent() const { return silent_; }
  const platform::ResourceModule* Module() const { return module_; }
  // Ids of every message of the run, in order, also those a silent run did not show.
  const std::vector<std::int32_t>& Ids() const { return ids_; }
  bool Produced(std::int32_t id) const;

 private:
  const platform::ResourceModule* module_;
  bool silent_;
  platform::UserInteraction* interaction_;
  std::vector<std::int32_t> ids_;
};

}  // namespace zor
