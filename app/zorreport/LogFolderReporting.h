// The report engine's driver for reports made from copied log folders, with no server: the
// events come from the day files, the present state and the server facts stay empty (so
// "%ZOR_LICENSEENDDATE" writes "-"), names come from a name source (the installation's name
// table) and messages from the language module.
#pragma once

#include <cstdint>

#include "app/zorreport/ZorReportMessages.h"
#include "reporting/ReportingBase.h"
#include "serverdata/NameSource.h"

namespace zor {

class CLogFolderReporting : public CReportingBase {
 public:
  // names may be nullptr (numbers stand in for names); both must outlive the driver.
  CLogFolderReporting(const NameSource* names, CZorReportMessages& messages);
  ~CLogFolderReporting() override;

 protected:
  // From the day files of the set folders; there is no report stream to read instead (12).
  std::int32_t CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                            bool fromFiles) override;
  // No server: no packets, no connections, no facts. None of these is a failure.
  std::int32_t CollectAllPackets() override;
  std::int32_t CollectCurrentUsers() override;
  std::int32_t FetchServerInfo() override;
  void ReportMessage(std::int32_t messageId, std::int32_t code, const String& text1,
                     const String& text2) override;
  String SystemName(std::int32_t number) override;
  String ModuleName(std::int32_t number) override;
  String NoEndDateText() override;
  String LocalTimeText() override;
  String StatusText(std::int32_t code) override;

 private:
  const NameSource* names_;
  CZorReportMessages& messages_;
};

}  // namespace zor
