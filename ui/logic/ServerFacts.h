// What the main dialog and the Configuration page ask of the connected server on every refresh.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "server/MonitorRdsServer.h"
#include "serverdata/ServerQuestions.h"
#include "ui/logic/RowTexts.h"

namespace zor {

// The six info fields of the main dialog and whether the server offers reporting.
struct InfoFields {
  String serial;               // 1403, with ", TALVO Employee" when 3028 answers non-zero
  String licenseText;          // 1404
  String dongle;               // 1408, or text 1006 when empty
  String endDate;              // 1411/1410 in local time, or text 1022 when there is none
  String info;                 // 1409
  String version;              // the version text
  bool reportOffered = false;  // 1700 above 0
  bool operator==(const InfoFields&) const = default;
};

// Asks the questions in their order, each skipped once the connection is aborted. False (and
// every field empty, reporting not offered) when the connection is missing or was aborted before
// the last question was answered.
bool LoadInfoFields(CMonitorRdsServer* server, const platform::ResourceModule* texts,
                    const DateFormatter& format, InfoFields& fields);

// The ten fields of the Configuration page, in the order of their controls 1164, 1165, 1166,
// 1157, 1161, 1158, 1159, 1160, 1163, 1162.
using ConfigFields = std::array<String, 10>;
inline constexpr std::array<std::int32_t, 10> kConfigControls = {1164, 1165, 1166, 1157, 1161,
                                                                 1158, 1159, 1160, 1163, 1162};

// Asks the ten questions; generation 3 reads 3020 as a server date-time (UTC, shown local as
// "%d. %B %Y / %H:%M") and 3017 instead of 3014. False with every field empty when the
// connection is aborted before the last field is filled.
bool LoadConfigFields(ServerQuestions& server, int generation,
                      const platform::ResourceModule* texts, ConfigFields& fields);

}  // namespace zor
