/*
 * Defines the packet's virtual destructor, which the header only declares.
 */
#include "reporting/ReportPacket.h"

namespace zor {

CReportPacket::~CReportPacket() = default;

}  // namespace zor
