/*
 * Drives the wait countdown as plain state. Open fills the title and starts the timer, and each
 * Tick takes one second off. Tick, OnOk and OnCancel all finish through End, which keeps only the
 * first result.
 */
#include "server/WaitServerDlg.h"

#include "foundation/Format.h"

namespace zor {

String ReplacePlaceholder(StringView text, StringView placeholder, StringView value) {
  String out;
  std::size_t from = 0;
  while (true) {
    // An empty placeholder matches nothing, so the text comes back unchanged instead of the loop
    // never ending.
    const std::size_t at = placeholder.empty() ? StringView::npos : text.find(placeholder, from);
    if (at == StringView::npos) break;
    out.append(text.substr(from, at - from));
    out.append(value);
    from = at + placeholder.size();
  }
  out.append(text.substr(from));
  return out;
}

CWaitServerDlg::CWaitServerDlg(String serverName) : serverName_(std::move(serverName)) {}

CWaitServerDlg::~CWaitServerDlg() {
  timerRunning_ = false;
}

void CWaitServerDlg::Open(StringView titleTemplate, StringView countdownPattern) {
  title_ = ReplacePlaceholder(titleTemplate, u"%1", serverName_);
  countdownPattern_.assign(countdownPattern);
  timerRunning_ = true;
}

String CWaitServerDlg::CountdownText() const {
  return ReplacePlaceholder(countdownPattern_, u"%1", Format(u"%d", secondsLeft_));
}

bool CWaitServerDlg::Tick() {
  if (!timerRunning_) return false;
  --secondsLeft_;
  // Starting from 15, the fifteenth tick reaches 0 and ends with kTryNow; later ticks return false
  // because End stopped the timer.
  if (secondsLeft_ <= 0) {
    End(kTryNow);
    return true;
  }
  return false;
}

void CWaitServerDlg::OnOk() {
  End(kTryNow);
}

void CWaitServerDlg::OnCancel() {
  End(kGiveUp);
}

void CWaitServerDlg::End(int result) {
  timerRunning_ = false;
  if (result_ == 0) result_ = result;
}

}  // namespace zor
