/*
 * Supports removing another user's connection from the server. PasswordHash folds each byte into a
 * 32-bit value; its StringView form first makes the text 8-bit and wipes both copies.
 * ConfirmUserRemoval refuses the monitor's own connection, then reads the holder's user and
 * computer: generation 3 in one binary answer, older ones in three questions. It refuses when a
 * borrowed-until date is set and asks the user, then asks the server with 8051 whether a password
 * is needed. Without one it sends 8050 at once; otherwise it leaves the check to the login dialog,
 * which uses CheckRemovalPassword.
 */
#include "ui/logic/UserRemoval.h"

#include <new>

#include "platform/SecureString.h"
#include "server/LicenseMessage.h"
#include "server/TransferText.h"
#include "serverdata/ShownComputerName.h"
#include "serverdata/ZorUserData.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace zor::ui {

std::uint32_t PasswordHash(std::string_view bytes) {
  std::uint32_t h = 0;
  for (char ch : bytes) {
    // XOR of the four bytes of h, so each input byte is mixed with the whole running hash.
    const std::uint32_t folded = (h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF;
    const std::uint32_t b = static_cast<unsigned char>(ch) ^ folded;
    // Shift counts are taken modulo 32; the third may be negative before that.
    const int s1 = static_cast<int>((b >> 3) & 15) + 24;
    const int s2 = static_cast<int>((b >> 2) & 15) + 8;
    // For example, b = 33 gives shifts 28, 16, 24, 18 and 1, the third being -8 before masking.
    const int s3 = static_cast<int>((b >> 1) & 15) - 8;
    const int s4 = static_cast<int>(b >> 4) + 16;
    const int s5 = static_cast<int>(b & 15);
    h ^= (b << (s1 & 31)) ^ (b << (s2 & 31)) ^ (b << (s3 & 31)) ^ (b << (s4 & 31)) ^
         (b << (s5 & 31));
  }
  return h;
}

std::uint32_t PasswordHash(StringView password) {
  TransferText text(password);
  text.MakeEightBit(true);
  const std::uint32_t hash = PasswordHash(text.Bytes());
  // Both forms of the password are overwritten before their buffers are let go.
  platform::WipeMemory(const_cast<char*>(text.Bytes().data()), text.Bytes().size());
  platform::WipeMemory(const_cast<char16_t*>(text.Text().data()),
                       text.Text().size() * sizeof(char16_t));
  text.SetText(u"");
  return hash;
}

std::int32_t CheckRemovalPassword(ServerQuestions& server, StringView password) {
  std::int32_t value = 0;
  // value receives the server's number but is not used; the query's return code decides.
  return server.QueryNumber(8050, &value, static_cast<std::int32_t>(PasswordHash(password)));
}

namespace {

int Show(const RemovalContext& context, std::int32_t code, const String* p1 = nullptr,
         const String* p2 = nullptr) {
  CMonitorLicenseMessage message(context.module);
  if (context.interaction != nullptr) message.SetUserInteraction(context.interaction);
  CLicenseMessageBase::Insertion i1, i2;
  // An insertion stays default when its pointer is null.
  if (p1 != nullptr) i1 = *p1;
  if (p2 != nullptr) i2 = *p2;
  // Returns the button reported by the message, which ConfirmUserRemoval compares with kYes.
  return message.ShowMessage(code, kRemovalCaption, context.parent, i1, i2);
}

constexpr int kYes = 6;

}  // namespace

bool ConfirmUserRemoval(std::int32_t connection, bool isMonitor, const RemovalContext& context) {
  ServerQuestions& server = *context.server;
  if (static_cast<std::uint32_t>(connection) == server.OwnConnectionId()) {
    Show(context, kOwnConnection);
    return false;
  }
  String user;
  String computer;
  try {
    if (context.generation == 3) {
      const std::int32_t operation = isMonitor ? 1172 : 1171;
      // User and computer name, and for a client the borrowed-until date.
      const std::uint32_t mask = isMonitor ? 3u : 259u;
      std::string_view answer;
      std::int32_t value = 0;
      // A non-zero return or an abort ends the removal without a message.
      if (server.QueryBytes(operation, 512, answer, &value, connection,
                            static_cast<std::int32_t>(mask)) != 0 ||
          server.Aborted()) {
        return false;
      }
      _zoruserdata record;
      CZorUserDataIntepreter reader(answer, mask, server.SendsWide(operation));
      reader.Parse(record, true);
      // A connection still holding a borrowed item cannot be removed.
      if (record.borrowedUntil.IsValid()) {
        Show(context, kHoldsBorrowed);
        return false;
      }
      user = record.user;
      computer = ShownComputerName(record.computer);
    } else {
      DateTimeValue borrowed;
      server.QueryDate(1165, borrowed, connection);
      if (borrowed.IsValid()) {
        Show(context, kHoldsBorrowed);
        return false;
      }
      server.QueryText(1152, user, 64, connection);
      server.QueryText(1151, computer, 64, connection);
      computer = ShownComputerName(computer);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Catches an abort during any read, including the older generation's three questions, whose
  // return codes are not checked.
  if (server.Aborted()) return false;
  // The user and computer are the message's two insertions; any answer but yes stops.
  if (Show(context, kRemoveQuestion, &user, &computer) != kYes) return false;
  std::int32_t hasPassword = 0;
  if (server.QueryNumber(8051, &hasPassword) != 0 || server.Aborted()) return false;
  // When the server needs no password, 8050 is sent with 0 in place of a hash, and its success is
  // the result.
  if (hasPassword == 0) {
    std::int32_t value = 0;
    return server.QueryNumber(8050, &value, 0) == 0;
  }
  // Otherwise the login dialog must run and end accepted; without a runLogin callback the removal
  // is refused.
  return context.runLogin && context.runLogin();
}

}  // namespace zor::ui
