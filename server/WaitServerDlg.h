// The busy-server wait: a countdown that tries a lost server again by itself after 15 seconds,
// or at once, or gives up. This is its logic; the window around it belongs to the user interface.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

class CWaitServerDlg {
 public:
  static constexpr int kStartSeconds = 15;
  static constexpr int kTimerId = 1;
  static constexpr int kTimerPeriodMs = 1000;
  // Results of the modal run.
  static constexpr int kTryNow = 1;
  static constexpr int kGiveUp = 2;

  explicit CWaitServerDlg(String serverName);
  virtual ~CWaitServerDlg();
  CWaitServerDlg(const CWaitServerDlg&) = delete;
  CWaitServerDlg& operator=(const CWaitServerDlg&) = delete;

  // Opening with the template's title and countdown texts ("%1" for the server name and the
  // seconds); starts the one-second timer.
  void Open(StringView titleTemplate, StringView countdownPattern);
  // One timer tick; true when the countdown ran out and the dialog ended with kTryNow.
  bool Tick();
  void OnOk();
  void OnCancel();  // also closing the window

  const String& ServerName() const { return serverName_; }
  const String& Title() const { return title_; }
  // The countdown control's text for the seconds left.
  String CountdownText() const;
  int SecondsLeft() const { return secondsLeft_; }
  bool TimerRunning() const { return timerRunning_; }
  bool Ended() const { return result_ != 0; }
  // kTryNow or kGiveUp once ended, else 0.
  int Result() const { return result_; }

 private:
  void End(int result);

  String serverName_;
  String title_;
  String countdownPattern_;
  int secondsLeft_ = kStartSeconds;
  bool timerRunning_ = false;
  int result_ = 0;
};

// The monitor's wait dialog: its template, icon and controls in the language module.
struct MonitorWaitServerTemplate {
  static constexpr std::int32_t kTemplateId = 172;
  static constexpr std::int32_t kIconId = 8005;
  static constexpr std::int32_t kServerNameControl = 1137;
  static constexpr std::int32_t kCountdownControl = 1034;
};

// "%1" of text replaced by value, everywhere.
String ReplacePlaceholder(StringView text, StringView placeholder, StringView value);

}  // namespace zor
