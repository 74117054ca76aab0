// The monitor's manager: what lives for the whole process besides the application object.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

class CMonitorManagerCL {
 public:
  CMonitorManagerCL() = default;
  ~CMonitorManagerCL();
  CMonitorManagerCL(const CMonitorManagerCL&) = delete;
  CMonitorManagerCL& operator=(const CMonitorManagerCL&) = delete;

  void SetModulePath(StringView path) { module_path_ = path; }
  const String& ModulePath() const { return module_path_; }

  std::uint16_t LoadedLanguageId() const { return loaded_language_id_; }

  // Process-wide clean-up at shutdown; safe to run more than once.
  void ReleaseProcessResources();

 private:
  String module_path_;
  std::uint16_t loaded_language_id_ = 0;
};

}  // namespace zor
