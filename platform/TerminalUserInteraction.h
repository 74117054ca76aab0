// The user interaction of a batch run started from a terminal: messages on standard error, the
// credential prompt read from the terminal (the password without echo), and the wait for a lost
// server counting down on standard error until Ctrl-C or a bounded number of rounds.
#pragma once

#include <cstdio>

#include "platform/UserInteraction.h"

namespace zor::platform {

class TerminalUserInteraction final : public UserInteraction {
 public:
  // Rounds of the wait's countdown before a lost server is given up without an answer.
  static constexpr int kWaitRounds = 4;
  static constexpr int kWaitSeconds = 15;

  // The controlling terminal, opened for the prompt; messages go to `messages`.
  explicit TerminalUserInteraction(std::FILE* messages = stderr);
  ~TerminalUserInteraction() override;
  TerminalUserInteraction(const TerminalUserInteraction&) = delete;
  TerminalUserInteraction& operator=(const TerminalUserInteraction&) = delete;

  // Whether standard input is a terminal that can be opened for reading and writing.
  static bool Available();

  MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
  int WaitForServer(const WaitForServerRequest& request) override;
  CredentialPromptAnswer PromptCredentials(const CredentialPromptRequest& request) override;

 private:
  // A line typed on the terminal, without its line end; false on end of input or Ctrl-C.
  bool ReadLine(bool echo, const String& prompt, SecureString& line);
  void Say(const String& text);

  std::FILE* messages_;
  int tty_ = -1;
  int rounds_ = 0;
};

}  // namespace zor::platform
