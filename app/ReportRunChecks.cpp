#include "app/ReportRunChecks.h"

#include <cerrno>
#include <utility>

#include "foundation/FileName.h"
#include "platform/FileSystem.h"

namespace zor {
namespace {

// Paths are in the process locale, as the command line gives them.
bool IsExistingDirectory(const String& path) {
  return !path.empty() && platform::IsDirectory(ToLocal(path));
}

}  // namespace

CReportRunChecks::CReportRunChecks(Tell tell, const Clock& clock)
    : tell_(std::move(tell)), clock_(clock) {}

void CReportRunChecks::Fail(std::int32_t id, const String& text, std::int32_t error) {
  status_ = id;
  if (id != kMsgFolderNotAFolder && id != kMsgFolderNotReadable) argumentFailed_ = true;
  tell_(id, text, String(), error);
}

void CReportRunChecks::CheckDefinition(const String& file, bool emptyFailsBoth) {
  if (file.empty()) {
    Fail(kMsgNoDefinition);
    if (!emptyFailsBoth) return;
  }
  if (CFileName definition(file); !definition.Exists()) Fail(kMsgDefinitionMissing, file);
}

bool CReportRunChecks::CheckPeriod(const CReportSwitches& args) {
  period_.Compute(args.LastDays(), args.LastHours(), args.From(), args.To(), args.Utc(), clock_);
  for (const CReportPeriod::Message& m : period_.Messages()) {
    tell_(m.id, m.texts.empty() ? String() : m.texts[0], m.texts.size() > 1 ? m.texts[1] : String(),
          0);
  }
  if (period_.Status() != 0) {
    status_ = period_.Status();
    argumentFailed_ = true;
  }
  return !period_.EndsRun();
}

String CReportRunChecks::CheckLogFolder(const String& folder) {
  const int error = folder.empty() ? ENOENT : platform::CheckReadableFolder(ToLocal(folder));
  if (error == 0) return folder;
  // A folder that is there but closed fails the run, not the switch: the report would otherwise
  // be written from none of its day files.
  if (error == ENOENT) {
    Fail(kMsgFolderMissing, folder);
  } else if (error == ENOTDIR) {
    Fail(kMsgFolderNotAFolder, folder);
  } else {
    Fail(kMsgFolderNotReadable, folder, error);
  }
  return String();
}

String CReportRunChecks::DefaultLogFolder() {
  CFileName data;
  data.SetDirectory(CFileName::kZorDataRoot);
  if (IsExistingDirectory(data.GetDirectory())) return CheckLogFolder(data.GetDirectory());
  Fail(kMsgNoDefaultFolder);
  return String();
}

}  // namespace zor
