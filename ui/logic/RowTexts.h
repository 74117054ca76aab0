// Texts and images of the rows of the License and User pages, made from their records on demand.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "serverdata/LicenseMaps.h"
#include "serverdata/ZorUserData.h"

namespace zor {

// Dates as the user's default date and time format shows them (the window's locale).
using DateFormatter = std::function<String(const DateTimeValue&)>;
// "%d.%m.%y %H:%M"; empty for an invalid date.
String ShortDateTime(const DateTimeValue& value);

// Texts of the language module that the rows show.
struct RowTextIds {
  static constexpr std::int32_t kDay = 1019;
  static constexpr std::int32_t kDays = 1020;
  static constexpr std::int32_t kUserOnComputer = 1009;
  static constexpr std::int32_t kHostId = 1011;
  static constexpr std::int32_t kConnection = 1021;
  static constexpr std::int32_t kBorrowed = 1254;
  static constexpr std::int32_t kProgram = 1260;
  static constexpr std::int32_t kVersion = 1261;
  static constexpr std::int32_t kNoPacket = 1119;
};

// Row image of a license item: 0/1 outside any packet, 2/3 in a packet, 4/5 in a pool (system,
// module).
int LicenseRowImage(const LicenseItem& item);
// Columns 1 to 5 of the license list; column 0 is the item's name.
String LicenseColumnText(const LicenseItem& item, int column,
                         const platform::ResourceModule* texts);

// Image of a connection by kind: client 0, marked client 1, borrowing client 2, this monitor 3,
// another monitor 4.
int ConnectionImage(std::int32_t kind);
// Columns 1 to 4 of the user list; column 0 is the shown computer name.
String ConnectionColumnText(const _zoruserdata& record, int column, const DateFormatter& format);

// "major.minor.build", the build split before its last three digits when it has four or more.
String ClientVersionText(std::uint32_t clientVersion);

// Every "%1" ... replaced: text with first for "%1" and second for "%2".
String FillText(StringView text, StringView first, StringView second);

}  // namespace zor
