// The message dialog without its window: which of its three buttons show with which text, and
// what each of them (or closing the window) answers.
#pragma once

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

}  // namespace zor::ui
