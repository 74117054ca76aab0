/*
 * Holds the process's installed UserInteraction and the standard-error fallback, and defines the
 * answer a message gets when nobody can respond.
 */
#include "platform/UserInteraction.h"

#include <string>

namespace zor::platform {
namespace {

UserInteraction* g_installed = nullptr;

}  // namespace

MessageAnswer UnansweredMessage(const MessageBoxRequest& request) {
  return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

MessageAnswer StderrUserInteraction::ShowMessage(const MessageBoxRequest& request) {
  std::string out = ToLocal(request.title);
  out += '\n';
  out += ToLocal(request.text);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stream_);
  std::fflush(stream_);
  return UnansweredMessage(request);
}

UserInteraction& CurrentUserInteraction() {
  static StderrUserInteraction standardError;
  // The installed object is not owned here; it has to outlive its installation.
  return g_installed ? *g_installed : standardError;
}

void SetCurrentUserInteraction(UserInteraction* interaction) {
  g_installed = interaction;
}

}  // namespace zor::platform
