// The messages of the report runs (the report engine, the batch run of zormonitor and zorreport)
// and the texts more than one place shows. A message id is also the status of the check or step
// that shows it; its text lies in the language module (see the table of CMonitorLicenseMessage).
#pragma once

#include <cstdint>

namespace zor {

// The definition, the period and the folders.
inline constexpr std::int32_t kMsgNoDefinition = 410;
inline constexpr std::int32_t kMsgTooManyDays = 411;
inline constexpr std::int32_t kMsgTooManyHours = 412;
inline constexpr std::int32_t kMsgNoDefaultFolder = 413;
inline constexpr std::int32_t kMsgBadDateTime = 414;
inline constexpr std::int32_t kMsgDefinitionMissing = 415;
inline constexpr std::int32_t kMsgFolderMissing = 416;
// A log folder that is there but is no folder (%1 the folder), or whose files cannot be reached
// (%1 the folder, with the system's error).
inline constexpr std::int32_t kMsgFolderNotAFolder = 435;
inline constexpr std::int32_t kMsgFolderNotReadable = 436;
// Making the report.
inline constexpr std::int32_t kMsgReportNotOpened = 417;
inline constexpr std::int32_t kMsgDefinitionNotRead = 419;
inline constexpr std::int32_t kMsgNothingToWrite = 420;
inline constexpr std::int32_t kMsgXmlReader = 421;
inline constexpr std::int32_t kMsgReportWritten = 422;
inline constexpr std::int32_t kMsgLogNotRead = 423;
// The server of a batch run.
inline constexpr std::int32_t kMsgNoServerName = 424;
inline constexpr std::int32_t kMsgNoReporting = 425;
inline constexpr std::int32_t kMsgReportIncomplete = 426;
inline constexpr std::int32_t kMsgServerLost = 427;
inline constexpr std::int32_t kMsgOutputIsInput = 428;
// A FIFO, device or socket in the place of a file the run reads: refused at once, never waited for.
inline constexpr std::int32_t kMsgNotRegularFile = 430;
inline constexpr std::int32_t kMsgLogReadFailed = 431;
inline constexpr std::int32_t kMsgLogLineTooLong = 432;
// A day log that is there but cannot be opened (%1 the file, with the system's error).
inline constexpr std::int32_t kMsgLogNotOpened = 439;
// The installation's code page names none the program knows: %1 the value, %2 the one used.
inline constexpr std::int32_t kMsgUnknownCodePage = 433;
inline constexpr std::int32_t kMsgBadDateFormat = 440;
inline constexpr std::int32_t kMsgNoDirectory = 1324;

// Texts of the language module.
inline constexpr std::int32_t kCaptionServer = 1041;  // caption of the messages about a server
inline constexpr std::int32_t kApplicationNameText = 1055;
inline constexpr std::int32_t kReportCaption = 1094;  // caption of every report message
inline constexpr std::int32_t kNoEndDateText = 1022;
inline constexpr std::int32_t kLocalTimeText = 1272;

}  // namespace zor
