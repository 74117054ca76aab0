/*
 * Splits a server's ';'-separated description of one connection and hands each value to the field
 * its mask bit names. Parse walks the tokens and gives each non-empty one the lowest mask bit not
 * yet used. Assign then decodes the token by that bit into the record: as hex-coded UTF-16 or
 * 8-bit text, a number, or a server date. The interpreter views the caller's text and drops it on
 * the first Parse, so each instance serves one record.
 */
#include "serverdata/ZorUserDataIntepreter.h"

#include <new>

#include "foundation/CrtNumber.h"
#include "foundation/HexText.h"
#include "foundation/StatusCodes.h"
#include "serverdata/LogFieldText.h"

namespace zor {
namespace {

std::string_view UpToNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// An empty token leaves an invalid date, and a date is moved to local time only when it parsed as
// valid.
DateTimeValue ReadDateTime(std::string_view token, bool toLocalTime) {
  if (token.empty()) return DateTimeValue();
  const DateTimeValue utc = ParseServerDateTime(FromEightBit(token));
  return toLocalTime && utc.IsValid() ? utc.UtcToLocal() : utc;
}

}  // namespace

CZorUserDataIntepreter::CZorUserDataIntepreter(std::string_view text, std::uint32_t fieldMask,
                                               bool hexText)
    : text_(UpToNul(text)), fieldMask_(fieldMask), hexText_(hexText) {}

std::int32_t CZorUserDataIntepreter::Parse(_zoruserdata& record, bool toLocalTime) {
  record.Reset();
  const std::string_view text = text_;
  // Clearing the view before parsing is what makes a second Parse give only a reset record.
  text_ = std::string_view();
  std::uint32_t mask = fieldMask_;
  try {
    std::size_t pos = 0;
    // The loop stops once every asked-for field has had a value, or when pos passes the end after
    // the last token; fields left without a value keep their reset values.
    while (mask != 0 && pos <= text.size()) {
      std::size_t end = text.find(';', pos);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view token = text.substr(pos, end - pos);
      pos = end + 1;
      // An empty token takes no field; the next value goes to the same one.
      if (token.empty()) continue;
      // Isolates the lowest set bit: for kMonitorFields (0xE7) the values go in turn to 0x001,
      // 0x002, 0x004, 0x020, 0x040 and 0x080.
      const std::uint32_t bit = mask & (~mask + 1);
      mask &= ~bit;
      Assign(record, bit, token, toLocalTime);
    }
  } catch (const std::bad_alloc&) {
    record.Reset();
    return kStatusOutOfMemory;
  }
  return 0;
}

void CZorUserDataIntepreter::Assign(_zoruserdata& r, std::uint32_t bit, std::string_view token,
                                    bool toLocalTime) const {
  // Texts that travel hex-coded in the wide variant; of those only the names keep their blanks.
  auto name = [&](String& out, bool keepBlanks) {
    // Trimming applies only to the 8-bit form; a hex-coded token is decoded as it came.
    if (hexText_) {
      out = DecodeHexUtf16(token);
    } else {
      out = FromEightBit(keepBlanks ? token : TrimBlanks(token));
    }
  };
  // Every other field is read from the token without its surrounding blanks.
  const std::string_view plain = TrimBlanks(token);
  switch (bit) {
    case kComputer:
      name(r.computer, true);
      break;
    case kUser:
      name(r.user, true);
      break;
    case kProgram:
      name(r.program, false);
      break;
    case kText008:
      name(r.text008, false);
      break;
    case kDomain:
      name(r.domain, false);
      break;
    case kProgramVersion:
      r.programVersion = FromEightBit(plain);
      break;
    case kHostIdText:
      r.hostIdText = FromEightBit(plain);
      break;
    case kClientVersion:
      // At most ten characters of the trimmed token are read as hexadecimal.
      r.clientVersion = StrToULong(plain.substr(0, 10), 16);
      break;
    case kLoginTime:
      r.loginTime = ReadDateTime(plain, toLocalTime);
      break;
    case kBorrowedUntil:
      r.borrowedUntil = ReadDateTime(plain, toLocalTime);
      break;
    case kClientMark:
      r.clientMark = StrToLong(plain, 10);
      break;
    case kFlag400:
      // Only the number 1 sets the flag; any other number leaves it false.
      r.flag400 = StrToLong(plain, 10) == 1;
      break;
    default:
      // A bit the record has no field for takes its value and drops it.
      break;
  }
}

}  // namespace zor
