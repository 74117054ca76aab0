/*
 * Writes the report as little-endian UTF-16 into a 64 KiB buffer, which is flushed to a descriptor
 * that Create opens. That file is unnamed in the report's folder or, when that is not supported,
 * an exclusively created one with a random name. Close flushes and syncs, gives an unnamed file a
 * random name, renames that name over the target and syncs the folder. Discard and the destructor
 * close the file and remove any named temporary. Flush writes only while error_ is 0, so Close
 * reports the first failure.
 */
#include "reporting/ReportWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/FileSystem.h"

namespace zor {
namespace {

// A name beside the report that nobody uses: the report's name and six random letters.
std::string TemporaryName(const std::string& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name = target + '.';
  // Picks from the 62 characters; the generator is seeded once per process.
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

void SyncFolder(const std::string& folder) {
  platform::FileSystem& files = platform::SystemFileSystem();
  int fd = -1;
  if (files.Open(folder, platform::kOpenRead | platform::kOpenDirectory, 0, fd) != 0) return;
  (void)files.Sync(fd);
  (void)files.Close(fd);
}

}  // namespace

CReportWriter::CReportWriter() : buffer_(new unsigned char[kBufferBytes]) {}

CReportWriter::~CReportWriter() {
  Discard();
}

int CReportWriter::Create(const String& path) {
  Discard();
  error_ = 0;
  used_ = 0;
  target_ = ToUtf8(path);
  platform::FileSystem& files = platform::SystemFileSystem();
  platform::FileStatus st;
  // A folder at the path is refused before anything is made. A failed Status lets Create go on,
  // since the report may not exist yet.
  if (files.Status(target_, false, st) == 0 && st.kind == platform::FileKind::Directory) {
    return EISDIR;
  }

  // An unnamed file leaves nothing behind when the program is killed while it writes; it is
  // named only to take the report's place.
  const std::string folder = platform::FolderOf(target_);
  const int unnamed = files.Open(folder, platform::kOpenWrite | platform::kOpenUnnamed, 0666, fd_);
  if (unnamed == 0) return 0;
  // These three errors mean no unnamed file can be made here, so a named one is tried; any other
  // error ends Create.
  if (unnamed != EOPNOTSUPP && unnamed != EISDIR && unnamed != EINVAL) return unnamed;
  // A file system without unnamed files: a named one, made so that it cannot be a link.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    const int rc = files.Open(name,
                              platform::kOpenWrite | platform::kOpenCreate |
                                  platform::kOpenExclusive | platform::kOpenNoFollow,
                              0666, fd_);
    if (rc == 0) {
      temporary_ = std::move(name);
      return 0;
    }
    // Only a name clash is retried, and after 100 clashes Create gives EEXIST.
    if (rc != EEXIST) return rc;
  }
  return EEXIST;
}

void CReportWriter::Flush() {
  const unsigned char* p = buffer_.get();
  std::size_t left = used_;
  // used_ is reset even when the write is skipped, so after a failure Write keeps finding room and
  // the text is dropped.
  used_ = 0;
  if (fd_ < 0 || error_ != 0 || left == 0) return;
  error_ = platform::SystemFileSystem().Write(fd_, p, left);
}

void CReportWriter::Write(StringView text) {
  if (fd_ < 0) return;
  while (!text.empty()) {
    // used_ grows by whole two-byte units and so stays even, which makes this flush happen exactly
    // when the buffer is full.
    if (used_ + 2 > kBufferBytes) Flush();
    // Example: with 65530 bytes used and 10 units of text, min(10, 3) = 3 units go now and the
    // other 7 after a flush.
    const std::size_t units = std::min(text.size(), (kBufferBytes - used_) / 2);
    unsigned char* out = buffer_.get() + used_;
    // Little-endian hosts copy the units as they are; other hosts write each unit's low byte
    // first.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, text.data(), units * 2);
    } else {
      for (std::size_t i = 0; i < units; ++i) {
        out[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
      }
    }
    used_ += units * 2;
    text.remove_prefix(units);
  }
}

void CReportWriter::WriteLine(StringView text) {
  Write(text);
  Write(u"\r\n");
}

int CReportWriter::LinkUnnamed(std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(target_);
    const int rc = platform::SystemFileSystem().LinkOpenFile(fd_, name);
    if (rc != EEXIST) {
      // On failure the name is left empty, so for Close temporary_ stays empty and Release removes
      // nothing.
      if (rc != 0) name.clear();
      return rc;
    }
  }
  name.clear();
  return EEXIST;
}

int CReportWriter::Close() {
  if (fd_ < 0) return error_;
  platform::FileSystem& files = platform::SystemFileSystem();
  Flush();
  if (error_ == 0) error_ = files.Sync(fd_);
  // Only an unnamed file still lacks a name at this point, and LinkUnnamed gives it one beside the
  // report for the rename.
  if (error_ == 0 && temporary_.empty()) error_ = LinkUnnamed(temporary_);
  // Close runs even after an error, but its own failure is kept only when none came before.
  if (const int closed = files.Close(fd_); error_ == 0) error_ = closed;
  fd_ = -1;
  // The rename puts the whole report in place at once, over a file or a link alike.
  if (error_ == 0) error_ = files.Rename(temporary_, target_);
  if (error_ == 0) {
    temporary_.clear();
    // Syncing the folder makes the rename durable; its result is not checked.
    SyncFolder(platform::FolderOf(target_));
  }
  // On failure Release removes the named temporary and leaves the target untouched; on success
  // temporary_ was already cleared and nothing is removed.
  Release();
  return error_;
}

void CReportWriter::Discard() {
  if (fd_ >= 0) {
    (void)platform::SystemFileSystem().Close(fd_);
    fd_ = -1;
  }
  Release();
}

void CReportWriter::Release() {
  if (!temporary_.empty()) {
    (void)platform::SystemFileSystem().Remove(temporary_);
    temporary_.clear();
  }
  used_ = 0;
}

}  // namespace zor
