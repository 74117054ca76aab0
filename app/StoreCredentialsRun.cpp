/*
 * Runs the -storecredentials mode. It checks for a server name and a terminal, puts a prompt
 * wrapper between the manager and the terminal, connects once by name and closes again, then reads
 * the credential store to report the outcome. The wrapper passes messages and server waits through
 * unchanged, but forces every credential answer to be saved and records how many prompts came and
 * for which target. It must be installed before ConnectByName and removed afterwards, because it
 * lives on this function's stack.
 */
#include "app/StoreCredentialsRun.h"

#include <cstdio>

#include "platform/CredentialStore.h"
#include "platform/TerminalUserInteraction.h"

namespace zor {
namespace {

// The terminal's prompt, with the answer always kept: keeping it is what the run is for.
class KeepingPrompt final : public platform::UserInteraction {
 public:
  explicit KeepingPrompt(platform::UserInteraction& terminal) : terminal_(terminal) {}
  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override {
    return terminal_.ShowMessage(request);
  }
  int WaitForServer(const platform::WaitForServerRequest& request) override {
    return terminal_.WaitForServer(request);
  }
  platform::CredentialPromptAnswer PromptCredentials(
      const platform::CredentialPromptRequest& request) override {
    platform::CredentialPromptRequest keep = request;
    keep.saveChecked = false;  // not asked: always kept
    platform::CredentialPromptAnswer answer = terminal_.PromptCredentials(keep);
    answer.save = true;
    ++prompts_;
    // Only the target of the last prompt is remembered, and it is the one Kept looks up.
    target_ = request.targetName;
    return answer;
  }
  int Prompts() const { return prompts_; }
  const String& Target() const { return target_; }

 private:
  platform::UserInteraction& terminal_;
  int prompts_ = 0;
  String target_;
};

// Whether the store now holds a credential of the target (a failed write was shown already).
bool Kept(const String& target) {
  std::vector<platform::StoredCredential> found;
  // A failed enumeration counts as not kept, the same as finding nothing.
  return platform::SystemCredentialStore().Enumerate(target, found) == 0 && !found.empty();
}

}  // namespace

int RunStoreCredentials(CMonitorManagerCL& manager, const CZorMonitorArgument& args) {
  if (args.ServerName().empty()) {
    std::fputs("zormonitor: -storecredentials needs -Servername:NAME\n", stderr);
    return 2;
  }
  if (!platform::TerminalUserInteraction::Available()) {
    std::fputs("zormonitor: -storecredentials asks on a terminal; start it from one\n", stderr);
    return 2;
  }
  platform::TerminalUserInteraction terminal;
  KeepingPrompt prompt(terminal);
  manager.SetUserInteraction(&prompt);
  // Converted to local 8-bit text once, for every message below.
  const std::string name = ToLocal(args.ServerName());
  const std::int32_t result = manager.ConnectByName(args.ServerName(), nullptr);
  manager.CloseServer();
  manager.SetUserInteraction(nullptr);
  if (result != 0) {
    std::fprintf(stderr, "zormonitor: %s: the connection failed (%d); nothing new is kept\n",
                 name.c_str(), static_cast<int>(result));
    return 1;
  }
  // A successful connection with no prompt is not a failure: the exit status is 0, and nothing is
  // written to the store.
  if (prompt.Prompts() == 0) {
    std::fprintf(stderr,
                 "zormonitor: %s accepted the connection without asking for new credentials\n",
                 name.c_str());
  } else if (!Kept(prompt.Target())) {
    std::fprintf(stderr, "zormonitor: %s: the credentials could not be kept\n", name.c_str());
    return 1;
  } else {
    std::fprintf(stderr, "zormonitor: %s: the credentials are kept for later runs\n", name.c_str());
  }
  return 0;
}

}  // namespace zor
