/*
 * Loads a report definition and walks its XML tree into caller-owned lists. Load reads the whole
 * file into memory under a size cap and passes the bytes to LoadMemory. LoadMemory parses them
 * with libxml2 while the process-wide external entity loader is swapped for one that refuses
 * everything, then hands a root element named logfile to ReadLogfile. ReadLogfile copies that
 * element's attributes into the public output settings and sends its head and section children to
 * ReadFields or ReadSection, which append records to the lists given to SetTargets. SetTargets
 * must come first, and each LoadMemory call that gets past the target check frees the previous
 * tree.
 */
#include "reporting/XmlDomReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "foundation/CrtNumber.h"
#include "platform/RegularFile.h"

namespace zor {
namespace {

// One row of the name table: KindOf compares names without case, so "UserName" and "username" give
// the same kind.
struct KindName {
  const char16_t* name;
  std::int16_t kind;
};

constexpr KindName kKindNames[] = {
    {u"linespacing", kKindLineSpacing},
    {u"text", kKindText},
    {u"username", kKindUserName},
    {u"userid", kKindUserId},
    {u"userhostid", kKindUserHostId},
    {u"usercomputer", kKindUserComputer},
    {u"datetime", kKindDateTime},
    {u"action", kKindAction},
    {u"state", kKindState},
    {u"bundle", kKindBundle},
    {u"module", kKindModule},
    {u"totalissued", kKindTotalIssued},
    {u"totalinuse", kKindTotalInUse},
    {u"totalborrowissued", kKindTotalBorrowIssued},
    {u"totalborrowed", kKindTotalBorrowed},
    {u"totalfree", kKindTotalFree},
    {u"eventid", kKindEventId},
    {u"totalchanging", kKindTotalChanging},
    {u"actiontime", kKindActionTime},
    {u"expiretime", kKindExpireTime},
    {u"logfrom", kKindLogFrom},
    {u"singlelog", kKindSingleLog},
};

// A null libxml string becomes an empty String, so an absent name or value reads as empty rather
// than failing.
String Utf8(const xmlChar* text) {
  return text == nullptr ? String() : FromUtf8(reinterpret_cast<const char*>(text));
}

// The element's name as the document writes it, with its prefix.
String ElementName(const xmlNode* node) {
  // The prefix is kept, so a prefixed element such as "r:head" never equals "head" and is skipped
  // by every name comparison below.
  String name = Utf8(node->name);
  if (node->ns != nullptr && node->ns->prefix != nullptr)
    name = Utf8(node->ns->prefix) + u':' + name;
  return name;
}

// The text of a node and its descendants.
String NodeText(const xmlNode* node) {
  // xmlNodeGetContent allocates the concatenated text of the subtree; it is freed right after
  // conversion, and a null result gives an empty String.
  xmlChar* content = xmlNodeGetContent(node);
  String text = Utf8(content);
  xmlFree(content);
  return text;
}

String AttributeValue(const xmlAttr* attribute) {
  // An attribute's children are its text and entity-reference nodes; the final 1 asks libxml to
  // substitute entity references in the returned string, which is then freed.
  xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
  String text = Utf8(value);
  xmlFree(value);
  return text;
}

std::int16_t KindOf(const String& name) {
  for (const KindName& entry : kKindNames) {
    if (EqualsNoCase(name, entry.name)) return entry.kind;
  }
  // Zero marks an unknown element name; ReadFields skips any element whose kind comes back as
  // zero.
  return 0;
}

// Nothing outside the document is ever opened while it is parsed.
xmlParserInputPtr RefuseExternal(const char* /*url*/, const char* /*id*/,
                                 xmlParserCtxtPtr /*ctxt*/) {
  // Returning null makes libxml treat every external load as failed, so no outside content enters
  // the tree.
  return nullptr;
}

// Installs RefuseExternal for one parse and restores the previous loader on scope exit. The loader
// is global to libxml, so it also applies to other parses running at the same time.
class ScopedEntityLoader {
 public:
  ScopedEntityLoader() : previous_(xmlGetExternalEntityLoader()) {
    xmlSetExternalEntityLoader(&RefuseExternal);
  }
  ~ScopedEntityLoader() { xmlSetExternalEntityLoader(previous_); }
  ScopedEntityLoader(const ScopedEntityLoader&) = delete;
  ScopedEntityLoader& operator=(const ScopedEntityLoader&) = delete;

 private:
  xmlExternalEntityLoader previous_;
};

// Internal entities are expanded; the loader above keeps external ones and the external DTD
// out. No DTD loading, no validation, no XInclude, no network.
constexpr int kParseOptions =
    XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// 0, kLoadFailed or kNotRegularFile.
std::int32_t ReadWholeFile(const String& path, std::string& bytes) {
  platform::RegularFile file;
  // The status for a path that is not a regular file is passed in and handed straight back, so the
  // caller sees kNotRegularFile rather than kLoadFailed.
  const int opened = file.Open(ToUtf8(path), CXmlDomReader::kNotRegularFile);
  if (opened == CXmlDomReader::kNotRegularFile) return opened;
  // A file whose reported size is already over kMaxFileBytes (64 MiB) is refused before anything
  // is read.
  if (opened != 0 || file.Size() > CXmlDomReader::kMaxFileBytes) return CXmlDomReader::kLoadFailed;
  // The reported size is only a capacity hint; the loop reads until Read gives zero bytes.
  bytes.reserve(static_cast<std::size_t>(file.Size()));
  char chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(chunk, sizeof chunk, got) != 0) return CXmlDomReader::kLoadFailed;
    if (got == 0) return 0;
    bytes.append(chunk, got);
    // This check after each append bounds memory at the limit plus one 64 KiB chunk, even when the
    // file grew after Size was taken.
    if (bytes.size() > CXmlDomReader::kMaxFileBytes) return CXmlDomReader::kLoadFailed;
  }
}

}  // namespace

CXmlDomReader::CXmlDomReader() {
  // Sets up libxml's global state before any parse; calling it again is harmless.
  xmlInitParser();
}

CXmlDomReader::~CXmlDomReader() {
  if (document_ != nullptr) xmlFreeDoc(document_);
}

void CXmlDomReader::SetTargets(CReportingCtrlList* top, CReportingCtrlList* listColumns,
                               CReportingCtrlList* summaryColumns,
                               CReportingCtrlList* defaultBundleColumns) {
  top_ = top;
  listColumns_ = listColumns;
  summaryColumns_ = summaryColumns;
  defaultBundleColumns_ = defaultBundleColumns;
}

// A bad_alloc while reading becomes kLoadFailed. The targets are checked only in LoadMemory, so a
// missing target is noticed after the file has been read.
std::int32_t CXmlDomReader::Load(const String& path) {
  std::string bytes;
  try {
    if (const std::int32_t status = ReadWholeFile(path, bytes); status != 0) return status;
  } catch (const std::bad_alloc&) {
    return kLoadFailed;
  }
  return LoadMemory(bytes.data(), bytes.size());
}

std::int32_t CXmlDomReader::LoadMemory(const char* data, std::size_t size) {
  // All four targets are required because the Read methods write into each one without checking
  // for null.
  if (top_ == nullptr || listColumns_ == nullptr || summaryColumns_ == nullptr ||
      defaultBundleColumns_ == nullptr) {
    return kLoadFailed;
  }
  // The size cap also keeps the int conversion in the parse call within range.
  if (size > kMaxFileBytes || (data == nullptr && size != 0)) return kLoadFailed;
  if (document_ != nullptr) {
    xmlFreeDoc(document_);
    document_ = nullptr;
  }
  // A fresh context for each parse means wellFormed reflects this document alone.
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) return kStatusOutOfMemory;
  {
    ScopedEntityLoader refuse;
    // An empty input is passed as "" so the parser is never handed a null pointer.
    document_ = xmlCtxtReadMemory(context, size == 0 ? "" : data, static_cast<int>(size), nullptr,
                                  nullptr, kParseOptions);
  }
  // The flag is copied before the context is freed; a null tree and a not-well-formed document are
  // treated the same way.
  const bool wellFormed = context->wellFormed != 0;
  xmlFreeParserCtxt(context);
  if (document_ == nullptr || !wellFormed) {
    if (document_ != nullptr) xmlFreeDoc(document_);
    document_ = nullptr;
    return kLoadFailed;
  }
  try {
    // A well-formed document has one root element, so at most one logfile is read. Any other root
    // name appends nothing and still returns 0.
    for (xmlNode* node = document_->children; node != nullptr; node = node->next) {
      if (node->type == XML_ELEMENT_NODE && EqualsNoCase(ElementName(node), u"logfile")) {
        ReadLogfile(node);
      }
    }
  } catch (const std::bad_alloc&) {
    // Records appended before the failure stay in the lists, and the tree is kept.
    return kStatusOutOfMemory;
  }
  return 0;
}

void CXmlDomReader::ReadLogfile(_xmlNode* element) {
  for (xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    const String name = Utf8(attribute->name);
    const String value = AttributeValue(attribute);
    if (EqualsNoCase(name, u"name")) {
      outputFile.SetName(value);
    } else if (EqualsNoCase(name, u"extension")) {
      outputFile.SetExtension(value);
    } else if (EqualsNoCase(name, u"path")) {
      outputFile.SetDirectory(CFileName::kGivenText, value);
    } else if (EqualsNoCase(name, u"date")) {
      dateFormat = value;
    } else if (EqualsNoCase(name, u"time")) {
      timeFormat = value;
    } else if (EqualsNoCase(name, u"separator")) {
      // Unknown separator names fall back to tab, so separator="pipe" gives '\t'.
      separator = EqualsNoCase(value, u"comma")       ? u','
                  : EqualsNoCase(value, u"blank")     ? u' '
                  : EqualsNoCase(value, u"semicolon") ? u';'
                                                      : u'\t';
    } else if (EqualsNoCase(name, u"sortorigin")) {
      // "true" in any case sets the flag; any other value clears it.
      sortOrigin = EqualsNoCase(value, u"True");
    }
  }
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const String name = ElementName(child);
    if (EqualsNoCase(name, u"head")) {
      // Head fields go to top_ with no owning section.
      ReadFields(child, nullptr, top_);
    } else if (EqualsNoCase(name, u"list")) {
      ReadSection(child, kKindList, listColumns_);
    } else if (EqualsNoCase(name, u"summary")) {
      ReadSection(child, kKindSummary, summaryColumns_);
    } else if (EqualsNoCase(name, u"defaultbundle_summary")) {
      ReadSection(child, kKindDefaultBundleSummary, defaultBundleColumns_);
    }
  }
}

void CXmlDomReader::ReadSection(_xmlNode* element, std::int16_t kind, CReportingCtrlList* columns) {
  // A list reads from the log unless told otherwise; a summary shows both.
  std::int16_t mode = kind == kKindList ? 1 : 3;
  for (xmlAttr* attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    // Only the first "value" attribute counts because of the break below. "current" gives 2 for
    // either kind, "all" matters only for a list, "action" only for a summary, and an unknown
    // value keeps the default.
    if (!EqualsNoCase(Utf8(attribute->name), u"value")) continue;
    const String value = AttributeValue(attribute);
    if (EqualsNoCase(value, u"current")) {
      mode = 2;
    } else if (kind == kKindList && EqualsNoCase(value, u"all")) {
      mode = 3;
    } else if (kind != kKindList && EqualsNoCase(value, u"action")) {
      mode = 1;
    }
    break;
  }
  CReportingCtrl record;
  record.kind = kind;
  record.number = mode;
  // The section record goes into top_ before its fields, which keep a pointer to it.
  top_->push_back(record);
  CReportingCtrl& section = top_->back();
  String heading = ReadFields(element, &section, columns);
  // Joined headers replace the section text only when they are non-empty.
  if (!heading.empty()) section.text = std::move(heading);
}

String CXmlDomReader::ReadFields(_xmlNode* element, const CReportingCtrl* section,
                                 CReportingCtrlList* target) {
  String heading;
  for (xmlNode* child = element->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    CReportingCtrl record;
    record.kind = KindOf(ElementName(child));
    if (record.kind == 0) continue;
    if (record.kind == kKindLineSpacing) {
      // The numeric text is narrowed to int16.
      record.number = static_cast<std::int16_t>(StrToLong(NodeText(child)));
    } else if (record.kind == kKindText) {
      record.text = NodeText(child);
    } else {
      for (xmlAttr* attribute = child->properties; attribute != nullptr;
           attribute = attribute->next) {
        const String name = Utf8(attribute->name);
        const bool isValue = EqualsNoCase(name, u"value");
        const bool isIntValue = !isValue && EqualsNoCase(name, u"intvalue");
        if (EqualsNoCase(name, u"header")) {
          // Headers are joined across all fields with the separator set from logfile, whose
          // attributes are read before its children; separator="comma" with headers "User" and
          // "Module" gives "User,Module".
          if (!heading.empty()) heading.push_back(separator);
          heading += AttributeValue(attribute);
        } else if (isValue || isIntValue) {
          String value = AttributeValue(attribute);
          // "all" in any case leaves the text empty, meaning no filter. When both value and
          // intvalue are present, the later one sets the text, and numericFilter stays true once
          // set.
          if (!EqualsNoCase(value, u"all")) {
            record.text = std::move(value);
            if (isIntValue) record.numericFilter = true;
          }
        } else if (EqualsNoCase(name, u"format")) {
          record.format = AttributeValue(attribute);
        } else if (EqualsNoCase(name, u"skip")) {
          // skip can only be set here, never cleared.
          if (EqualsNoCase(AttributeValue(attribute), u"true")) record.skip = true;
        }
      }
    }
    record.section = section;
    target->push_back(std::move(record));
  }
  return heading;
}

}  // namespace zor
