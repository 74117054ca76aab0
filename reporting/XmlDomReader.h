// Reads a report definition (an XML file) into the engine's four lists and the output settings.
// External entities, the external DTD and the network are never reached: a definition that asks
// for them is read without them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/FileName.h"
#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "reporting/ReportingCtrl.h"
#include "server/MessageIds.h"

struct _xmlDoc;
struct _xmlNode;

namespace zor {

class CXmlDomReader {
 public:
  static constexpr std::int32_t kLoadFailed = 1;
  // A FIFO, device or socket in the definition's place: refused at once, never waited for.
  static constexpr std::int32_t kNotRegularFile = kMsgNotRegularFile;
  // Larger definitions are refused as not loadable.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  CXmlDomReader();
  virtual ~CXmlDomReader();
  CXmlDomReader(const CXmlDomReader&) = delete;
  CXmlDomReader& operator=(const CXmlDomReader&) = delete;

  // The lists the definition is appended to; all four must be set before Load.
  void SetTargets(CReportingCtrlList* top, CReportingCtrlList* listColumns,
                  CReportingCtrlList* summaryColumns, CReportingCtrlList* defaultBundleColumns);

  // 0 when the document was read, whatever it held; 1 when the file cannot be read or is not
  // well-formed XML; kNotRegularFile; 12 when no parser could be made. The parser reads the bytes
  // of the file opened here, never the file itself.
  std::int32_t Load(const String& path);
  // The same from the bytes of a document.
  std::int32_t LoadMemory(const char* data, std::size_t size);

  // Output settings of the "logfile" element.
  CFileName outputFile;
  String dateFormat;
  String timeFormat;
  char16_t separator = u'\t';
  bool sortOrigin = false;

 private:
  void ReadLogfile(_xmlNode* element);
  void ReadSection(_xmlNode* element, std::int16_t kind, CReportingCtrlList* columns);
  // Appends the field elements of a head or section; returns the joined "header" attributes.
  String ReadFields(_xmlNode* element, const CReportingCtrl* section, CReportingCtrlList* target);

  _xmlDoc* document_ = nullptr;
  CReportingCtrlList* top_ = nullptr;
  CReportingCtrlList* listColumns_ = nullptr;
  CReportingCtrlList* summaryColumns_ = nullptr;
  CReportingCtrlList* defaultBundleColumns_ = nullptr;
};

}  // namespace zor
