/*
 * Notes the id of every message of a zorreport run and, unless the run is silent, shows the
 * message. Each message is shown through a CMonitorLicenseMessage made on the module and
 * interaction given at construction. Produced then lets the run judge its outcome by the ids.
 */
#include "app/zorreport/ZorReportMessages.h"

#include <algorithm>
#include <new>

#include "server/LicenseMessage.h"

namespace zor {

CZorReportMessages::CZorReportMessages(const platform::ResourceModule* module, bool silent,
                                       platform::UserInteraction* interaction)
    : module_(module), silent_(silent), interaction_(interaction) {}

void CZorReportMessages::Show(std::int32_t id, std::int32_t code, const String& text1,
                              const String& text2, std::int32_t captionId) {
  try {
    // Noting comes before the silence check, so a silent run still keeps its outcome.
    ids_.push_back(id);
  } catch (const std::bad_alloc&) {
    // The outcome of the run no longer shows in the list; the message itself still may.
  }
  if (silent_) return;
  CMonitorLicenseMessage message(module_);
  message.SetUserInteraction(interaction_);
  if (code != 0) {
    message.ShowMessageWithError(id, code, captionId, nullptr, text1, text2);
  } else {
    message.ShowMessage(id, captionId, nullptr, text1, text2);
  }
}

bool CZorReportMessages::Produced(std::int32_t id) const {
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

}  // namespace zor
