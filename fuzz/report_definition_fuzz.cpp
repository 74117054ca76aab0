// Report definitions from arbitrary bytes: the reader never crashes and never reaches anything
// outside the document (a loader that traps stands behind the reader's own).
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstdint>

#include "reporting/ReportDateFormat.h"
#include "reporting/ReportingCtrl.h"
#include "reporting/XmlDomReader.h"

namespace {

xmlParserInputPtr Trap(const char* /*url*/, const char* /*id*/, xmlParserCtxtPtr /*ctxt*/) {
  __builtin_trap();
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  xmlSetExternalEntityLoader(&Trap);
  zor::CReportingCtrlList top, list, summary, defaultBundle;
  zor::CXmlDomReader reader;
  reader.SetTargets(&top, &list, &summary, &defaultBundle);
  const std::int32_t status = reader.LoadMemory(reinterpret_cast<const char*>(data), size);
  Check(status == 0 || status == zor::CXmlDomReader::kLoadFailed);
  Check(xmlGetExternalEntityLoader() == &Trap);
  if (status != 0) Check(top.empty() && list.empty() && summary.empty() && defaultBundle.empty());

  // Everything read is usable: sections own their columns, formats can be checked.
  for (const auto* l : {&list, &summary, &defaultBundle}) {
    for (const zor::CReportingCtrl& column : *l) {
      Check(column.section != nullptr);
      Check(column.section->kind >= zor::kKindList &&
            column.section->kind <= zor::kKindDefaultBundleSummary);
      (void)zor::CheckDateFormat(column.format);
    }
  }
  for (const zor::CReportingCtrl& record : top) Check(record.section == nullptr);
  (void)zor::CheckDateFormat(reader.dateFormat);
  (void)reader.outputFile.GetFullPath();
  return 0;
}
