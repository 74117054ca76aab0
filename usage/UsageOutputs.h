// The outputs of a usage run (files, and a folder of files) put in place all or nothing: each is
// written whole beside the one it replaces and synced before any is put in place; then they are
// swapped in, in the order given, and a swap that fails undoes those before it, so either every
// output is the new one or every one is the old one. A link in an output's place is replaced,
// never written through. POSIX has no step that renames several names at once: only a crash in
// the instant between two swaps leaves some new and some old, each whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "usage/UsageFigures.h"

namespace zor::usage {

// One output written beside its place, not yet in it. Dropping it removes what was written.
class CPreparedOutput {
 public:
  CPreparedOutput() = default;
  CPreparedOutput(CPreparedOutput&& other) noexcept;
  CPreparedOutput& operator=(CPreparedOutput&& other) noexcept;
  CPreparedOutput(const CPreparedOutput&) = delete;
  CPreparedOutput& operator=(const CPreparedOutput&) = delete;
  ~CPreparedOutput();

  bool Ready() const { return error_.empty() && !temporary_.empty(); }
  // What went wrong, naming the file; empty when nothing did.
  const std::string& Error() const { return error_; }

 private:
  friend class COutputSet;
  std::string path_;
  std::string temporary_;  // the new output; after a swap, the old one
  bool folder_ = false;
  std::vector<std::string> names_;  // a folder's files
  std::string error_;
};

using OutputFiles = std::vector<std::pair<std::string, std::string>>;  // name, bytes

class COutputSet {
 public:
  // The outputs lie in `folder`. Its write lock is held while the set lives, so a second run
  // waits, and under it what a killed run left beside the outputs can be cleared away.
  explicit COutputSet(const std::string& folder);
  COutputSet(const COutputSet&) = delete;
  COutputSet& operator=(const COutputSet&) = delete;

  // Removes the temporaries a killed run left of the output at path (path + ".tmp-" and six
  // letters or digits): files and links, and folders of which only the files named `names`
  // (and their temporaries) are removed; a folder with other files in it stays. Only under the
  // lock.
  void ClearStale(const std::string& path, const std::vector<std::string>& names = {}) const;

  // Writes the file that is to replace path, or the folder with these files; these may run on
  // threads of their own. An output whose place holds what it may not replace (a folder for a
  // file, anything but a folder or a link for a folder) fails here, before anything is written.
  static CPreparedOutput PrepareFile(const std::string& path, std::string_view bytes);
  static CPreparedOutput PrepareFolder(const std::string& path, const OutputFiles& files);

  // Puts every output in place, in order, or none. What went wrong, empty when all are in place;
  // `notes` gets what is worth telling but no failure (an old folder with files of others,
  // kept).
  static std::vector<std::string> Commit(std::vector<CPreparedOutput>& outputs,
                                         std::vector<std::string>& notes);

 private:
  platform::FolderWriteLock lock_;
};

// Writes <base>.json, the tables in <base>-csv/ and <base>.html (put in place last) of the
// figures, all or nothing, after clearing away what a killed run left of them. What went wrong,
// empty when every output is the new one.
std::vector<std::string> WriteUsageOutputs(const std::string& base, const UsageFigures& figures,
                                           std::vector<std::string>& notes);

}  // namespace zor::usage
