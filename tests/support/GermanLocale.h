// A German locale for tests of dates written in the user's form: the system's own de_DE.UTF-8,
// or else one built from the system's locale sources with localedef into a temporary folder,
// which LOCPATH then names. Made once per test program; tests skip with its reason when neither
// works.
#pragma once

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace zor::test {

class GermanLocale {
 public:
  static constexpr const char* kName = "de_DE.UTF-8";

  static const GermanLocale& Get() {
    static const GermanLocale locale;
    return locale;
  }

  bool Available() const { return reason_.empty(); }
  // Why it is not available.
  const std::string& Reason() const { return reason_; }
  // The folder LOCPATH must name; empty when the system has the locale itself.
  std::string LocPath() const { return built_ ? folder_.str() : std::string(); }

  // Arguments of env(1) that run a program as a German user: the locale from LANG alone.
  std::string Environment() const {
    std::string env = "-u LC_ALL -u LC_TIME -u LC_CTYPE -u LC_MESSAGES -u LC_NUMERIC LANG=";
    env += kName;
    if (built_) env += " LOCPATH='" + folder_.str() + "'";
    return env;
  }

 private:
  GermanLocale() {
    if (Loads(std::nullopt)) return;
    const std::string target = folder_.str() + "/" + kName;
    // localedef warns about the sources and may end with status 1 though the locale is fine;
    // whether it loads is what counts.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    built_ = true;
    if (!Loads(folder_.str())) {
      reason_ = std::string("no ") + kName + " locale on this system, and localedef could not " +
                "build one (status " + std::to_string(status) + ")";
    }
  }

  // Whether the locale loads, with LOCPATH naming the folder when one is given.
  static bool Loads(const std::optional<std::string>& locPath) {
    const char* old = std::getenv("LOCPATH");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    if (locPath) ::setenv("LOCPATH", locPath->c_str(), 1);
    const locale_t loc = ::newlocale(LC_TIME_MASK, kName, static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) ::freelocale(loc);
    if (saved) {
      ::setenv("LOCPATH", saved->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
    return loc != static_cast<locale_t>(nullptr);
  }

  TempDir folder_;
  bool built_ = false;
  std::string reason_;
};

// Dates and times of this process in the German locale for the scope's life.
class ScopedGermanTime {
 public:
  ScopedGermanTime() : saved_(std::setlocale(LC_TIME, nullptr)) {
    const GermanLocale& german = GermanLocale::Get();
    if (!german.Available()) return;
    if (const char* old = std::getenv("LOCPATH")) savedLocPath_ = old;
    if (!german.LocPath().empty()) ::setenv("LOCPATH", german.LocPath().c_str(), 1);
    active_ = std::setlocale(LC_TIME, GermanLocale::kName) != nullptr;
  }
  ~ScopedGermanTime() {
    std::setlocale(LC_TIME, saved_.c_str());
    if (savedLocPath_) {
      ::setenv("LOCPATH", savedLocPath_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }
  ScopedGermanTime(const ScopedGermanTime&) = delete;
  ScopedGermanTime& operator=(const ScopedGermanTime&) = delete;

  bool Active() const { return active_; }

 private:
  std::string saved_;
  std::optional<std::string> savedLocPath_;
  bool active_ = false;
};

}  // namespace zor::test
