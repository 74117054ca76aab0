/*
 * Checks how license messages are built and shown: the title with its code number, the text taken
 * from the English resource module and filled in, the icon and buttons chosen by code, and the
 * answer turned into a message box result. CMonitorLicenseMessage draws its texts from the module
 * loaded in SetUp. ShowMessage hands a request to the scripted user installed for the fixture,
 * whose Shown list the tests inspect. Build alone fills Title, Text and Request without showing
 * anything. The last tests use a subclass with a fixed text and no module, and check the static
 * numbering and the English status texts for reports.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/ResourceModule.h"
#include "server/LicenseMessage.h"
#include "support/LanguageModules.h"
#include "support/ScriptedUserInteraction.h"

namespace zor {
namespace {

using platform::MessageAnswer;

// Messages built against the English module this build ships.
class LicenseMessageTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto path = test::BuiltLanguageModule("en-US");
    // Skips rather than fails when the module has not been built.
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "not built: " << path;
    int status = 0;
    module_ = platform::LoadResourceModule(path.string(), status);
    ASSERT_NE(module_, nullptr) << status;
  }

  String Text(std::int32_t id) const { return platform::LoadText(module_.get(), id); }
  // Replaces every marker and resumes after the inserted text, so an insertion that contains the
  // marker is not filled again.
  static String Replaced(String text, StringView marker, StringView by) {
    for (std::size_t at = 0; (at = text.find(marker, at)) != String::npos; at += by.size()) {
      text.replace(at, marker.size(), by);
    }
    return text;
  }

  std::unique_ptr<platform::ResourceModule> module_;
  test::ScriptedUserInteraction user_;
  // Declared after user_ so it is built from a constructed user_. It is also destroyed first, so
  // user_ is uninstalled before it goes away.
  test::ScopedUserInteraction installed_{user_};
};

TEST_F(LicenseMessageTest, ACodeOfTheTableWithCaptionAndInsertion) {
  CMonitorLicenseMessage message(module_.get());
  // For code 1020, text 1041 supplies the caption and text 1044 the message, with srv01 as the
  // first insertion.
  EXPECT_EQ(message.ShowMessage(1020, 1041, nullptr, String(u"srv01")),
            CLicenseMessageBase::kResultOk);
  ASSERT_EQ(user_.Shown().size(), 1u);
  const platform::MessageBoxRequest& shown = user_.Shown()[0];
  EXPECT_EQ(shown.title, Text(1041) + u" [QAV 10.20]");
  EXPECT_EQ(shown.text, Replaced(Text(1044), u"%1", u"srv01"));
  EXPECT_NE(shown.text.find(u"srv01"), String::npos);
  EXPECT_EQ(shown.iconId, platform::kErrorIcon);
  EXPECT_EQ(shown.buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(shown.okText, Text(1039));
}

TEST_F(LicenseMessageTest, AnHresultIsNumbered1099AndShowsItsHexAndText) {
  CMonitorLicenseMessage message(module_.get());
  // 0x800706BA is negative as an int32, so it is taken as a platform result. It is numbered 10.99
  // with an empty caption, and its hex without a prefix fills %3. The system text fills %2, and
  // advice text 1213 is appended.
  message.Build(static_cast<std::int32_t>(0x800706BAu), 0, {});
  EXPECT_EQ(message.Title(), u" [QAV 10.99]");
  String expected = Text(1284) + Text(1213);
  expected = Replaced(expected, u"%3", u"800706BA");
  expected = Replaced(expected, u"%2", u"The RPC server is unavailable.");
  EXPECT_EQ(message.Text(), expected);
  EXPECT_NE(message.Text().find(u"800706BA"), String::npos);
}

TEST_F(LicenseMessageTest, TextsByCode) {
  struct Case {
    std::int32_t code;
    String text;
  } cases[] = {
      {1500, Replaced(Text(1048), u"%1", u"1500")},  // no entry of its own
      {1110, Text(1360)},
      {1913, Text(1116)},               // shares its text with 1111
      {1936, Text(1243) + Text(1213)},  // + codes get the advice
      {1949, Text(1109) + Text(1213)},
      {12, FromUtf8(std::strerror(ENOMEM))},
      {0, String()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CMonitorLicenseMessage message(module_.get());
    message.Build(c.code, 0, {});
    EXPECT_EQ(message.Text(), c.text);
    // Only code 0 may give an empty text.
    EXPECT_FALSE(c.code != 0 && message.Text().empty());
  }
}

TEST_F(LicenseMessageTest, QuestionsAskWithYesAndNo) {
  struct Case {
    std::int32_t code;
    int icon;
    int buttons;
  } cases[] = {
      {1334, CLicenseMessageBase::kQuestionIcon, CLicenseMessageBase::kYesNoButtons},
      {406, CLicenseMessageBase::kQuestionIcon, CLicenseMessageBase::kYesNoButtons},
      {4521, CLicenseMessageBase::kQuestionIcon, CLicenseMessageBase::kOkButton},
      {1335, CLicenseMessageBase::kErrorIcon, CLicenseMessageBase::kOkButton},
      {-1, CLicenseMessageBase::kErrorIcon, CLicenseMessageBase::kOkButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Icon and buttons are chosen separately: 4521 shows a question icon yet offers only OK, while
    // 1335 and -1 stay error messages.
    EXPECT_EQ(CLicenseMessageBase::IconKindOf(c.code), c.icon);
    EXPECT_EQ(CLicenseMessageBase::ButtonKindOf(c.code), c.buttons);
  }
  CMonitorLicenseMessage message(module_.get());
  message.Build(1334, 1258, {});
  const platform::MessageBoxRequest request = message.Request();
  EXPECT_EQ(request.iconId, platform::kQuestionIcon);
  EXPECT_EQ(request.buttons, platform::MessageButtons::YesNo);
  // The Yes and No labels come from module texts 1045 and 1046.
  EXPECT_EQ(request.yesText, Text(1045));
  EXPECT_EQ(request.noText, Text(1046));
}

TEST_F(LicenseMessageTest, AnswersMapToMessageBoxResults) {
  CMonitorLicenseMessage message(module_.get());
  user_.SetNextAnswers(
      {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel, MessageAnswer::Ok});
  // The answers map to the platform's message box results: Yes 6, No 7, Cancel 2, Ok 1.
  EXPECT_EQ(message.ShowMessage(1334, 0), 6);
  EXPECT_EQ(message.ShowMessage(1334, 0), 7);
  EXPECT_EQ(message.ShowMessage(1334, 0), 2);
  EXPECT_EQ(message.ShowMessage(1334, 0), 1);
  EXPECT_EQ(message.ShowMessage(1334, 0), 7);  // nobody answers: closing a question is no
}

// The markers of the text are filled once; texts that are inserted are taken as they stand.
TEST(LicenseMessageInsertionTest, InsertionsFillTheirMarkersOnly) {
  // A message with a given text and no module, so the fill rules can be checked without resource
  // texts.
  class FixedText final : public CLicenseMessageBase {
   public:
    explicit FixedText(String text) : CLicenseMessageBase(nullptr, false), text_(std::move(text)) {}

   protected:
    void LoadMessageText() override { SetText(text_); }

   private:
    String text_;
  };
  struct Case {
    const char* name;
    const char16_t* text;
    CLicenseMessageBase::Insertions insertions;
    const char16_t* expected;
  } cases[] = {
      {"all four", u"%1-%2-%3-%4 %1", {u"a", u"b", u"c", u"d"}, u"a-b-c-d a"},
      {"absent leaves the marker", u"%1 %2", {u"a", std::nullopt, u"c", u"d"}, u"a %2"},
      {"%4 without its marker",
       u"plain",
       {std::nullopt, std::nullopt, std::nullopt, u"x"},
       u"plain"},
      {"inserted markers stay", u"%1 and %2", {u"50%2", u"b"}, u"50%2 and b"},
      {"percent signs elsewhere", u"%5 %% %", {u"a"}, u"%5 %% %"},
  };
  // Per the rows, each marker is filled everywhere it appears, and an absent insertion leaves its
  // marker. An insertion whose marker is missing adds nothing. A marker inside an inserted text
  // stays as it is, and other percent signs are left alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedText message(c.text);
    message.Build(5, 0, c.insertions);
    EXPECT_EQ(message.Text(), c.expected);
    EXPECT_EQ(message.Title(), u" (QAV 00.05)");  // round brackets for the base style
  }

  FixedText both(u"Failed: %2 (%3) on %1");
  // With %3 in the text, the result code fills %3 as "0x"-prefixed hex and its system text fills
  // %2.
  both.Build(1023, 0, {u"srv"}, static_cast<std::int32_t>(0x80070005u));
  EXPECT_EQ(both.Text(), u"Failed: Access is denied. (0x80070005) on srv");

  FixedText one(u"Failed on %1, %2");
  // Without %3, the %2 marker stays as written, and the code and its system text are appended on a
  // new line in square brackets.
  one.Build(1023, 0, {u"srv"}, static_cast<std::int32_t>(0x80040154u));
  EXPECT_EQ(one.Text(), u"Failed on srv, %2\n[0x80040154] Class not registered");

  FixedText unknown(u"Failed");
  // A code with no system text is appended as its hex alone.
  unknown.Build(1023, 0, {}, static_cast<std::int32_t>(0x80041234u));
  EXPECT_EQ(unknown.Text(), u"Failed\n[0x80041234]");

  // No module: no texts, the built-in button labels.
  EXPECT_EQ(both.Request().okText, u"OK");
}

TEST(MessageNumberTest, CodeByHundreds) {
  // The code splits into hundreds and a two-digit rest, with the hundreds padded to two digits: 5
  // gives 00.05 and 12345 gives 123.45. -2147024710 is 0x800706BA and is numbered 10.99, like the
  // platform result above.
  EXPECT_EQ(CLicenseMessageBase::MessageNumber(1020), u"QAV 10.20");
  EXPECT_EQ(CLicenseMessageBase::MessageNumber(5), u"QAV 00.05");
  EXPECT_EQ(CLicenseMessageBase::MessageNumber(4521), u"QAV 45.21");
  EXPECT_EQ(CLicenseMessageBase::MessageNumber(-2147024710), u"QAV 10.99");
  EXPECT_EQ(CLicenseMessageBase::MessageNumber(12345), u"QAV 123.45");
}

TEST(StatusTextTest, EnglishTextsForReports) {
  struct Case {
    std::int32_t code;
    const char16_t* text;
  } cases[] = {
      {12, u"[QAV00.12]: Out of memory."},
      {1261, u"[QAV12.61]: The license borrow file cann't be written."},
      {1262, u"[QAV12.62]: The license borrow file cann't be written."},
      {1267, u"[QAV12.67]: No license cann't be borrowed."},
      {1277, u"[QAV12.77]: The duration of borrowing is invalid."},
      {1351, u"[QAV13.51]: There are currently no systems available for borrowing."},
      {1601,
       u"[QAV16.01]: The standby ZOR can't run on the server,that a license has been borrowed."},
      {1621, u"[QAV16.21]: The primary ZOR cannot connect to the standby ZOR."},
      {1941, u"[QAV19.41]: DCOM is disabled."},
      {1948, u"[QAV19.48]: DCOM is not availabled"},
      {1500, u"[QAV15.00]: Unknown"},
      {0, u"[QAV00.00]: Unknown"},
      // A platform result code is numbered by its unsigned value, not as message 1099.
      {static_cast<std::int32_t>(0x800706BAu), u"[QAV21479441.22]: Unknown"},
      {-1, u"[QAV42949672.95]: Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Report texts use "[QAVhh.rr]: " with no space inside the brackets, and codes without a text,
    // 0 included, read "Unknown". Negative codes are numbered from their unsigned value:
    // 0x800706BA is 2147944122, which gives 21479441.22.
    EXPECT_EQ(StatusText(c.code), c.text);
  }
}

}  // namespace
}  // namespace zor
