// How a status code reaches the user: a title with the message number, a text of the language
// module with insertions, an icon and buttons. Also the fixed English texts of server status
// codes that reports carry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"

namespace zor {

class CLicenseMessageBase {
 public:
  // Icon kinds: a question (icon 8009) or an error (icon 8010).
  static constexpr int kQuestionIcon = 1;
  static constexpr int kErrorIcon = 2;
  // Button kinds: yes and no (closing answers no), or OK alone.
  static constexpr int kYesNoButtons = 1;
  static constexpr int kOkButton = 2;

  // Dialog results, as the platform's message box numbers them.
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;
  static constexpr int kResultYes = 6;
  static constexpr int kResultNo = 7;

  // The texts for "%1" to "%4"; an absent one leaves its marker as it is.
  using Insertion = std::optional<String>;
  using Insertions = std::array<Insertion, 4>;

  CLicenseMessageBase(const CLicenseMessageBase&) = delete;
  CLicenseMessageBase& operator=(const CLicenseMessageBase&) = delete;
  virtual ~CLicenseMessageBase();

  // Builds the message of code and shows it over parent (nullptr for none); the dialog result.
  // captionId: string of the title's first part; 0 or less for none.
  int ShowMessage(std::int32_t code, std::int32_t captionId, void* parent = nullptr,
                  const Insertion& p1 = std::nullopt, const Insertion& p2 = std::nullopt,
                  const Insertion& p3 = std::nullopt);
  // The same with the text of a platform error added: in place of "%2" (its text) and "%3" (its
  // number) when the text keeps both markers, else on a line of its own below the text.
  int ShowMessageWithError(std::int32_t code, std::int32_t error, std::int32_t captionId,
                           void* parent = nullptr, const Insertion& p1 = std::nullopt,
                           const Insertion& p2 = std::nullopt, const Insertion& p3 = std::nullopt);

  // Builds the message without showing it. Each insertion goes in once, where the text of the
  // code has its marker; markers within inserted texts are left alone. May throw std::bad_alloc.
  void Build(std::int32_t code, std::int32_t captionId, const Insertions& insertions,
             std::optional<std::int32_t> error = std::nullopt);
  // The built message as the user interaction shows it.
  platform::MessageBoxRequest Request(void* parent = nullptr) const;

  std::int32_t Code() const { return code_; }
  std::int32_t CaptionId() const { return captionId_; }
  const String& Title() const { return title_; }
  const String& Text() const { return text_; }
  int IconKind() const { return iconKind_; }
  int ButtonKind() const { return buttonKind_; }

  // Where messages are shown; nullptr (the default) for the process's current user interaction.
  void SetUserInteraction(platform::UserInteraction* interaction) { interaction_ = interaction; }

  // "QAV %02d.%02d" of code / 100 and code mod 100; every negative code is 10.99.
  static String MessageNumber(std::int32_t code);
  static int IconKindOf(std::int32_t code);
  static int ButtonKindOf(std::int32_t code);
  static int DialogResult(platform::MessageAnswer answer);

 protected:
  CLicenseMessageBase(const platform::ResourceModule* module, bool bracketStyle);

  // Sets the text of the message's code (Code()) with SetText.
  virtual void LoadMessageText() = 0;

  // The string of id in the resource module; empty when there is none.
  String LoadString(std::int32_t id) const;
  void SetText(String text) { text_ = std::move(text); }

 private:
  int Show(void* parent);

  const platform::ResourceModule* module_;
  bool bracketStyle_;
  platform::UserInteraction* interaction_ = nullptr;
  std::int32_t code_ = 0;
  std::int32_t captionId_ = 0;
  String text_;
  String title_;
  int iconKind_ = kErrorIcon;
  int buttonKind_ = kOkButton;
};

// The monitor's messages: the number in square brackets, the texts of the monitor's table.
class CMonitorLicenseMessage : public CLicenseMessageBase {
 public:
  explicit CMonitorLicenseMessage(const platform::ResourceModule* module);

  // The string id that gives the text of code and whether the general advice (string 1213)
  // follows it; 0 when the code has no entry of its own.
  static std::int32_t TextIdOf(std::int32_t code, bool* withAdvice = nullptr);

 protected:
  void LoadMessageText() override;
};

// The English text of a server status code for reports: "[QAV%02u.%02u]: " with the code taken
// unsigned, and the code's text, or "Unknown" in place of the text when the code has none.
String StatusText(std::int32_t code);

}  // namespace zor
