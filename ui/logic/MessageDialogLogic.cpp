/*
 * Decides, without any window, which buttons a message dialog shows and what each answers, and
 * reshapes the message text so that long runs can wrap. WrappableMessageText walks the text and
 * copies blanks and runs of up to 40 characters unchanged. It passes longer runs to AppendRun,
 * which shortens them and adds places to break.
 */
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
    // Both yes/no sets answer No when the window is closed, even when a Cancel button is shown.
    case kSetYesNoCancel:
      plan.closeAnswer = kAnswerNo;
      plan.a = {true, kYesText, kAnswerYes};
      plan.b = {true, kNoText, kAnswerNo};
      if (set == kSetYesNoCancel) plan.c = {true, kCancelText, kAnswerCancel};
      break;
    // kSetOk and every unknown set show a single OK button.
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

namespace {

constexpr char16_t kBreakHere = u'\u200B';  // zero width space: a line may break here
constexpr std::size_t kLongestUnbroken = 40;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Appends a run without blanks, shortened in its middle when too long, with places to break.
void AppendRun(String& out, StringView run) {
  String kept;
  if (run.size() > kLongestShownRun) {
    // With 240, half is 118, so the kept run is 118 + 3 + 118 = 239 characters.
    const std::size_t half = (kLongestShownRun - 3) / 2;
    kept.append(run.substr(0, half));
    kept.append(u"...");
    kept.append(run.substr(run.size() - half));
  } else {
    kept.assign(run);
  }
  std::size_t sinceBreak = 0;
  for (const char16_t c : kept) {
    out.push_back(c);
    ++sinceBreak;
    // The ellipsis counts toward the 40 like any other character, and a break may follow the run's
    // last character.
    if (c == u'/' || c == u'\\' || sinceBreak >= kLongestUnbroken) {
      out.push_back(kBreakHere);
      sinceBreak = 0;
    }
  }
}

}  // namespace

String WrappableMessageText(StringView text) {
  String out;
  std::size_t start = 0;
  while (start < text.size()) {
    if (IsBlank(text[start])) {
      out.push_back(text[start++]);
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const StringView run = text.substr(start, end - start);
    if (run.size() > kLongestUnbroken) {
      AppendRun(out, run);
    } else {
      out.append(run);
    }
    start = end;
  }
  return out;
}

}  // namespace zor::ui
