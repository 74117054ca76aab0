/*
 * Builds the cell texts and image indexes of the License and User list rows from their records
 * each time they are asked for. Column 0 and unknown columns give empty text here. The other
 * helpers format client versions and fill %1 and %2 placeholders in language texts.
 */
#include "ui/logic/RowTexts.h"

#include "foundation/Format.h"

namespace zor {

String ShortDateTime(const DateTimeValue& value) {
  DateTimeParts p;
  if (!value.IsValid() || !value.ToParts(p)) return {};
  return Format(u"%02d.%02d.%02d %02d:%02d", p.day, p.month, p.year % 100, p.hour, p.minute);
}

int LicenseRowImage(const LicenseItem& item) {
  // The packet test comes first, so an item outside any packet gets 0 or 1 even when it is marked
  // as a pool.
  const int base = item.packetId == 0 ? 0 : (item.isPool ? 4 : 2);
  return base + (item.isSystem ? 0 : 1);
}

String LicenseColumnText(const LicenseItem& item, int column,
                         const platform::ResourceModule* texts) {
  switch (column) {
    case 1:
      return Format(u"%d", item.itemId);
    case 2:
      return item.packetName;
    case 3:
      return Format(u"%d / %d", item.inUse, item.total);
    case 4:
      return Format(u"%d / %d", item.borrowed, item.borrowLimit);
    case 5:
      // Any count not above 1, including 0, takes the singular text.
      return Format(
          u"%d %s", item.unitCount,
          platform::LoadText(texts, item.unitCount > 1 ? RowTextIds::kDays : RowTextIds::kDay));
    default:
      return {};
  }
}

int ConnectionImage(std::int32_t kind) {
  switch (kind) {
    case _zoruserdata::kMarkedClient:
      return 1;
    case _zoruserdata::kBorrowingClient:
      return 2;
    case _zoruserdata::kThisMonitor:
      return 3;
    case _zoruserdata::kOtherMonitor:
      return 4;
    default:
      return 0;
  }
}

String ConnectionColumnText(const _zoruserdata& record, int column, const DateFormatter& format) {
  switch (column) {
    case 1:
      return record.user;
    case 2:
      return Format(u"%u", static_cast<std::uint32_t>(record.connectionId));
    case 3:
      return ShortDateTime(record.loginTime);
    case 4:
      // The text is also empty when no formatter is set.
      return record.borrowedUntil.IsValid() && format ? format(record.borrowedUntil) : String();
    default:
      return {};
  }
}

String ClientVersionText(std::uint32_t clientVersion) {
  const int major = static_cast<int>(clientVersion >> 24);
  const int minor = static_cast<int>((clientVersion >> 16) & 0xFF);
  const String build = Format(u"%d", static_cast<int>(clientVersion & 0xFFFF));
  if (build.size() < 4) return Format(u"%d.%d.%s", major, minor, build);
  const std::size_t cut = build.size() - 3;
  return Format(u"%d.%d.%s.%s", major, minor, build.substr(0, cut), build.substr(cut));
}

String FillText(StringView text, StringView first, StringView second) {
  String out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Replacements are not searched again, so a "%1" inside first stays as it is. A "%" before any
    // other character is kept.
    if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
      out += text[i + 1] == u'1' ? first : second;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zor
