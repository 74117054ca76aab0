// What the checks of both batch programs share beyond their runs' own tests: the folder check
// reads a path in the process locale, as the command line gives it.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ReportRunChecks.h"
#include "support/TempDir.h"

namespace zor {
namespace {

class FixedClock : public Clock {
 public:
  std::int64_t NowUnixSeconds() const override { return 1718445600; }
};

// The process's 8-bit text in a Latin-1 locale for the scope's life: the system's own, or one
// built with localedef into a temporary folder that LOCPATH then names.
class ScopedLatin1Locale {
 public:
  static constexpr const char* kName = "de_DE.ISO-8859-1";

  ScopedLatin1Locale() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    if (const char* old = std::getenv("LOCPATH")) savedLocPath_ = old;
    if (std::setlocale(LC_CTYPE, kName) == nullptr) {
      const std::string command =
          "localedef -i de_DE -f ISO-8859-1 '" + folder_.str() + "/" + kName + "' >/dev/null 2>&1";
      // localedef may warn and end with 1 though the locale is fine: whether it loads counts.
      (void)std::system(command.c_str());
      ::setenv("LOCPATH", folder_.str().c_str(), 1);
    }
    active_ = std::setlocale(LC_CTYPE, kName) != nullptr;
  }
  ~ScopedLatin1Locale() {
    std::setlocale(LC_CTYPE, saved_.c_str());
    if (savedLocPath_) {
      ::setenv("LOCPATH", savedLocPath_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }
  ScopedLatin1Locale(const ScopedLatin1Locale&) = delete;
  ScopedLatin1Locale& operator=(const ScopedLatin1Locale&) = delete;

  bool Active() const { return active_; }

 private:
  test::TempDir folder_;
  std::string saved_;
  std::optional<std::string> savedLocPath_;
  bool active_ = false;
};

TEST(ReportRunChecksTest, LogFoldersAreNamedInTheProcessLocale) {
  test::TempDir dir;
  ScopedLatin1Locale latin1;
  if (!latin1.Active()) GTEST_SKIP() << "no Latin-1 locale, and localedef could not build one";
  const std::string native = dir.str() + "/caf\xE9";  // the name's bytes in Latin-1
  ASSERT_EQ(::mkdir(native.c_str(), 0700), 0);
  const String folder = FromLocal(native);
  ASSERT_EQ(folder.back(), u'\u00E9');

  std::vector<std::int32_t> told;
  const FixedClock clock;
  CReportRunChecks checks(
      [&told](std::int32_t id, const String&, const String&, std::int32_t) { told.push_back(id); },
      clock);
  EXPECT_EQ(checks.CheckLogFolder(folder), folder);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(checks.CheckLogFolder(folder + u"x"), u"");
  EXPECT_EQ(told, std::vector<std::int32_t>{416});
  EXPECT_EQ(checks.Status(), 416);
}

// A folder that is there but is something else fails the run (exit 1) with a message that says
// so; nothing at the folder's place fails the switch (exit 2).
TEST(ReportRunChecksTest, ALogFolderThatIsNoFolderFailsTheRunNotTheSwitch) {
  test::TempDir dir;
  const std::string file = dir.str() + "/file";
  const std::string fifo = dir.str() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const struct {
    std::string folder;
    std::int32_t message;
    int exit;
  } cases[] = {
      {file, kMsgFolderNotAFolder, CReportRunCodes::kNotWritten},
      {fifo, kMsgFolderNotAFolder, CReportRunCodes::kNotWritten},
      {dir.str() + "/missing", kMsgFolderMissing, CReportRunCodes::kCheckFailed},
  };
  const FixedClock clock;
  for (const auto& c : cases) {
    std::vector<std::int32_t> told;
    CReportRunChecks checks([&told](std::int32_t id, const String&, const String&,
                                    std::int32_t) { told.push_back(id); },
                            clock);
    EXPECT_EQ(checks.CheckLogFolder(FromUtf8(c.folder)), u"") << c.folder;
    EXPECT_EQ(told, std::vector<std::int32_t>{c.message}) << c.folder;
    EXPECT_EQ(checks.FailedExitStatus(), c.exit) << c.folder;
  }
}

}  // namespace
}  // namespace zor
