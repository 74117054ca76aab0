// A user who answers messages with answers set in advance and whose messages can be looked at.
#pragma once

#include <deque>
#include <initializer_list>
#include <vector>

#include "platform/UserInteraction.h"

namespace zor::test {

class ScriptedUserInteraction final : public platform::UserInteraction {
 public:
  // The answers of the next messages, in order; once they are used up a message is answered as
  // an unanswered one (No for a question, Ok otherwise).
  void SetNextAnswers(std::initializer_list<platform::MessageAnswer> answers) {
    answers_.insert(answers_.end(), answers);
  }

  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override {
    shown_.push_back(request);
    if (answers_.empty()) return platform::UnansweredMessage(request);
    const platform::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  const std::vector<platform::MessageBoxRequest>& Shown() const { return shown_; }

 private:
  std::deque<platform::MessageAnswer> answers_;
  std::vector<platform::MessageBoxRequest> shown_;
};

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
