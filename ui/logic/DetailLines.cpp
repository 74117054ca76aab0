/*
 * Builds the text lines, each with an image index, that describe one connection record or the
 * holders of one license item. ConnectionDetails works from the record's own fields and, for
 * client kinds, adds license lines queried from the server. ItemHolders asks the server for the
 * connections holding an item. Generation 3 servers return each holder as bytes for the record
 * reader, while older servers are asked field by field. Add drops empty texts, so a lookup that
 * yields no text adds no line. Queries stop once Alive finds no server or a nonzero abort state.
 */
#include "ui/logic/DetailLines.h"

#include <string_view>

#include "foundation/Format.h"
#include "foundation/HexString.h"
#include "serverdata/ShownComputerName.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace zor {
namespace {

String Text(const DetailContext& c, std::int32_t id) {
  return platform::LoadText(c.texts, id);
}

// Checked before and between queries, so a server that aborts part way leaves only the lines
// gathered until then.
bool Alive(const DetailContext& c) {
  return c.server != nullptr && c.server->AbortState() == 0;
}

bool IsClient(std::int32_t kind) {
  return kind == _zoruserdata::kClient || kind == _zoruserdata::kBorrowingClient ||
         kind == _zoruserdata::kMarkedClient;
}

// The id defaults to 0 for lines that are not tied to a connection.
void Add(std::vector<DetailLine>& lines, String text, int image, std::int32_t id = 0) {
  if (!text.empty()) lines.push_back(DetailLine{std::move(text), image, id});
}

// The context's formatter is optional. Without it, ShortDateTime is used.
String Formatted(const DetailContext& c, const DateTimeValue& value) {
  return c.dateFormat ? c.dateFormat(value) : ShortDateTime(value);
}

// The lines come in this order: the packet line, then one line per system, then one per module. A
// failed query, or both lists being empty, adds nothing.
void LicenseLines(const _zoruserdata& record, const DetailContext& c,
                  std::vector<DetailLine>& lines) {
  CMonitorRdsServer& server = *c.server;
  CHexString systems(4);
  CHexString modules(4);
  std::int32_t packet = 0;
  if (server.QueryUserLicenses(1159, record.connectionId, systems, &packet) != 0) return;
  if (!Alive(c)) return;
  std::int32_t ignored = 0;
  if (server.QueryUserLicenses(1160, record.connectionId, modules, &ignored) != 0) return;
  if (systems.Count() == 0 && modules.Count() == 0) return;

  // Only the low 16 bits name the packet, but noPacket tests the full value. For example, 0x10005
  // gives packet 5 with noPacket false, while -1 gives 0xFFFF with noPacket true.
  const std::int32_t packetNumber = packet & 0xFFFF;
  String packetText;
  bool pool = false;
  if (packetNumber != 0) {
    std::int32_t value = 0;
    // pool is set only when the query succeeds and its value is 1. A failed query leaves
    // packetText empty, which drops the packet line, but the system and module lines are still
    // added.
    if (server.QueryText(1500, packetText, 64, packetNumber, 0, &value) == 0) pool = value == 1;
  } else {
    packetText = Text(c, RowTextIds::kNoPacket);
  }
  const bool noPacket = packet < 1;
  // The same three-way choice between no packet, pool and otherwise picks the images for the
  // system lines (12, 16, 14) and the module lines (13, 17, 15).
  Add(lines, packetText, noPacket ? 9 : (pool ? 11 : 10));
  for (std::uint32_t i = 0; i < systems.Count(); ++i) {
    const int number = static_cast<int>(systems.Get(i));
    Add(lines, Format(u"%s (ID=%d)", SystemDisplayName(c.names, number), number),
        noPacket ? 12 : (pool ? 16 : 14));
  }
  for (std::uint32_t i = 0; i < modules.Count(); ++i) {
    const int number = static_cast<int>(modules.Get(i));
    Add(lines, Format(u"%s (ID=%d)", ModuleDisplayName(c.names, number), number),
        noPacket ? 13 : (pool ? 17 : 15));
  }
}

}  // namespace

// The lines go in this order: user on computer, host id, borrow period, program, version, and then
// license lines.
std::vector<DetailLine> ConnectionDetails(const _zoruserdata& record, const DetailContext& c) {
  std::vector<DetailLine> lines;
  const String computer = ShownComputerName(record.computer);
  Add(lines, FillText(Text(c, RowTextIds::kUserOnComputer), record.user, computer),
      ConnectionImage(record.kind));
  if (!record.hostIdText.empty()) {
    Add(lines, Format(u"%s %s", Text(c, RowTextIds::kHostId), record.hostIdText), 6);
  }
  // The login time is always shown with ShortDateTime, while the borrow end goes through the
  // context's formatter.
  if (record.borrowedUntil.IsValid()) {
    Add(lines,
        FillText(Text(c, RowTextIds::kBorrowed), ShortDateTime(record.loginTime),
                 Formatted(c, record.borrowedUntil)),
        8);
  }
  const bool client = IsClient(record.kind);
  if (client && !record.program.empty()) {
    Add(lines, FillText(Text(c, RowTextIds::kProgram), record.program, record.programVersion), 5);
  }
  // A client with clientVersion 0 gets no version line. A non-client always gets the monitor line
  // with its programVersion.
  if (client && record.clientVersion != 0) {
    Add(lines,
        FillText(Text(c, RowTextIds::kVersion), u"License Client",
                 ClientVersionText(record.clientVersion)),
        7);
  } else if (!client) {
    Add(lines, FillText(Text(c, RowTextIds::kVersion), u"License Monitor", record.programVersion),
        7);
  }
  if (client && Alive(c)) LicenseLines(record, c, lines);
  return lines;
}

std::vector<DetailLine> ItemHolders(const LicenseItem& item, const DetailContext& c) {
  std::vector<DetailLine> lines;
  if (!Alive(c)) return lines;
  CMonitorRdsServer& server = *c.server;
  const bool generation3 = server.Generation() == 3;
  CHexString ids(8);
  // The operation depends on generation and item kind: 1603 or 1604 on generation 3, and 1180 or
  // 1181 otherwise. A failed list query returns no lines.
  const std::int32_t operation =
      generation3 ? (item.isSystem ? 1603 : 1604) : (item.isSystem ? 1180 : 1181);
  if (server.QueryList(operation, ids, 512, item.itemId, item.packetId) != 0) return lines;

  const String who = Text(c, RowTextIds::kUserOnComputer);
  const String connectionText = Text(c, RowTextIds::kConnection);
  for (std::uint32_t i = 0; i < ids.Count() && Alive(c); ++i) {
    const auto id = static_cast<std::int32_t>(ids.Get(i));
    if (generation3) {
      std::string_view bytes;
      std::int32_t value = 0;
      // A failed query or a failed parse skips only that holder. Wide texts are read only when the
      // server uses them and operation 1171 has a wide variant.
      if (server.QueryBytes(1171, 512, bytes, &value, id,
                            static_cast<std::int32_t>(CZorUserDataIntepreter::kHolderFields)) !=
          0) {
        continue;
      }
      _zoruserdata record;
      CZorUserDataIntepreter reader(bytes, CZorUserDataIntepreter::kHolderFields,
                                    server.WideTexts() && HasWideVariant(1171));
      if (reader.Parse(record, true) != 0) continue;
      // Generation 3 holder lines always get image 0 and never carry borrow details.
      Add(lines,
          FillText(who, record.user, ShownComputerName(record.computer)) +
              Format(u", %s: %d", connectionText, id),
          0, id);
      continue;
    }
    String computer, user;
    // The return values of these queries are ignored, so a failed query leaves its string empty in
    // the text.
    server.QueryText(1151, computer, 128, id);
    server.QueryText(1152, user, 64, id);
    String text =
        FillText(who, user, ShownComputerName(computer)) + Format(u", %s: %d", connectionText, id);
    int image = 0;
    DateTimeValue borrowEnd;
    server.QueryDate(1165, borrowEnd, id);
    // Without a valid borrow end, the image is 1 when the mark is nonzero and 0 otherwise.
    if (!borrowEnd.IsValid()) {
      std::int32_t mark = 0;
      server.QueryNumber(1168, &mark, id);
      image = mark != 0 ? 1 : 0;
    } else {
      // Older servers name the last day of the loan.
      const DateTimeValue until(borrowEnd.Value() + 1.0);
      DateTimeValue login;
      server.QueryDate(1156, login, id);
      // An invalid login date passes the text %1 itself as the first fill argument.
      const String loginText = login.IsValid() ? Formatted(c, login) : String(u"%1");
      text += u", " + FillText(Text(c, RowTextIds::kBorrowed), loginText, Formatted(c, until));
      // Borrowed holders always get image 2.
      image = 2;
    }
    Add(lines, std::move(text), image, id);
  }
  return lines;
}

}  // namespace zor
