// The message dialog without its window: which of its three buttons show with which text, and
// what each of them (or closing the window) answers.
#pragma once

#include <cstddef>

#include "foundation/String.h"

namespace zor::ui {

// Button sets and answers of the message dialog.
inline constexpr int kSetYesNo = 1;
inline constexpr int kSetOk = 2;
inline constexpr int kSetOkCancel = 4;
inline constexpr int kSetYesNoCancel = 8;
enum MessageDialogAnswer { kAnswerOk = 0, kAnswerCancel = 1, kAnswerYes = 2, kAnswerNo = 3 };

struct MessageButton {
  bool shown = false;
  int textId = 0;
  int answer = kAnswerOk;
};

struct MessageDialogPlan {
  int closeAnswer = kAnswerOk;  // closing the window without a button
  MessageButton a, b, c;
};

// Text ids of the monitor's buttons.
inline constexpr int kOkText = 1039;
inline constexpr int kOkOfSet4Text = 1042;
inline constexpr int kNoText = 1046;
inline constexpr int kCancelText = 1043;
inline constexpr int kYesText = 1045;

MessageDialogPlan PlanMessageDialog(int buttonSet);

// Icons of the kinds 0, 1, 2; 0 for a kind outside them.
int MessageIconOfKind(int kind);

// Longest run without a blank that a message shows whole.
inline constexpr std::size_t kLongestShownRun = 240;
// A message text as the dialog shows it: a run without a blank (a path, mostly) may break after a
// path separator or every 40 characters, and one longer than kLongestShownRun keeps its beginning
// and its end around "...", so that no line runs out of the window and the dialog fits the screen.
String WrappableMessageText(StringView text);

}  // namespace zor::ui
