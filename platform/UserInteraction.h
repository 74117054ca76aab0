// Where the program asks the user something or tells the user something: a dialog in the monitor
// window, standard error in a run without a display, nothing in a silent run, scripted answers in
// tests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/String.h"
#include "platform/SecureString.h"

namespace zor::platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// Icons of the language module that messages show.
inline constexpr std::int32_t kQuestionIcon = 8009;
inline constexpr std::int32_t kErrorIcon = 8010;

struct MessageBoxRequest {
  String title;
  String text;
  std::int32_t iconId = 0;  // an icon of the language module; 0 for none
  MessageButtons buttons = MessageButtons::Ok;
  // Button texts; a message without a language module keeps these.
  String okText = u"OK";
  String yesText = u"Yes";
  String noText = u"No";
  // The window to show the message over, as the user interface knows it; nullptr for none.
  void* parent = nullptr;
};

// Waiting for a server that cannot be reached: the busy-server wait counts down and tries again.
struct WaitForServerRequest {
  String serverName;  // the server's display name
  void* parent = nullptr;
};
inline constexpr int kWaitTryAgain = 1;
inline constexpr int kWaitGiveUp = 2;

// Asking for the credentials of a server computer that refused the anonymous connection.
struct CredentialPromptRequest {
  String targetName;  // the name the credentials are saved under, "TALVO_<address>"
  String caption;
  String message;
  std::size_t maxUserChars = 513;
  std::size_t maxPasswordChars = 256;
  bool saveChecked = true;  // the save box starts ticked
  void* parent = nullptr;
};
// Outcomes of a credential prompt, as the platform's prompt numbers them.
inline constexpr int kPromptOk = 0;
inline constexpr int kPromptCancelled = 1223;
inline constexpr int kPromptBadUserName = 2202;
inline constexpr int kPromptUnavailable = 50;  // nobody can answer
struct CredentialPromptAnswer {
  int result = kPromptUnavailable;
  String userText;  // as typed: "DOMAIN\user", "user@domain", "user.domain" or "user"
  SecureString password;
  bool save = false;
};

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;
  // Shows the message until the user answers. Closing a yes/no message answers No; closing an OK
  // message answers Ok.
  virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;
  // Waits for a lost server until it should be tried again or the user gives up; kWaitTryAgain
  // or kWaitGiveUp. Where nobody can answer, it gives up.
  virtual int WaitForServer(const WaitForServerRequest& /*request*/) { return kWaitGiveUp; }
  // Asks for a user and password; where nobody can answer, kPromptUnavailable.
  virtual CredentialPromptAnswer PromptCredentials(const CredentialPromptRequest& /*request*/) {
    return CredentialPromptAnswer();
  }
};

// The answer of a message nobody could see: No for a question, Ok otherwise.
MessageAnswer UnansweredMessage(const MessageBoxRequest& request);

// Writes the title on one line and the text below it to a stream (standard error by default);
// nobody answers.
class StderrUserInteraction final : public UserInteraction {
 public:
  explicit StderrUserInteraction(std::FILE* stream = stderr) : stream_(stream) {}
  MessageAnswer ShowMessage(const MessageBoxRequest& request) override;

 private:
  std::FILE* stream_;
};

// Shows nothing.
class SilentUserInteraction final : public UserInteraction {
 public:
  MessageAnswer ShowMessage(const MessageBoxRequest& request) override {
    return UnansweredMessage(request);
  }
};

// The process's way to the user: standard error unless start-up or a test installed another.
UserInteraction& CurrentUserInteraction();
// Installs one for the whole process; nullptr restores standard error.
void SetCurrentUserInteraction(UserInteraction* interaction);

}  // namespace zor::platform
