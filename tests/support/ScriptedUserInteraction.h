// A user whose answers are set in advance and whose messages, waits and credential prompts can be
// looked at afterwards: the one scripted user of the unit and end-to-end tests.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "platform/SecureString.h"
#include "platform/UserInteraction.h"

namespace zor::test {

class ScriptedUserInteraction final : public platform::UserInteraction {
 public:
  // The answers of the next messages, in order; once they are used up a message is answered as
  // an unanswered one (No for a question, Ok otherwise).
  void SetNextAnswers(std::initializer_list<platform::MessageAnswer> answers) {
    answers_.insert(answers_.end(), answers);
  }
  // The answers of the next waits for a lost server, in order; then the user gives up.
  void SetNextWaitAnswers(std::initializer_list<int> answers) {
    waitAnswers_.insert(waitAnswers_.end(), answers);
  }
  // Answers every wait by its number (1 for the first) instead.
  void AnswerWaitsWith(std::function<int(int)> answer) { waitAnswer_ = std::move(answer); }
  // The answer of the next credential prompt; once they are used up nobody answers.
  void AddPromptAnswer(platform::CredentialPromptAnswer answer) {
    promptAnswers_.push_back(std::move(answer));
  }

  const std::vector<platform::MessageBoxRequest>& Shown() const { return shown_; }
  const std::vector<platform::WaitForServerRequest>& Waits() const { return waits_; }
  const std::vector<platform::CredentialPromptRequest>& Prompts() const { return prompts_; }
  // Forgets what was shown and asked, and every answer not given yet.
  void Forget() {
    answers_.clear();
    waitAnswers_.clear();
    waitAnswer_ = nullptr;
    promptAnswers_.clear();
    shown_.clear();
    waits_.clear();
    prompts_.clear();
  }

  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override {
    shown_.push_back(request);
    if (answers_.empty()) return platform::UnansweredMessage(request);
    const platform::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  int WaitForServer(const platform::WaitForServerRequest& request) override {
    waits_.push_back(request);
    if (waitAnswer_) return waitAnswer_(static_cast<int>(waits_.size()));
    if (waitAnswers_.empty()) return platform::kWaitGiveUp;
    const int answer = waitAnswers_.front();
    waitAnswers_.pop_front();
    return answer;
  }

  platform::CredentialPromptAnswer PromptCredentials(
      const platform::CredentialPromptRequest& request) override {
    prompts_.push_back(request);
    if (promptAnswers_.empty()) return platform::CredentialPromptAnswer();
    platform::CredentialPromptAnswer answer = std::move(promptAnswers_.front());
    promptAnswers_.pop_front();
    return answer;
  }

 private:
  std::deque<platform::MessageAnswer> answers_;
  std::deque<int> waitAnswers_;
  std::function<int(int)> waitAnswer_;
  std::deque<platform::CredentialPromptAnswer> promptAnswers_;
  std::vector<platform::MessageBoxRequest> shown_;
  std::vector<platform::WaitForServerRequest> waits_;
  std::vector<platform::CredentialPromptRequest> prompts_;
};

// What a user typed into the credential prompt, and how the prompt ended.
inline platform::CredentialPromptAnswer Typed(String user, String password, bool save = false,
                                              int result = platform::kPromptOk) {
  platform::CredentialPromptAnswer answer;
  answer.result = result;
  answer.userText = std::move(user);
  answer.password = platform::SecureString(password);
  answer.save = save;
  return answer;
}

// Makes a user interaction the process's current one for the life of a test.
class ScopedUserInteraction {
 public:
  explicit ScopedUserInteraction(platform::UserInteraction& interaction) {
    platform::SetCurrentUserInteraction(&interaction);
  }
  ~ScopedUserInteraction() { platform::SetCurrentUserInteraction(nullptr); }
  ScopedUserInteraction(const ScopedUserInteraction&) = delete;
  ScopedUserInteraction& operator=(const ScopedUserInteraction&) = delete;
};

}  // namespace zor::test
