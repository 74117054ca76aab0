/*
 * Gives report columns their fixed texts, shortens user and computer names by their domain, and
 * tests values against numeric and pattern filters. None of the functions keeps state. ShortName
 * and the fixed-text functions return views into their argument or into string literals, so a
 * result lives as long as those do.
 */
#include "reporting/ReportColumnText.h"

#include "foundation/CrtNumber.h"
#include "reporting/pattern/ERegExpression.h"
#include "serverdata/LogActions.h"

namespace zor {

StringView ActionName(std::int32_t action) {
  // Actions are named by their ActionGroup rather than by the code itself.
  switch (ActionGroup(action)) {
    case kActionIn:
      return u"IN";
    case kActionOut:
      return u"OUT";
    case kActionBorrow:
      return u"BORROW";
    case kActionReturn:
      return u"RETURN";
    case kActionStart:
      return u"ZORSTART";
    case kActionStandbyActive:
      return u"ZORSTANDBYACTIVE";
    case kActionStop:
      return u"ZORSTOP";
    case kActionUpdate:
      return u"ZORUPDATE";
    case kActionSynchronize:
      return u"ZORSYNCHRONIZE";
    default:
      return StringView();
  }
}

StringView LogSourceText(std::int32_t source) {
  return source == 1 ? u"ZOR-Primary" : source == 2 ? u"ZOR-Standby" : u"-";
}

StringView SingleLogText(std::int32_t value) {
  return value == 1 ? u"Yes" : value == 2 ? u"No" : u"-";
}

StringView ShortName(StringView name, StringView domain) {
  // Only the last ":" is cut, so "pc:1:2" keeps "pc:1".
  const std::size_t colon = name.rfind(u':');
  if (colon != StringView::npos) name = name.substr(0, colon);
  if (domain.empty()) return name;
  // The first "." followed by the domain, else the first domain followed by "\".
  const std::size_t length = domain.size();
  // Each "." is tried in turn; the first whose following text begins with the whole domain cuts
  // the name there: "pc.corp.local" with domain "corp" gives "pc". The first-character test spares
  // most compare calls.
  for (std::size_t at = name.find(u'.'); at != StringView::npos; at = name.find(u'.', at + 1)) {
    if (name.size() - at - 1 >= length && name[at + 1] == domain[0] &&
        name.compare(at + 1, length, domain) == 0) {
      return name.substr(0, at);
    }
  }
  // The domains that end in front of a "\", in the order of their starts: the "\" in order.
  for (std::size_t end = name.find(u'\\', length); end != StringView::npos;
       end = name.find(u'\\', end + 1)) {
    if (name.compare(end - length, length, domain) == 0) return name.substr(end + 1);
  }
  return name;
}

namespace {

bool MatchPiece(std::int32_t value, StringView piece) {
  const std::size_t dash = piece.find(u'-');
  // A piece without "-" matches one exact value; with one, both bounds are inclusive, so "3-7"
  // matches 3 through 7.
  if (dash == StringView::npos) return value == StrToLong(piece);
  const std::int32_t lower = StrToLong(piece.substr(0, dash));
  const std::int32_t upper = StrToLong(piece.substr(dash + 1));
  return lower <= value && value <= upper;
}

}  // namespace

bool MatchNumber(std::int32_t value, StringView filter) {
  if (filter.empty()) return true;
  // Without ";" the whole filter is one piece. Otherwise, empty pieces from runs of ";" are
  // skipped and the first matching piece decides: "1;4-6" matches 5 through its second piece.
  if (filter.find(u';') == StringView::npos) return MatchPiece(value, filter);
  std::size_t pos = 0;
  while (pos < filter.size()) {
    while (pos < filter.size() && filter[pos] == u';') ++pos;
    if (pos >= filter.size()) break;
    std::size_t end = filter.find(u';', pos);
    if (end == StringView::npos) end = filter.size();
    if (MatchPiece(value, filter.substr(pos, end - pos))) return true;
    pos = end;
  }
  return false;
}

bool MatchPattern(const String& filter, const String& text) {
  if (filter.empty()) return true;
  const ERegExpression expression(filter, true);
  return expression.Matches(text);
}

void AppendUnsigned(String& out, std::uint32_t value) {
  // Ten digits hold any 32-bit unsigned value. The digits come out least significant first and are
  // pushed in reverse; do-while writes "0" for zero.
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace zor
