/*
 * Reads a module's version texts lazily. The first getter call runs Read, which asks the given or
 * the system VersionSource for the file's entries. Read copies only the wanted texts, splits the
 * two version texts into numbers, and records any failure in errorText_. All results live in
 * mutable members, so the const getters can fill them. Because read_ is set before anything can
 * fail, a failed read is never repeated.
 */
#include "server/FileVersionInfo.h"

#include <new>
#include <utility>

#include "foundation/CrtNumber.h"
#include "foundation/Format.h"

namespace zor {
namespace {

// Up to four "."-separated pieces as decimal numbers; empty pieces do not count.
FileVersionInfo::VersionParts SplitVersion(StringView text) {
  FileVersionInfo::VersionParts parts = {};
  std::size_t count = 0;
  // Stops after four numbers, ignoring further pieces: "10..2.3.4.5" gives {10, 2, 3, 4}, because
  // the empty piece is skipped.
  while (!text.empty() && count < parts.size()) {
    std::size_t dot = text.find(u'.');
    StringView piece = text.substr(0, dot);
    text = dot == StringView::npos ? StringView() : text.substr(dot + 1);
    if (!piece.empty()) parts[count++] = StrToULong(piece, 10);
  }
  return parts;
}

}  // namespace

FileVersionInfo::FileVersionInfo(String modulePath, std::uint32_t wanted,
                                 platform::VersionSource* source)
    : modulePath_(std::move(modulePath)), wanted_(wanted), source_(source) {}

void FileVersionInfo::EnsureRead() const {
  if (!read_) Read();
}

void FileVersionInfo::Read() const {
  errorText_.clear();
  // Marked first: a failed read is not tried again.
  read_ = true;
  try {
    // The system source is looked up at read time, not at construction.
    platform::VersionSource& source = source_ ? *source_ : platform::SystemVersionSource();
    platform::VersionEntries entries;
    int rc = source.Read(ToUtf8(modulePath_), entries);
    // Each failure returns with every text empty and every part 0, as they were built.
    if (rc == platform::kVersionNoMemory) {
      errorText_ = u"nomem=12";
      return;
    }
    if (rc != 0) {
      errorText_ = Format(u"gp=%u", static_cast<unsigned>(rc));
      return;
    }
    if (entries.empty()) {
      errorText_ = u"vqvt=2";
      return;
    }
    struct WantedText {
      std::uint32_t bit;
      const char* key;
      String* text;
    };
    const WantedText texts[] = {
        {kFileDescription, "FileDescription", &fileDescription_},
        {kFileVersion, "FileVersion", &fileVersion_},
        {kProductVersion, "ProductVersion", &productVersion_},
        {kLegalCopyright, "LegalCopyright", &legalCopyright_},
        {kCompanyName, "CompanyName", &companyName_},
    };
    for (const WantedText& wanted : texts) {
      // A text that is not wanted, or that the file lacks, stays empty.
      if ((wanted_ & wanted.bit) == 0) continue;
      if (const std::string* value = platform::FindVersionText(entries, wanted.key)) {
        *wanted.text = FromUtf8(*value);
      }
    }
    // Split even when a version text was not wanted; an empty text gives all zeros.
    fileParts_ = SplitVersion(fileVersion_);
    productParts_ = SplitVersion(productVersion_);
  } catch (const std::bad_alloc&) {
    // Everything read so far is dropped, so a reader never sees part of a read.
    fileVersion_.clear();
    productVersion_.clear();
    fileDescription_.clear();
    legalCopyright_.clear();
    companyName_.clear();
    fileParts_ = {};
    productParts_ = {};
    errorText_ = u"nomem=12";
  }
}

const String& FileVersionInfo::FileVersion() const {
  EnsureRead();
  return fileVersion_;
}

const String& FileVersionInfo::ProductVersion() const {
  EnsureRead();
  return productVersion_;
}

const String& FileVersionInfo::FileDescription() const {
  EnsureRead();
  return fileDescription_;
}

const String& FileVersionInfo::LegalCopyright() const {
  EnsureRead();
  return legalCopyright_;
}

const String& FileVersionInfo::CompanyName() const {
  EnsureRead();
  return companyName_;
}

const FileVersionInfo::VersionParts& FileVersionInfo::FileVersionParts() const {
  EnsureRead();
  return fileParts_;
}

const FileVersionInfo::VersionParts& FileVersionInfo::ProductVersionParts() const {
  EnsureRead();
  return productParts_;
}

// Only the first three parts are used: a file version of "6.2.9200.1" gives "6.2.9200".
String FileVersionInfo::ShortVersion() const {
  const VersionParts& parts = FileVersionParts();
  // Unsigned, so that a part above 2^31-1 does not print as a negative number.
  return Format(u"%u.%u.%u", parts[0], parts[1], parts[2]);
}

const String& FileVersionInfo::ErrorText() const {
  EnsureRead();
  return errorText_;
}

void FileVersionInfo::SetDescriptionId(std::uint32_t id, StringLoader module) {
  descriptionId_ = id;
  descriptionModule_ = std::move(module);
}

String FileVersionInfo::Description() const {
  EnsureRead();
  // Without an id or a loader, the file's own description is used.
  if (descriptionId_ == 0 || !descriptionModule_) return fileDescription_;
  String text = descriptionModule_(descriptionId_);
  // An empty loaded text is returned as it is, with no suffix and no fallback to FileDescription.
  if (!text.empty()) text += u" x64";
  return text;
}

}  // namespace zor
