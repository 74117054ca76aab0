#include "usage/UsageOutputs.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <random>
#include <system_error>

#include "usage/UsageCsv.h"
#include "usage/UsageHtml.h"
#include "usage/UsageJson.h"

namespace zor::usage {
namespace {

using platform::FileKind;
using platform::FileStatus;
using platform::FileSystem;
using platform::SystemFileSystem;

constexpr std::size_t kLetters = 6;  // as the XXXXXX of a FileReplacement's temporary
constexpr unsigned kFileMode = 0644;

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside path that the stale clean-up knows as one of path's temporaries.
std::string TemporaryOf(const std::string& path) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = path + std::string(platform::kTemporarySuffix);
  for (std::size_t i = 0; i < kLetters; ++i) name += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return name;
}

bool IsTemporaryOf(const std::string& name, const std::string& outputName) {
  const std::string prefix = outputName + std::string(platform::kTemporarySuffix);
  if (name.size() != prefix.size() + kLetters || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
}

// The kind of what is at path itself (a link is not followed); Missing when nothing is.
int KindAt(const std::string& path, FileKind& kind) {
  FileStatus status;
  const int rc = SystemFileSystem().Status(path, false, status);
  kind = rc == 0 ? status.kind : FileKind::Missing;
  return rc == ENOENT ? 0 : rc;
}

// 0 when an output (a file, or a folder) may take the place of what is at path now: nothing, a
// link, or one of its own kind.
int MayReplace(const std::string& path, bool folder) {
  FileKind kind;
  if (const int rc = KindAt(path, kind); rc != 0) return rc;
  switch (kind) {
    case FileKind::Missing:
    case FileKind::Link:
      return 0;
    case FileKind::Directory:
      return folder ? 0 : EISDIR;
    case FileKind::Regular:
      return folder ? ENOTDIR : 0;
    case FileKind::Other:
      return folder ? ENOTDIR : platform::kNotRegularFile;
  }
  return EINVAL;
}

// Removes an output that is not or no longer wanted: a file or link, or a folder of which only
// the files `names` and their temporaries go. ENOTEMPTY when a folder keeps files of others.
int RemoveOutput(const std::string& path, const std::vector<std::string>& names) {
  FileSystem& files = SystemFileSystem();
  FileKind kind;
  if (const int rc = KindAt(path, kind); rc != 0 || kind == FileKind::Missing) return rc;
  if (kind != FileKind::Directory) return files.Remove(path);
  std::vector<std::string> inside;
  if (const int rc = files.List(path, inside); rc != 0) return rc;
  for (const std::string& name : inside) {
    const bool ours = std::any_of(names.begin(), names.end(), [&](const std::string& own) {
      return name == own || IsTemporaryOf(name, own);
    });
    if (ours) (void)files.Remove(Join(path, name));
  }
  return files.RemoveDirectory(path);
}

int SyncFolder(const std::string& folder) {
  FileSystem& files = SystemFileSystem();
  int fd = -1;
  if (const int rc = files.Open(folder, platform::kOpenRead | platform::kOpenDirectory, 0, fd);
      rc != 0)
    return rc;
  const int rc = files.Sync(fd);
  const int closed = files.Close(fd);
  return rc != 0 ? rc : closed;
}

// Writes a new file whole and syncs it; fd is closed.
int WriteAndSync(int fd, std::string_view bytes) {
  FileSystem& files = SystemFileSystem();
  platform::FileHandle file(fd);
  int rc = files.Write(fd, bytes.data(), bytes.size());
  if (rc == 0) rc = files.Sync(fd);
  // A write that failed late shows when the file is closed.
  const int closed = file.Close();
  return rc != 0 ? rc : closed;
}

bool Unsupported(int rc) {
  return rc == EINVAL || rc == ENOSYS || rc == EOPNOTSUPP;
}

// Swaps what the names a and b (both there) stand for. Where the file system cannot do that in
// one step, by three renames through a third name: then b is missing for a moment.
int Swap(const std::string& a, const std::string& b) {
  FileSystem& files = SystemFileSystem();
  int rc = files.Exchange(a, b);
  if (!Unsupported(rc)) return rc;
  const std::string aside = TemporaryOf(b);
  if ((rc = files.Rename(b, aside)) != 0) return rc;
  if ((rc = files.Rename(a, b)) != 0) {
    (void)files.Rename(aside, b);
    return rc;
  }
  if ((rc = files.Rename(aside, a)) != 0) {
    (void)files.Rename(b, a);
    (void)files.Rename(aside, b);
  }
  return rc;
}

// Runs `make` on a thread of its own, or when it is wanted where no thread can be started.
template <typename Make>
auto Beside(Make make) -> std::future<decltype(make())> {
  try {
    return std::async(std::launch::async, make);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, make);
  }
}

}  // namespace

CPreparedOutput::CPreparedOutput(CPreparedOutput&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      folder_(other.folder_),
      names_(std::move(other.names_)),
      error_(std::move(other.error_)) {}

CPreparedOutput& CPreparedOutput::operator=(CPreparedOutput&& other) noexcept {
  if (this != &other) {
    if (!temporary_.empty()) (void)RemoveOutput(temporary_, names_);
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, std::string());
    folder_ = other.folder_;
    names_ = std::move(other.names_);
    error_ = std::move(other.error_);
  }
  return *this;
}

CPreparedOutput::~CPreparedOutput() {
  if (!temporary_.empty()) (void)RemoveOutput(temporary_, names_);
}

COutputSet::COutputSet(const std::string& folder) : lock_(folder) {}

void COutputSet::ClearStale(const std::string& path, const std::vector<std::string>& names) const {
  if (!lock_.Held()) return;
  const std::string folder = platform::FolderOf(path);
  const std::string output = NameOf(path);
  std::vector<std::string> all;
  if (SystemFileSystem().List(folder, all) != 0) return;
  for (const std::string& name : all) {
    if (IsTemporaryOf(name, output)) (void)RemoveOutput(Join(folder, name), names);
  }
}

CPreparedOutput COutputSet::PrepareFile(const std::string& path, std::string_view bytes) {
  CPreparedOutput out;
  out.path_ = path;
  int rc = MayReplace(path, false);
  if (rc == 0) {
    std::string temporary = path + std::string(platform::kTemporarySuffix) + "XXXXXX";
    int fd = -1;
    rc = SystemFileSystem().CreateUnique(temporary, kFileMode, fd);
    if (rc == 0) {
      out.temporary_ = std::move(temporary);
      rc = WriteAndSync(fd, bytes);
    }
  }
  if (rc != 0) out.error_ = path + ": " + platform::FileErrorText(rc);
  return out;
}

CPreparedOutput COutputSet::PrepareFolder(const std::string& path, const OutputFiles& files) {
  FileSystem& fs = SystemFileSystem();
  CPreparedOutput out;
  out.path_ = path;
  out.folder_ = true;
  for (const auto& file : files) out.names_.push_back(file.first);
  std::string failed = path;
  int rc = MayReplace(path, true);
  if (rc == 0) {
    // A new folder beside the old one, under a name nobody else took.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = TemporaryOf(path);
      rc = fs.MakeDirectory(temporary, 0777);
      if (rc == 0) out.temporary_ = std::move(temporary);
      if (rc != EEXIST) break;
    }
  }
  for (std::size_t i = 0; rc == 0 && i < files.size(); ++i) {
    failed = Join(path, files[i].first);
    int fd = -1;
    rc = fs.Open(Join(out.temporary_, files[i].first),
                 platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive |
                     platform::kOpenNoFollow,
                 kFileMode, fd);
    if (rc == 0) rc = WriteAndSync(fd, files[i].second);
  }
  if (rc == 0) {
    // The folder's names reach the disk before it takes the old one's place.
    failed = path;
    rc = SyncFolder(out.temporary_);
  }
  if (rc != 0) out.error_ = failed + ": " + platform::FileErrorText(rc);
  return out;
}

std::vector<std::string> COutputSet::Commit(std::vector<CPreparedOutput>& outputs,
                                            std::vector<std::string>& notes) {
  std::vector<std::string> errors;
  for (const CPreparedOutput& out : outputs) {
    if (!out.Ready())
      errors.push_back(out.error_.empty() ? out.path_ + ": not written" : out.error_);
  }
  if (!errors.empty()) {
    errors.push_back("no output was replaced");  // every new one goes with its CPreparedOutput
    return errors;
  }

  FileSystem& files = SystemFileSystem();
  // swapped: the old output now lies at the temporary name; else the place was empty.
  std::vector<bool> swapped(outputs.size(), false);
  std::size_t done = 0;
  for (; done < outputs.size(); ++done) {
    CPreparedOutput& out = outputs[done];
    FileKind kind;
    int rc = KindAt(out.path_, kind);
    if (rc == 0) rc = MayReplace(out.path_, out.folder_);
    if (rc == 0 && kind == FileKind::Missing) {
      rc = files.Rename(out.temporary_, out.path_);
    } else if (rc == 0) {
      rc = Swap(out.temporary_, out.path_);
      swapped[done] = true;
    }
    if (rc != 0) {
      errors.push_back(out.path_ + ": " + platform::FileErrorText(rc));
      break;
    }
  }
  if (!errors.empty()) {
    // Those put in place go back, the last first.
    bool undone = true;
    for (std::size_t i = done; i-- > 0;) {
      CPreparedOutput& out = outputs[i];
      const int rc =
          swapped[i] ? Swap(out.temporary_, out.path_) : files.Rename(out.path_, out.temporary_);
      if (rc == 0) continue;
      undone = false;
      errors.push_back(out.path_ + " is the new one and could not be put back (" +
                       platform::FileErrorText(rc) + ")" +
                       (swapped[i] ? "; the old one is " + out.temporary_ : std::string()));
      out.temporary_.clear();  // what lies there now is kept
    }
    if (undone) errors.push_back("no output was replaced");
    (void)SyncFolder(platform::FolderOf(outputs.front().path_));
    return errors;
  }
  // The new names reach the disk with their folders; then the old outputs go.
  std::vector<std::string> synced;
  for (const CPreparedOutput& out : outputs) {
    const std::string folder = platform::FolderOf(out.path_);
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
    (void)SyncFolder(folder);
    synced.push_back(folder);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    CPreparedOutput& out = outputs[i];
    if (swapped[i] && RemoveOutput(out.temporary_, out.names_) == ENOTEMPTY) {
      notes.push_back("the old " + out.path_ + " held files of other names; they are kept in " +
                      out.temporary_);
    }
    out.temporary_.clear();
  }
  return errors;
}

std::vector<std::string> WriteUsageOutputs(const std::string& base, const UsageFigures& figures,
                                           std::vector<std::string>& notes) {
  const std::string json = base + ".json";
  const std::string tables = base + "-csv";
  const std::string page = base + ".html";
  const COutputSet set(platform::FolderOf(base));
  set.ClearStale(json);
  set.ClearStale(tables, UsageCsvNames());
  set.ClearStale(page);
  // The JSON and the tables are made and written on threads of their own while the page is made
  // here (the reading threads have ended, their processors are free).
  auto jsonOut = Beside([&] { return COutputSet::PrepareFile(json, UsageJson(figures)); });
  auto tablesOut =
      Beside([&] { return COutputSet::PrepareFolder(tables, UsageCsvTables(figures)); });
  CPreparedOutput pageOut = COutputSet::PrepareFile(page, UsageHtml(figures));
  std::vector<CPreparedOutput> outputs;
  outputs.push_back(jsonOut.get());
  outputs.push_back(tablesOut.get());
  // The page last: when it is there, so is everything it speaks of.
  outputs.push_back(std::move(pageOut));
  return COutputSet::Commit(outputs, notes);
}

}  // namespace zor::usage
