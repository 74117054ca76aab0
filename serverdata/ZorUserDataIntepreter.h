// A server's description of one connection: the values of the fields a mask asked for, in
// ascending bit order, separated by ";".
#pragma once

#include <cstdint>
#include <string_view>

#include "serverdata/ZorUserData.h"

namespace zor {

class CZorUserDataIntepreter {
 public:
  // Field bits.
  static constexpr std::uint32_t kComputer = 0x001;
  static constexpr std::uint32_t kUser = 0x002;
  static constexpr std::uint32_t kProgram = 0x004;
  static constexpr std::uint32_t kText008 = 0x008;
  static constexpr std::uint32_t kClientVersion = 0x010;
  static constexpr std::uint32_t kProgramVersion = 0x020;
  static constexpr std::uint32_t kLoginTime = 0x040;
  static constexpr std::uint32_t kHostIdText = 0x080;
  static constexpr std::uint32_t kBorrowedUntil = 0x100;
  static constexpr std::uint32_t kClientMark = 0x200;
  static constexpr std::uint32_t kFlag400 = 0x400;
  static constexpr std::uint32_t kDomain = 0x800;

  // Masks in use.
  static constexpr std::uint32_t kClientFields = 1023;        // clients of the user page
  static constexpr std::uint32_t kMonitorFields = 231;        // monitors of the user page
  static constexpr std::uint32_t kHolderFields = 835;         // holders of a license item
  static constexpr std::uint32_t kClientRemovalFields = 259;  // a client before removal
  static constexpr std::uint32_t kMonitorRemovalFields = 3;   // a monitor before removal
  static constexpr std::uint32_t kReportFields = 2499;        // clients for a report

  // `text` ends at its first NUL or at the end of the view and must outlive the interpreter.
  // `hexText`: computer, user, program, text008 and domain come as hex-coded UTF-16 (the answer
  // of an operation sent in its wide variant).
  CZorUserDataIntepreter(std::string_view text, std::uint32_t fieldMask, bool hexText);

  // Resets `record` and fills it from the text; the text is used up, so a second call gives a
  // reset record. Dates are UTC unless `toLocalTime`. 0, or 12 when no memory was left (the
  // record is then reset).
  std::int32_t Parse(_zoruserdata& record, bool toLocalTime);

 private:
  void Assign(_zoruserdata& record, std::uint32_t bit, std::string_view token,
              bool toLocalTime) const;

  std::string_view text_;
  std::uint32_t fieldMask_;
  bool hexText_;
};

}  // namespace zor
