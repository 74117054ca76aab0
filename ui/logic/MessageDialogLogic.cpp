#include "ui/logic/MessageDialogLogic.h"

namespace zor::ui {

MessageDialogPlan PlanMessageDialog(int set) {
  MessageDialogPlan plan;
  switch (set) {
    case kSetOkCancel:
      plan.closeAnswer = kAnswerCancel;
      plan.a = {true, kOkOfSet4Text, kAnswerOk};
      plan.b = {true, kCancelText, kAnswerCancel};
      break;
    case kSetYesNo:
    case kSetYesNoCancel:
      plan.closeAnswer = kAnswerNo;
      plan.a = {true, kYesText, kAnswerYes};
      plan.b = {true, kNoText, kAnswerNo};
      if (set == kSetYesNoCancel) plan.c = {true, kCancelText, kAnswerCancel};
      break;
    default:
      plan.closeAnswer = kAnswerOk;
      plan.a = {true, kOkText, kAnswerOk};
      break;
  }
  return plan;
}

int MessageIconOfKind(int kind) {
  switch (kind) {
    case 0:
      return 8011;
    case 1:
      return 8009;
    case 2:
      return 8010;
    default:
      return 0;
  }
}

}  // namespace zor::ui
