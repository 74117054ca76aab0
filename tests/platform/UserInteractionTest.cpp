/*
 * Checks the two non-graphical message handlers and the process-wide handler slot. The
 * standard-error handler writes each title and text to its stream, and both it and the silent
 * handler answer No to a yes/no question and Ok to a notice. Installing a handler replaces the
 * standard-error default, and null brings the default back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/UserInteraction.h"

namespace zor::platform {
namespace {

std::string Written(std::FILE* f) {
  // The handler wrote through this same FILE, so the position must go back to the start before the
  // bytes can be read.
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

TEST(UserInteractionTest, StandardErrorGetsTitleThenTextAndNobodyAnswers) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  StderrUserInteraction stderrUser(stream);

  MessageBoxRequest question;
  question.title = u"ZorMonitor [QAV 13.34]";
  question.text = u"Remove the connection?\nIt cannot be undone.";
  question.buttons = MessageButtons::YesNo;
  EXPECT_EQ(stderrUser.ShowMessage(question), MessageAnswer::No);

  MessageBoxRequest notice;
  notice.title = u"zormonitor";
  notice.text = u"'x'\nResource not found.";
  EXPECT_EQ(stderrUser.ShowMessage(notice), MessageAnswer::Ok);

  // Each title and each text is followed by a newline, and nothing is written for the buttons.
  EXPECT_EQ(Written(stream),
            "ZorMonitor [QAV 13.34]\nRemove the connection?\nIt cannot be undone.\n"
            "zormonitor\n'x'\nResource not found.\n");
  std::fclose(stream);

  SilentUserInteraction silent;
  EXPECT_EQ(silent.ShowMessage(question), MessageAnswer::No);
  EXPECT_EQ(silent.ShowMessage(notice), MessageAnswer::Ok);
}

TEST(UserInteractionTest, InstalledInteractionReplacesStandardError) {
  SilentUserInteraction silent;
  UserInteraction* standard = &CurrentUserInteraction();
  EXPECT_NE(dynamic_cast<StderrUserInteraction*>(standard), nullptr);
  SetCurrentUserInteraction(&silent);
  EXPECT_EQ(&CurrentUserInteraction(), &silent);
  // Null restores the very object that was current before, not a new handler.
  SetCurrentUserInteraction(nullptr);
  EXPECT_EQ(&CurrentUserInteraction(), standard);
}

}  // namespace
}  // namespace zor::platform
