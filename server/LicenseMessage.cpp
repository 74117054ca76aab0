/*
 * Turns numeric message codes into message boxes and report texts. Build fixes a message's code
 * and caption, makes the title from the caption and the code's number, and picks the icon and
 * buttons by whether the code is a question. It then has the derived LoadMessageText supply the
 * raw text, and fills its "%1" to "%4" markers and any platform error details. Request turns that
 * state into a platform request, and Show hands the request to a user interaction and maps the
 * answer, so Build must run before either. StatusText stands apart: it takes fixed English texts
 * for reports.
 */
#include "server/LicenseMessage.h"

#include <cerrno>
#include <iterator>
#include <new>

#include "foundation/Format.h"
#include "foundation/StatusCodes.h"
#include "platform/SystemErrorText.h"

namespace zor {
namespace {

// Codes that ask the user a question; all but 4521 are answered with yes or no.
constexpr std::int32_t kQuestionCodes[] = {406,  434,  437,  438,  442,  446,  477,  478,
                                           515,  519,  1012, 1015, 1114, 1122, 1129, 1206,
                                           1323, 1330, 1334, 1342, 1359, 1591, 4521};
constexpr std::int32_t kQuestionWithOkButton = 4521;

constexpr std::int32_t kAdviceText = 1213;   // appended to the texts of some codes
constexpr std::int32_t kHresultText = 1284;  // "%3": the result in hex, "%2": its text
constexpr std::int32_t kUnknownCodeText = 1048;
constexpr std::int32_t kYesText = 1045;
constexpr std::int32_t kNoText = 1046;
constexpr std::int32_t kOkText = 1039;

// One row of kMessageTexts: the resource text id for a code, and whether the advice text
// kAdviceText is appended to it.
struct MessageText {
  std::int32_t code;
  std::int32_t textId;
  bool withAdvice;
};

// TextIdOf searches these rows in order and takes the first with the code. Several codes share one
// text id, and a code missing here gets the unknown-code text.
constexpr MessageText kMessageTexts[] = {
    {410, 1093, false},  {411, 1091, false},  {412, 1092, false},  {413, 1095, false},
    {414, 1105, false},  {440, 1105, false},  {415, 1108, false},  {416, 1106, false},
    {417, 1130, false},  {418, 1131, false},  {419, 1132, false},  {420, 1134, false},
    {421, 1133, false},  {422, 1135, false},  {423, 1136, false},  {424, 1137, false},
    {425, 1138, false},  {443, 1346, false},  {505, 1204, false},  {506, 1205, false},
    {507, 1207, false},  {508, 1206, false},  {520, 1365, false},  {1020, 1044, false},
    {1023, 1284, false}, {1110, 1360, false}, {1111, 1116, false}, {1913, 1116, false},
    {1258, 1164, false}, {1266, 1164, false}, {1268, 1164, false}, {1271, 1164, false},
    {1272, 1164, false}, {1290, 1057, false}, {1291, 1058, false}, {1292, 1056, false},
    {1299, 1036, false}, {1305, 1079, false}, {1324, 1070, false}, {1333, 1255, false},
    {1334, 1256, false}, {1335, 1257, false}, {1346, 1287, false}, {1398, 1211, false},
    {1399, 1211, false}, {1606, 1211, false}, {1610, 1211, false}, {1403, 1293, false},
    {1404, 1294, false}, {1413, 1295, false}, {1414, 1296, false}, {1903, 1142, false},
    {1934, 1040, false}, {1936, 1243, true},  {1937, 1243, true},  {1938, 1243, true},
    {1939, 1243, true},  {1941, 1107, false}, {1942, 1175, true},  {1943, 1112, true},
    {1944, 1110, true},  {1946, 1345, false}, {1947, 1345, false}, {1948, 1174, true},
    {1949, 1109, true},  {426, 1149, false},  {427, 1150, false},  {428, 1151, false},
    {430, 1143, false},  {431, 1144, false},  {432, 1145, false},  {433, 1146, false},
    {435, 1147, false},  {436, 1148, false},  {439, 1152, false},
};

// A code and its fixed English text for StatusText; these texts are not loaded from the resource
// module.
struct StatusEntry {
  std::int32_t code;
  const char16_t* text;
};

constexpr StatusEntry kStatusTexts[] = {
    {12, u"Out of memory."},
    {1261, u"The license borrow file cann't be written."},
    {1262, u"The license borrow file cann't be written."},
    {1266, u"The license has been already borrowed."},
    {1267, u"No license cann't be borrowed."},
    {1268, u"The maximum number of users entitled to borrow the license has been reached."},
    {1269, u"The duration of borrowing is invalid."},
    {1277, u"The duration of borrowing is invalid."},
    {1270, u"The maximum number of users has been reached."},
    {1273, u"The duration of borrowing of system is invalid."},
    {1274, u"The duration of borrowing of module is invalid."},
    {1275, u"There are currently no systems available for borrowing."},
    {1351, u"There are currently no systems available for borrowing."},
    {1276, u"There are currently no modules available for borrowing."},
    {1279, u"Access denied of writing to registry."},
    {1297, u"There are license borrowed by earlier version of TALVO License Manager."},
    {1336, u"User time out."},
    {1338, u"Borrow time is expired."},
    {1339, u"The ZOR hasn't been installed completely."},
    {1353, u"The borrowed bundle doesn't exist."},
    {1392, u"The user isn't authorized to borrow the system."},
    {1393, u"The user isn't authorized to borrow the module."},
    {1394, u"The user isn't authorized to use the system."},
    {1395, u"The user isn't authorized to use the module."},
    {1397, u"License is updated. The used system or module isn't available anymore."},
    {1403, u"The required system isn't available."},
    {1404, u"There are currently no systems available."},
    {1413, u"The required module isn't available."},
    {1414, u"There are currently no modules available."},
    {1440, u"Reporting isn't supported."},
    {1441, u"Failover isn't supported."},
    {1601, u"The standby ZOR can't run on the server,that a license has been borrowed."},
    {1602, u"The version of the standby ZOR is different than the version of the primary ZOR."},
    {1603, u"There are too many standby ZOR."},
    {1604, u"The standby ZOR is unknown."},
    {1609, u"The primary ZOR is changed."},
    {1611, u"The primary ZOR is unknown."},
    {1613, u"The failover function is deactivated."},
    {1614, u"Access to standby ZOR is denied."},
    {1615, u"The primary ZOR doesn't work."},
    {1616, u"The name of ZOR is missed in the failover function."},
    {1617, u"Synchronizing with the standby ZOR."},
    {1618, u"Synchronizing with the primary ZOR."},
    {1619, u"The eventlog function is deactivated."},
    {1620, u"The standby ZOR isn't active anymore."},
    {1621, u"The primary ZOR cannot connect to the standby ZOR."},
    {1941, u"DCOM is disabled."},
    {1948, u"DCOM is not availabled"},
};

bool IsQuestion(std::int32_t code) {
  // A linear search; a code found here gets the question icon and, except for 4521, yes and no
  // buttons.
  for (std::int32_t question : kQuestionCodes) {
    if (question == code) return true;
  }
  return false;
}

void ReplaceAll(String& text, StringView marker, StringView by) {
  // The search resumes behind the inserted text, so a replacement that holds the marker is not
  // replaced again. With marker "%3" and replacement "7", "a%3b%3" becomes "a7b7".
  for (std::size_t at = 0; (at = text.find(marker, at)) != String::npos; at += by.size()) {
    text.replace(at, marker.size(), by);
  }
}

// "%1" to "%4" replaced by their insertions in one pass over text.
String Insert(StringView text, const CLicenseMessageBase::Insertions& insertions) {
  String out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An absent insertion leaves its marker as written, and inserted text is never scanned again.
    // "%1 of %2" with only a first insertion "A" gives "A of %2".
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'4') {
      // "%1" reads insertions[0] and "%4" reads insertions[3].
      const auto& insertion = insertions[static_cast<std::size_t>(text[i + 1] - u'1')];
      if (insertion) {
        out += *insertion;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Whether text holds the marker of an insertion that is absent, so that it would stay.
bool KeepsMarker(StringView text, const CLicenseMessageBase::Insertions& insertions, int n) {
  // The marker "%n" as a NUL-terminated array; the callers pass only 2 and 3, so n is always one
  // digit.
  const char16_t marker[] = {u'%', static_cast<char16_t>(u'0' + n), 0};
  return !insertions[static_cast<std::size_t>(n - 1)] && text.find(marker) != StringView::npos;
}

}  // namespace

CLicenseMessageBase::CLicenseMessageBase(const platform::ResourceModule* module, bool bracketStyle)
    : module_(module), bracketStyle_(bracketStyle) {}

CLicenseMessageBase::~CLicenseMessageBase() = default;

String CLicenseMessageBase::MessageNumber(std::int32_t code) {
  // Negative codes are numbered as 1099. The number is split into hundreds and remainder: 416
  // gives "QAV 04.16" and 1946 gives "QAV 19.46".
  if (code < 0) code = 1099;
  return Format(u"QAV %02d.%02d", code / 100, code % 100);
}

int CLicenseMessageBase::IconKindOf(std::int32_t code) {
  return IsQuestion(code) ? kQuestionIcon : kErrorIcon;
}

int CLicenseMessageBase::ButtonKindOf(std::int32_t code) {
  // 4521 is a question but gets only OK. Every other question gets yes and no, and every other
  // code gets OK.
  return IsQuestion(code) && code != kQuestionWithOkButton ? kYesNoButtons : kOkButton;
}

int CLicenseMessageBase::DialogResult(platform::MessageAnswer answer) {
  // Ok, and any answer value not listed, gives kResultOk.
  switch (answer) {
    case platform::MessageAnswer::Yes:
      return kResultYes;
    case platform::MessageAnswer::No:
      return kResultNo;
    case platform::MessageAnswer::Cancel:
      return kResultCancel;
    case platform::MessageAnswer::Ok:
      break;
  }
  return kResultOk;
}

String CLicenseMessageBase::LoadString(std::int32_t id) const {
  // Ids of 0 or below are never looked up and give empty text.
  return id > 0 ? platform::LoadText(module_, id) : String();
}

void CLicenseMessageBase::Build(std::int32_t code, std::int32_t captionId,
                                const Insertions& insertions, std::optional<std::int32_t> error) {
  // Set before LoadMessageText, which reads the code back through Code().
  code_ = code;
  captionId_ = captionId;
  // The bracket style gives "Caption [QAV 04.16]", the other style "Caption (QAV 04.16)".
  title_ =
      Format(bracketStyle_ ? u"%s [%s]" : u"%s (%s)", LoadString(captionId), MessageNumber(code));
  iconKind_ = IconKindOf(code);
  buttonKind_ = ButtonKindOf(code);

  // Cleared first, so a LoadMessageText that sets no text leaves the text empty.
  text_.clear();
  LoadMessageText();
  if (!error) {
    text_ = Insert(text_, insertions);
    return;
  }
  const String errorText = platform::SystemErrorText(*error);
  // When "%2" and "%3" both occur and no insertion is given for either, the platform text and the
  // code fill them. Otherwise they are appended on a new line, as "[0x00000005] text" for error 5,
  // with the text left off when the platform has none.
  if (KeepsMarker(text_, insertions, 2) && KeepsMarker(text_, insertions, 3)) {
    // A copy, so the caller's insertions stay as given; index 1 fills "%2" and index 2 fills "%3".
    Insertions withError = insertions;
    withError[1] = errorText;
    withError[2] = Format(u"0x%08lX", *error);
    text_ = Insert(text_, withError);
  } else {
    text_ = Insert(text_, insertions);
    text_ += u'\n';
    text_ += Format(u"[0x%08lX]", *error);
    if (!errorText.empty()) {
      text_ += u' ';
      text_ += errorText;
    }
  }
}

platform::MessageBoxRequest CLicenseMessageBase::Request(void* parent) const {
  platform::MessageBoxRequest request;
  request.title = title_;
  request.text = text_;
  // Questions get the platform's question icon and every other code its error icon.
  request.iconId = iconKind_ == kQuestionIcon ? platform::kQuestionIcon : platform::kErrorIcon;
  request.parent = parent;
  // The built-in button texts stay where the module has none.
  auto label = [this](std::int32_t id, String& text) {
    String loaded = LoadString(id);
    if (!loaded.empty()) text = std::move(loaded);
  };
  if (buttonKind_ == kYesNoButtons) {
    request.buttons = platform::MessageButtons::YesNo;
    label(kYesText, request.yesText);
    label(kNoText, request.noText);
  } else {
    request.buttons = platform::MessageButtons::Ok;
    label(kOkText, request.okText);
  }
  return request;
}

int CLicenseMessageBase::Show(void* parent) {
  // An interaction set on this object is used in preference to the current one.
  platform::UserInteraction& ui = interaction_ ? *interaction_ : platform::CurrentUserInteraction();
  return DialogResult(ui.ShowMessage(Request(parent)));
}

int CLicenseMessageBase::ShowMessage(std::int32_t code, std::int32_t captionId, void* parent,
                                     const Insertion& p1, const Insertion& p2,
                                     const Insertion& p3) {
  try {
    // The fourth insertion is always absent here, so a "%4" in the text stays as written.
    Build(code, captionId, {p1, p2, p3, std::nullopt});
    return Show(parent);
  } catch (const std::bad_alloc&) {
    return kResultOk;  // nothing could be shown, so nothing was agreed to
  }
}

int CLicenseMessageBase::ShowMessageWithError(std::int32_t code, std::int32_t error,
                                              std::int32_t captionId, void* parent,
                                              const Insertion& p1, const Insertion& p2,
                                              const Insertion& p3) {
  try {
    // As ShowMessage, but Build also places the error's text and code in the message.
    Build(code, captionId, {p1, p2, p3, std::nullopt}, error);
    return Show(parent);
  } catch (const std::bad_alloc&) {
    return kResultOk;
  }
}

// Monitor messages use the bracket style for their titles.
CMonitorLicenseMessage::CMonitorLicenseMessage(const platform::ResourceModule* module)
    : CLicenseMessageBase(module, true) {}

// Returns the text id of the first kMessageTexts row with the code and sets withAdvice from it. An
// unknown code gives 0 and no advice; withAdvice may be null.
std::int32_t CMonitorLicenseMessage::TextIdOf(std::int32_t code, bool* withAdvice) {
  for (const MessageText& entry : kMessageTexts) {
    if (entry.code == code) {
      if (withAdvice) *withAdvice = entry.withAdvice;
      return entry.textId;
    }
  }
  if (withAdvice) *withAdvice = false;
  return 0;
}

void CMonitorLicenseMessage::LoadMessageText() {
  const std::int32_t code = Code();
  // Code 0 has no text.
  if (code == 0) {
    SetText(String());
  } else if (code < 0) {
    // A negative code is taken as a platform result. The result text, with the advice appended,
    // gets eight hex digits for "%3" and the platform's text for "%2". The markers filled here are
    // gone when Build later applies the caller's insertions.
    String text = LoadString(kHresultText) + LoadString(kAdviceText);
    ReplaceAll(text, u"%3", Format(u"%08lX", code));
    ReplaceAll(text, u"%2", platform::SystemErrorText(code));
    SetText(std::move(text));
  } else if (code == kStatusOutOfMemory) {
    // The out-of-memory code takes the platform's text for ENOMEM instead of a table entry.
    SetText(platform::SystemErrorText(ENOMEM));
  } else {
    bool withAdvice = false;
    const std::int32_t id = TextIdOf(code, &withAdvice);
    if (id == 0) {
      // An unknown code loads the generic text with "%1" already replaced by the code in decimal,
      // so the caller's first insertion finds no marker.
      String text = LoadString(kUnknownCodeText);
      ReplaceAll(text, u"%1", Format(u"%d", code));
      SetText(std::move(text));
    } else {
      // Rows marked for advice get the advice text appended to their own text.
      SetText(withAdvice ? LoadString(id) + LoadString(kAdviceText) : LoadString(id));
    }
  }
}

String StatusText(std::int32_t code) {
  const char16_t* text = u"Unknown";
  // The whole table is searched; a code that is not in it keeps "Unknown".
  for (const StatusEntry& entry : kStatusTexts) {
    if (entry.code == code) text = entry.text;
  }
  // Unlike a message's number, a report writes a platform result code by its unsigned value.
  const auto number = static_cast<std::uint32_t>(code);
  // 1941 gives "[QAV19.41]: DCOM is disabled."; -1 becomes 4294967295 and gives "[QAV42949672.95]:
  // Unknown".
  return Format(u"[QAV%02u.%02u]: %s", number / 100, number % 100, text);
}

}  // namespace zor
