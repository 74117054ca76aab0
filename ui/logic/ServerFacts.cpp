/*
 * Fills the info and configuration pages from server questions. Both loaders clear the target
 * first and check the connection's abort state before each question and once more after the last.
 * They copy their results into the target only when no abort came, so an aborted load leaves empty
 * fields rather than half of them. LoadConfigFields asks through ServerQuestions and reads its
 * start time in a form that depends on the server's generation.
 */
#include "ui/logic/ServerFacts.h"

#include <ctime>

#include "foundation/Format.h"

namespace zor {
namespace {

constexpr std::int32_t kNoDongle = 1006;
constexpr std::int32_t kUnlimited = 1022;
constexpr std::int32_t kMinutes = 1018;
constexpr std::int32_t kDay = 1019;
constexpr std::int32_t kDays = 1020;

// "%d. %B %Y / %H:%M" with the month's name of the process locale.
String StartTimeText(const DateTimeValue& local) {
  DateTimeParts p;
  if (!local.ToParts(p)) return {};
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  wchar_t buffer[128];
  // wcsftime returns 0 when the text does not fit in 128 wide characters, which leaves the text
  // empty.
  const std::size_t n = std::wcsftime(buffer, 128, L"%d. %B %Y / %H:%M", &tm);
  String text;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<char32_t>(buffer[i]);
    // Each wide character is copied to UTF-16. A code point above 0xFFFF, possible where wchar_t
    // has 32 bits, becomes a surrogate pair.
    if (c < 0x10000) {
      text += static_cast<char16_t>(c);
    } else {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  // "%d" of the day without its leading zero, as the form is written.
  if (text.size() > 1 && text[0] == u'0') text.erase(0, 1);
  return text;
}

}  // namespace

bool LoadInfoFields(CMonitorRdsServer* server, const platform::ResourceModule* texts,
                    const DateFormatter& format, InfoFields& fields) {
  fields = InfoFields();
  // Each question below is guarded by this check, so the first abort skips the rest.
  auto alive = [server] { return server != nullptr && server->AbortState() == 0; };
  if (!alive()) return false;
  InfoFields f;
  String text;
  if (alive()) {
    server->QueryText(1403, f.serial, 64);
    std::int32_t employee = 0;
    if (alive()) server->QueryNumber(3028, &employee);
    // A nonzero answer to 3028 appends a marker to the serial text.
    if (employee != 0) f.serial += u", TALVO Employee";
  }
  if (alive()) server->QueryText(1404, f.licenseText, 64);
  if (alive()) {
    server->QueryText(1408, f.dongle, 64);
    if (f.dongle.empty()) f.dongle = platform::LoadText(texts, kNoDongle);
  }
  if (alive()) {
    DateTimeValue end;
    server->QueryStartTime(end);
    // The answer is UTC; it is shown in local time.
    f.endDate = end.IsValid()
                    ? (format ? format(end.UtcToLocal()) : ShortDateTime(end.UtcToLocal()))
                    : platform::LoadText(texts, kUnlimited);
  }
  if (alive()) server->QueryText(1409, f.info, 64);
  if (alive()) server->QueryVersionText(f.version);
  bool complete = false;
  if (alive()) {
    std::int32_t reporting = 0;
    server->QueryNumber(1700, &reporting);
    f.reportOffered = reporting > 0;
    // Completion is judged after the last question, so an abort during that question still
    // discards everything.
    complete = alive();
  }
  if (!complete) return false;
  fields = std::move(f);
  return true;
}

bool LoadConfigFields(ServerQuestions& server, int generation,
                      const platform::ResourceModule* texts, ConfigFields& fields) {
  fields = ConfigFields();
  if (server.Aborted()) return false;
  ConfigFields f;
  // A failed number question leaves the value passed in: the page's running value.
  std::int32_t number = 0;
  const String minutes = platform::LoadText(texts, kMinutes);
  // Runs one question into f[index] only if nothing was aborted before it, and reports failure
  // when the question ends in an abort. The && chain below stops at the first failure.
  auto ask = [&](std::size_t index, auto&& fill) {
    if (server.Aborted()) return false;
    fill(f[index]);
    return !server.Aborted();
  };
  auto numberOrUnlimited = [&](std::int32_t operation) {
    return [&, operation](String& out) {
      server.QueryNumber(operation, &number);
      // Values below 1 show the unlimited text: 0 gives that text, while 25 gives "25".
      out = number < 1 ? platform::LoadText(texts, kUnlimited)
                       : Format(u"%u", static_cast<std::uint32_t>(number));
    };
  };
  auto withMinutes = [&](std::int32_t operation) {
    return [&, operation](String& out) {
      server.QueryNumber(operation, &number);
      out = Format(u"%u %s", static_cast<std::uint32_t>(number), minutes);
    };
  };
  const bool complete =
      ask(0,
          [&](String& out) {
            String text;
            server.QueryText(3020, text, 64);
            // Generation 3 answers with a server date text, which is parsed as UTC and shown in
            // local time in the long form. Other generations show the answer as it comes.
            if (generation == 3) {
              const DateTimeValue started = ParseServerDateTime(text);
              out = started.IsValid() ? StartTimeText(started.UtcToLocal()) : String();
            } else {
              out = text;
            }
          }) &&
      ask(1, [&](String& out) { server.QueryText(3013, out, 128); }) &&
      ask(2,
          [&](String& out) {
            server.QueryText(generation == 3 ? 3017 : 3014, out, 128);
            if (out.empty()) out = u"-";
          }) &&
      ask(3, numberOrUnlimited(1070)) && ask(4, numberOrUnlimited(1015)) &&
      ask(5,
          [&](String& out) {
            // Zeroed so that a failed first minutes question shows 0 instead of the previous
            // count. Questions 6 and 7 inherit the value before them.
            number = 0;
            withMinutes(8030)(out);
          }) &&
      ask(6, withMinutes(8031)) && ask(7, withMinutes(8032)) &&
      ask(8,
          [&](String& out) {
            server.QueryNumber(1072, &number);
            out = Format(u"%u", static_cast<std::uint32_t>(number));
          }) &&
      ask(9, [&](String& out) {
        server.QueryNumber(1074, &number);
        out = Format(u"%u %s", static_cast<std::uint32_t>(number),
                     platform::LoadText(texts, number > 1 ? kDays : kDay));
      });
  if (!complete) return false;
  fields = std::move(f);
  return true;
}

}  // namespace zor
