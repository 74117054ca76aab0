/*
 * Carries out the user interaction of a terminal run: messages and countdowns go to the messages
 * stream, and answers are read byte by byte from the controlling terminal opened in the
 * constructor. ReadLine underlies the yes/no message and each credential question, turning echo
 * off for the password and restoring the saved terminal settings afterwards. InterruptCatcher
 * replaces the SIGINT handler only while a read or a countdown runs, so Ctrl-C sets a flag that
 * ends the loop instead of ending the process. rounds_ counts the WaitForServer calls over the
 * object's whole life.
 */
#include "platform/TerminalUserInteraction.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace zor::platform {
namespace {

// Set by the handler and cleared by each InterruptCatcher as it starts; every catcher shares this
// one flag.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

// Ctrl-C ends the wait or the prompt instead of the process, so that the terminal's echo is
// restored and the run ends as a run the user gave up.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a read or sleep returns at once
    ::sigaction(SIGINT, &action, &previous_);
  }
  // Puts back whatever handler was there before, so Ctrl-C behaves as usual once the prompt or the
  // wait is over.
  ~InterruptCatcher() { ::sigaction(SIGINT, &previous_, nullptr); }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

TerminalUserInteraction::TerminalUserInteraction(std::FILE* messages) : messages_(messages) {
  // Stays -1 when there is no controlling terminal; the prompts then give the unanswered results.
  tty_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

TerminalUserInteraction::~TerminalUserInteraction() {
  if (tty_ >= 0) ::close(tty_);
}

bool TerminalUserInteraction::Available() {
  // The prompt and the countdown are written to standard error: both ends must be the user's.
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDERR_FILENO) == 0) return false;
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void TerminalUserInteraction::Say(const String& text) {
  const std::string bytes = ToLocal(text);
  std::fputs(bytes.c_str(), messages_);
  std::fflush(messages_);
}

MessageAnswer TerminalUserInteraction::ShowMessage(const MessageBoxRequest& request) {
  Say(request.title + u"\n" + request.text + u"\n");
  // Only a yes/no question is read from the terminal; without one the unanswered answer applies,
  // which is No for a question.
  if (request.buttons != MessageButtons::YesNo || tty_ < 0) return UnansweredMessage(request);
  SecureString line;
  if (!ReadLine(true, u"[" + request.yesText + u"/" + request.noText + u"] ", line) ||
      line.View().empty())
    return MessageAnswer::No;
  const char16_t first = line.View().front();
  const char16_t yes = request.yesText.empty() ? u'y' : request.yesText.front();
  // Compares first letters without ASCII case: "Y" (0x59) | 0x20 gives 0x79, "y", so "Yes" and
  // "yes" both answer Yes.
  return (first | 0x20) == (yes | 0x20) ? MessageAnswer::Yes : MessageAnswer::No;
}

bool TerminalUserInteraction::ReadLine(bool echo, const String& prompt, SecureString& line) {
  line.Clear();
  if (tty_ < 0) return false;
  termios saved{};
  // tcgetattr fails when the descriptor is not a terminal; echo is then left as it is and nothing
  // is restored afterwards.
  const bool terminal = ::tcgetattr(tty_, &saved) == 0;
  if (!echo && terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the Enter key, so the output after a password starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty_, TCSAFLUSH, &quiet);
  }
  // The prompt comes only once echo is off: the flush above would drop what was typed after it.
  Say(prompt);
  bool complete = false;
  {
    const InterruptCatcher catcher;
    std::string bytes;
    char c = 0;
    while (!g_interrupted) {
      const ssize_t got = ::read(tty_, &c, 1);
      // EINTR without the flag set comes from some other signal; the read is simply repeated.
      if (got < 0 && errno == EINTR) continue;
      // A result of 0 is end of input, which leaves the line incomplete.
      if (got <= 0) break;
      if (c == '\n' || c == '\r') {
        complete = true;
        break;
      }
      bytes.push_back(c);
    }
    if (complete) line.Assign(FromLocal(bytes));
    // The typed bytes are a secret when they are a password: wiped before they go.
    for (char& b : bytes) *const_cast<volatile char*>(&b) = 0;
    // A line finished at the moment Ctrl-C arrived still counts as given up.
    complete = complete && !g_interrupted;
  }
  if (!echo && terminal) ::tcsetattr(tty_, TCSAFLUSH, &saved);
  // After Ctrl-C or end of input the cursor sits after the prompt; the newline puts later output
  // on a line of its own.
  if (!complete) {
    Say(u"\n");
    line.Clear();
  }
  return complete;
}

CredentialPromptAnswer TerminalUserInteraction::PromptCredentials(
    const CredentialPromptRequest& request) {
  CredentialPromptAnswer answer;
  // Without a terminal the answer keeps its default result, kPromptUnavailable.
  if (tty_ < 0) return answer;
  Say(request.caption + u" (" + request.targetName + u")\n" + request.message + u"\n");
  SecureString user;
  if (!ReadLine(true, u"User (DOMAIN\\user): ", user)) {
    answer.result = kPromptCancelled;
    return answer;
  }
  if (!ReadLine(false, u"Password: ", answer.password)) {
    answer.result = kPromptCancelled;
    return answer;
  }
  answer.userText = String(user.View());
  // An empty user name is refused with the password wiped, so the caller sees kPromptBadUserName
  // rather than a cancel.
  if (answer.userText.empty()) {
    answer.password.Clear();
    answer.result = kPromptBadUserName;
    return answer;
  }
  answer.save = false;
  // The save question is asked only when the box starts ticked; an empty answer or any first
  // letter but y keeps save false.
  if (request.saveChecked) {
    SecureString save;
    if (ReadLine(true, u"Remember these credentials in the desktop's secret store? [y/N] ", save) &&
        !save.View().empty()) {
      answer.save = (save.View().front() | 0x20) == u'y';
    }
  }
  answer.result = kPromptOk;
  return answer;
}

int TerminalUserInteraction::WaitForServer(const WaitForServerRequest& request) {
  // rounds_ only grows, so the fifth call on one object gives up at once: at most 4 rounds of 15
  // s, one minute of waiting in all.
  if (++rounds_ > kWaitRounds) {
    Say(request.serverName + u": the server stayed away; given up.\n");
    return kWaitGiveUp;
  }
  const InterruptCatcher catcher;
  for (int left = kWaitSeconds; left > 0; --left) {
    // The leading carriage return rewrites the same terminal line each second.
    Say(u"\r" + request.serverName + u": connection lost; trying again in " +
        FromLocal(std::to_string(left)) + u" s (Ctrl-C gives up) ");
    timespec second{1, 0};
    // nanosleep writes the unslept rest back into second, so another signal resumes the same
    // second instead of restarting it.
    while (!g_interrupted && ::nanosleep(&second, &second) != 0 && errno == EINTR) {
    }
    if (g_interrupted) {
      Say(u"\n");
      return kWaitGiveUp;
    }
  }
  Say(u"\n");
  return kWaitTryAgain;
}

}  // namespace zor::platform
