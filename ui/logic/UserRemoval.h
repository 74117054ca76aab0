// Removing a user's connection from the server: the confirmation, the question whether the
// server wants a password, and the check of the password the login dialog takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "platform/UserInteraction.h"
#include "serverdata/ServerQuestions.h"

namespace zor::ui {

// The 32-bit hash the server compares a removal password with, over its 8-bit form.
std::uint32_t PasswordHash(std::string_view bytes);
// Over the installation's code page form of the text, its hexadecimal form where a character has
// none.
std::uint32_t PasswordHash(StringView password);

// The login dialog's check: 0 when the server accepts the password (operation 8050 with its hash).
std::int32_t CheckRemovalPassword(ServerQuestions& server, StringView password);

struct RemovalContext {
  const platform::ResourceModule* module = nullptr;
  ServerQuestions* server = nullptr;
  int generation = 3;
  platform::UserInteraction* interaction = nullptr;  // nullptr: the process's current one
  void* parent = nullptr;
  // Runs the login dialog; true when it ended with an accepted password.
  std::function<bool()> runLogin;
};

// Message ids and captions of the removal.
inline constexpr std::int32_t kRemovalCaption = 1258;
inline constexpr std::int32_t kLoginCaption = 1259;
inline constexpr std::int32_t kOwnConnection = 1333;
inline constexpr std::int32_t kRemoveQuestion = 1334;
inline constexpr std::int32_t kHoldsBorrowed = 1335;
inline constexpr std::int32_t kWrongPassword = 1292;

// True when the connection may be removed: not the monitor's own, nothing borrowed, the user said
// yes, and the server's password (if it has one) was given.
bool ConfirmUserRemoval(std::int32_t connection, bool isMonitor, const RemovalContext& context);

}  // namespace zor::ui
