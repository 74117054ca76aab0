/*
 * Reads a simulator scenario, a line-based text of bracketed sections with key = value lines plus
 * free-form event lines, into a SimScenario. Parser::Run feeds each meaningful line to Line, which
 * dispatches on the current section to one key handler. Handlers write straight into the shared
 * scenario, and [packet N] and [client N] keys go to the entry their header just appended.
 * [standby] keys are held back and applied over [server] once the whole file is read, and only for
 * the standby role. SimScenario::Parse then checks that the packets and connections named by
 * clients and events exist; every time text goes through ParseSimTime.
 */
#include "tools/simulator/SimScenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>

#include "tools/simulator/SimReportLog.h"

namespace zor::tools {
namespace {

constexpr std::int64_t kDay = 86400;

// Whitespace is judged by std::isspace on the unsigned byte value; an all-blank text gives an
// empty string.
std::string Trim(const std::string& text) {
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each piece is trimmed and empty pieces are dropped, so "1,,2" gives two parts and a trailing
// separator is harmless; callers that need an exact count, such as ParseDayStart, see the short
// count instead.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    part = Trim(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Decimal, or hexadecimal after "0x".
bool ParseInt(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // The hex prefix needs at least one digit after it: "0x" alone is read as decimal, strtoll stops
  // at 'x', and the end check rejects it.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long value = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // errno catches overflow, the end check rejects trailing text such as "12a", and both bounds are
  // inclusive; "0x1F" with a high of 0xFFFF yields 31.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// Case-insensitive; any other word returns false and leaves *out as it was.
bool ParseBool(const std::string& text, bool* out) {
  const std::string t = Lower(text);
  if (t == "yes" || t == "true" || t == "1" || t == "on") {
    *out = true;
    return true;
  }
  if (t == "no" || t == "false" || t == "0" || t == "off") {
    *out = false;
    return true;
  }
  return false;
}

bool ParseDayStart(const std::string& text, std::int64_t now, std::int64_t* seconds,
                   std::vector<long long>* extraTime) {
  const std::string t = Lower(text);
  // "today", "today+N" or "today-N" with N from 0 to 100000 days; "today+" without digits fails
  // because ParseInt rejects an empty text.
  if (t.rfind("today", 0) == 0) {
    long long offset = 0;
    const std::string rest = t.substr(5);
    if (!rest.empty()) {
      if ((rest[0] != '-' && rest[0] != '+') || !ParseInt(rest.substr(1), 0, 100000, &offset)) {
        return false;
      }
      if (rest[0] == '-') offset = -offset;
    }
    *seconds = (now - ((now % kDay) + kDay) % kDay) + offset * kDay;
    return true;
  }
  // Otherwise "d.m.yyyy" or "d.m.yyyy.h.m.s", each part checked against the matching entries of
  // lows and highs.
  const auto parts = Split(text, '.');
  if (parts.size() != 3 && parts.size() != 6) return false;
  long long values[6] = {0, 0, 0, 0, 0, 0};
  const long long highs[6] = {31, 12, 9999, 23, 59, 59};
  const long long lows[6] = {1, 1, 1970, 0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ParseInt(parts[i], lows[i], highs[i], &values[i])) return false;
  }
  std::tm tm{};
  tm.tm_mday = static_cast<int>(values[0]);
  tm.tm_mon = static_cast<int>(values[1] - 1);
  tm.tm_year = static_cast<int>(values[2] - 1900);
  // timegm normalises an impossible day, e.g. 31.4.2024 becomes 1 May; the round trip through
  // gmtime_r below catches that because the day or month no longer matches.
  const std::time_t day = ::timegm(&tm);
  std::tm back{};
  ::gmtime_r(&day, &back);
  if (back.tm_mday != values[0] || back.tm_mon != values[1] - 1) return false;  // 31.2. etc.
  *seconds = day;
  // Only the six-part form fills extraTime; ParseSimTime then refuses a separate clock word.
  if (parts.size() == 6) *extraTime = {values[3], values[4], values[5]};
  return true;
}

// "h:m" or "h:m:s" within one day; 24:00 is rejected rather than rolled over.
bool ParseClock(const std::string& text, std::int64_t* seconds) {
  const auto parts = Split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  long long h = 0, m = 0, s = 0;
  if (!ParseInt(parts[0], 0, 23, &h) || !ParseInt(parts[1], 0, 59, &m)) return false;
  if (parts.size() == 3 && !ParseInt(parts[2], 0, 59, &s)) return false;
  *seconds = h * 3600 + m * 60 + s;
  return true;
}

bool ParseUint16List(const std::string& text, std::vector<std::uint16_t>* out) {
  // Cleared first: an empty text gives an empty list and true, and on a bad number the list keeps
  // the values read before it.
  out->clear();
  for (const auto& part : Split(text, ',')) {
    long long value = 0;
    if (!ParseInt(part, 0, 65535, &value)) return false;
    out->push_back(static_cast<std::uint16_t>(value));
  }
  return true;
}

bool ParseActionName(const std::string& text, std::int32_t* action) {
  // Names match case-insensitively; anything else must be a plain number from 0 to 100000, so
  // unnamed actions can still be written.
  static const std::map<std::string, std::int32_t> names = {
      {"in", kActionIn},
      {"out", kActionOut},
      {"borrow", kActionBorrow},
      {"return", kActionReturn},
      {"zorstart", kActionStart},
      {"zorstandbyactive", kActionStandbyActive},
      {"zorstop", kActionStop},
      {"zorupdate", kActionUpdate},
      {"zorsynchronize", kActionSynchronize},
  };
  const auto it = names.find(Lower(text));
  if (it != names.end()) {
    *action = it->second;
    return true;
  }
  long long value = 0;
  if (!ParseInt(text, 0, 100000, &value)) return false;
  *action = static_cast<std::int32_t>(value);
  return true;
}

// "total 10, inuse 3, borrowed 1, limit 4, unit 0"
bool ParseItem(const std::string& text, SimItem* item) {
  // Every comma piece must be exactly a key and one number from 0 to 65535; a counter left out
  // keeps the item's default, a repeated key overwrites, and an empty text succeeds without
  // setting anything.
  for (const auto& part : Split(text, ',')) {
    const auto words = Words(part);
    long long value = 0;
    if (words.size() != 2 || !ParseInt(words[1], 0, 65535, &value)) return false;
    const std::string key = Lower(words[0]);
    const auto v = static_cast<std::int32_t>(value);
    if (key == "total") {
      item->total = v;
    } else if (key == "inuse") {
      item->inUse = v;
    } else if (key == "borrowed") {
      item->borrowed = v;
    } else if (key == "limit") {
      item->limit = v;
    } else if (key == "unit") {
      item->unit = v;
    } else if (key == "issued") {
      item->issued = v;
    } else if (key == "borrow-issued") {
      item->borrowIssued = v;
    } else {
      return false;
    }
  }
  return true;
}

// Holds the state that lines share: the current section, the line count for messages, and the
// deferred [standby] keys, writing into the scenario passed in.
class Parser {
 public:
  Parser(SimRole role, std::int64_t now, SimScenario* scenario)
      : role_(role), now_(now), s_(*scenario) {}

  bool Run(std::istream& in, std::string* error) {
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string text = Trim(line);
      // Blank lines and lines whose first non-blank character is '#' or ';' are comments.
      if (text.empty() || text[0] == '#' || text[0] == ';') continue;
      std::string problem;
      // The first bad line ends parsing, with its number prefixed to the problem text.
      if (!Line(text, &problem)) {
        if (error != nullptr) *error = "line " + std::to_string(lineNumber_) + ": " + problem;
        return false;
      }
    }
    // Later [standby] keys override; they were kept until the whole [server] was read.
    if (role_ == SimRole::Standby) {
      // Applied in file order, so a later duplicate key wins; in the primary role these pairs are
      // never checked or used.
      for (const auto& [key, value] : standbyKeys_) {
        std::string problem;
        if (!ServerKey(key, value, &problem)) {
          if (error != nullptr) *error = "[standby] " + key + ": " + problem;
          return false;
        }
      }
    }
    // The role is set only after every line and every deferred key succeeded.
    s_.role = role_;
    return true;
  }

 private:
  bool Line(const std::string& text, std::string* problem) {
    if (text.front() == '[') {
      if (text.back() != ']') return Fail(problem, "unclosed section name");
      return Section(Lower(Trim(text.substr(1, text.size() - 2))), problem);
    }
    // Event lines carry no '=' and are checked before the key = value split.
    if (section_ == "events") return EventLine(text, problem);
    const auto equals = text.find('=');
    if (equals == std::string::npos) return Fail(problem, "expected key = value");
    const std::string key = Lower(Trim(text.substr(0, equals)));
    const std::string value = Trim(text.substr(equals + 1));
    if (section_ == "server") return ServerKey(key, value, problem);
    if (section_ == "standby") {
      // Stored unvalidated; ServerKey judges them only at the end of Run.
      standbyKeys_.emplace_back(key, value);
      return true;
    }
    if (section_ == "failover") return FailoverKey(key, value, problem);
    if (section_ == "config") return ConfigKey(key, value, problem);
    if (section_ == "report") return ReportKey(key, value, problem);
    if (section_ == "packet") return PacketKey(key, value, problem);
    if (section_ == "client" || section_ == "monitor") return ConnectionKey(key, value, problem);
    return Fail(problem, "key outside a section");
  }

  bool Section(const std::string& name, std::string* problem) {
    const auto words = Words(name);
    if (words.empty()) return Fail(problem, "empty section name");
    // The section name is already lower-cased; its first word picks the section and a second word
    // is its number.
    section_ = words[0];
    static const char* const plain[] = {"server", "standby", "failover",
                                        "config", "report",  "events"};
    if (std::find(std::begin(plain), std::end(plain), section_) != std::end(plain)) {
      // Plain sections may appear more than once: a later header just switches back to them.
      return words.size() == 1 || Fail(problem, "section [" + section_ + "] takes no number");
    }
    long long number = 0;
    if (section_ == "packet") {
      if (words.size() != 2 || !ParseInt(words[1], 1, 65535, &number)) {
        return Fail(problem, "[packet N] needs a number from 1 to 65535");
      }
      for (const auto& p : s_.packets) {
        if (p.number == number) return Fail(problem, "packet " + words[1] + " twice");
      }
      // The new packet is appended here so that PacketKey, which writes s_.packets.back(), always
      // fills the packet of the latest header.
      s_.packets.emplace_back();
      s_.packets.back().number = static_cast<std::uint16_t>(number);
      return true;
    }
    if (section_ == "client" || section_ == "monitor") {
      if (words.size() != 2 || !ParseInt(words[1], 1, 0x7FFFFFFF, &number)) {
        return Fail(problem, "[" + section_ + " N] needs a positive number");
      }
      for (const auto& c : s_.connections) {
        if (c.id == number) return Fail(problem, "connection " + words[1] + " twice");
      }
      s_.connections.emplace_back();
      s_.connections.back().id = static_cast<std::int32_t>(number);
      s_.connections.back().monitor = section_ == "monitor";
      return true;
    }
    return Fail(problem, "unknown section [" + name + "]");
  }

  bool ServerKey(const std::string& key, const std::string& value, std::string* problem) {
    long long n = 0;
    // Returns Fail's false or true itself, so the branches that use it return directly instead of
    // reaching the final return.
    auto number = [&](std::int32_t* target, long long low, long long high) {
      if (!ParseInt(value, low, high, &n)) return Fail(problem, "not a number in range: " + value);
      *target = static_cast<std::int32_t>(n);
      return true;
    };
    if (key == "name") {
      s_.name = value;
    } else if (key == "generations") {
      s_.generations.clear();
      for (const auto& part : Split(value, ',')) {
        if (!ParseInt(part, 1, 3, &n)) return Fail(problem, "generations are 1, 2 or 3");
        s_.generations.push_back(static_cast<int>(n));
      }
    } else if (key == "version") {
      if (!ParseInt(value, 0, 0xFFFF, &n)) return Fail(problem, "version word 0 to 0xFFFF");
      // The plain key "version" fills version3, range-checked by its own message rather than the
      // number helper.
      s_.version3 = static_cast<std::uint32_t>(n);
    } else if (key == "version2") {
      return number(&s_.version2, 0, 0xFFFF);
    } else if (key == "version1") {
      return number(&s_.version1, 0, 0xFFFF);
    } else if (key == "version-text") {
      s_.versionText = value;
    } else if (key == "serial") {
      s_.serial = value;
    } else if (key == "employee") {
      return number(&s_.employee, 0, 1);
    } else if (key == "license-text") {
      s_.licenseText = value;
    } else if (key == "dongle") {
      s_.dongle = value;
    } else if (key == "info") {
      s_.info = value;
    } else if (key == "end-date") {
      // "none", in any case, clears the end date to 0; anything else must be a scenario time.
      if (Lower(value) == "none") {
        s_.endDate = 0;
      } else if (!ParseSimTime(value, now_, &s_.endDate)) {
        return Fail(problem, "not a date: " + value);
      }
    } else if (key == "reporting") {
      return number(&s_.reporting, -1000, 1000);
    } else if (key == "password") {
      s_.password = value;
    } else if (key == "accept-identity") {
      if (!ParseBool(value, &s_.acceptIdentity)) return Fail(problem, "yes or no");
    } else if (key == "busy-calls") {
      return number(&s_.busyCalls, 0, 1000000);
    } else if (key == "busy-logon") {
      return number(&s_.busyLogOn, 0, 1000000);
    } else if (key == "busy-version") {
      return number(&s_.busyVersion, 0, 1000000);
    } else if (key == "busy-code") {
      return number(&s_.busyCode, 1, 0x7FFFFFFF);
    } else if (key == "busy-operation") {
      return number(&s_.busyOperation, 0, 0x7FFFFFFF);
    } else if (key == "busy-after") {
      return number(&s_.busyAfter, 0, 1000000);
    } else if (key == "delay-operation") {
      return number(&s_.delayOperation, 0, 0x7FFFFFFF);
    } else if (key == "delay-ms") {
      return number(&s_.delayMilliseconds, 0, 600000);
    } else if (key == "require-user") {
      if (value.find('\\') == std::string::npos) return Fail(problem, "DOMAIN\\user expected");
      s_.requireUser = value;
    } else if (key == "require-password") {
      s_.requirePassword = value;
    } else {
      return Fail(problem, "unknown key " + key);
    }
    return true;
  }

  bool FailoverKey(const std::string& key, const std::string& value, std::string* problem) {
    if (key == "primary") {
      s_.primaryName = value;
    } else if (key == "standby") {
      s_.standbyName = value;
    } else if (key == "standby-ip") {
      s_.standbyIp = value;
    } else if (key == "primary-address") {
      s_.primaryAddress = value;
    } else if (key == "standby-active") {
      const std::string v = Lower(value);
      if (v != "auto" && v != "yes" && v != "no") return Fail(problem, "auto, yes or no");
      s_.standbyActive = v;
    } else {
      return Fail(problem, "unknown key " + key);
    }
    return true;
  }

  bool ConfigKey(const std::string& key, const std::string& value, std::string* problem) {
    long long operation = 0;
    // The key is the operation number, from 1 to 99999, and the value is kept as raw text.
    if (!ParseInt(key, 1, 99999, &operation)) return Fail(problem, "operation number expected");
    // The service's start may be written as any scenario time ("today-3 07:00"); it is answered
    // in the server's six-number form.
    std::int64_t started = 0;
    // A value for 3020 that does not read as a scenario time falls through and is stored as
    // written.
    if (operation == 3020 && ParseSimTime(value, now_, &started)) {
      s_.config[3020] = SimServerDateTime(started);
      return true;
    }
    s_.config[static_cast<std::int32_t>(operation)] = value;
    return true;
  }

  bool ReportKey(const std::string& key, const std::string& value, std::string* problem) {
    long long n = 0;
    if (key == "folder") {
      s_.reportFolder = value;
    } else if (key == "activity-days") {
      if (!ParseInt(value, 0, 366, &n)) return Fail(problem, "0 to 366 days");
      s_.activityDays = static_cast<std::int32_t>(n);
    } else if (key == "activity-from") {
      if (!ParseSimTime(value, now_, &s_.activityFrom)) return Fail(problem, "not a date");
      // Cut back to the start of its UTC day, e.g. 90000 becomes 86400.
      s_.activityFrom -= s_.activityFrom % kDay;
    } else {
      return Fail(problem, "unknown key " + key);
    }
    return true;
  }

  bool PacketKey(const std::string& key, const std::string& value, std::string* problem) {
    // Never empty here: this section name is only set by a [packet N] header, which appends the
    // packet.
    SimPacket& packet = s_.packets.back();
    if (key == "name") {
      packet.name = value;
      return true;
    }
    if (key == "pool") return ParseBool(value, &packet.pool) || Fail(problem, "yes or no");
    const auto words = Words(key);
    long long number = 0;
    // The key is "system N" or "module N", already lower-cased; each such key appends one more
    // item, so repeats are not merged.
    if (words.size() == 2 && (words[0] == "system" || words[0] == "module") &&
        ParseInt(words[1], 0, 65535, &number)) {
      SimItem item;
      item.isSystem = words[0] == "system";
      item.number = static_cast<std::uint16_t>(number);
      if (!ParseItem(value, &item)) {
        return Fail(problem,
                    "counters are total, inuse, borrowed, limit, unit, issued, "
                    "borrow-issued with a number each");
      }
      packet.items.push_back(item);
      return true;
    }
    return Fail(problem, "unknown key " + key);
  }

  bool ConnectionKey(const std::string& key, const std::string& value, std::string* problem) {
    SimConnection& c = s_.connections.back();
    long long n = 0;
    auto time = [&](std::int64_t* target) {
      return ParseSimTime(value, now_, target) || Fail(problem, "not a time: " + value);
    };
    if (key == "computer") {
      c.computer = value;
    } else if (key == "user") {
      c.user = value;
    } else if (key == "domain") {
      c.domain = value;
    } else if (key == "program") {
      c.program = value;
    } else if (key == "text") {
      c.text008 = value;
    } else if (key == "client-version") {
      // The version is always hexadecimal with the prefix added here, so "1A2B" reads as 0x1A2B
      // and "0x1A" fails as "0x0x1A".
      if (!ParseInt("0x" + value, 0, 0xFFFFFFFFLL, &n)) return Fail(problem, "hex version");
      c.clientVersion = static_cast<std::uint32_t>(n);
    } else if (key == "program-version") {
      c.programVersion = value;
    } else if (key == "login") {
      return time(&c.login);
    } else if (key == "host-id") {
      c.hostId = value;
    } else if (key == "borrowed-until") {
      return time(&c.borrowedUntil);
    } else if (key == "mark") {
      if (!ParseInt(value, -0x7FFFFFFF, 0x7FFFFFFF, &n)) return Fail(problem, "number");
      c.mark = static_cast<std::int32_t>(n);
    } else if (key == "flag") {
      return ParseBool(value, &c.flag400) || Fail(problem, "yes or no");
    } else if (key == "host-number") {
      if (!ParseInt(value, 0, 0x7FFFFFFF, &n)) return Fail(problem, "number");
      c.hostNumber = static_cast<std::int32_t>(n);
    } else if (key == "packet") {
      if (!ParseInt(value, 0, 65535, &n)) return Fail(problem, "packet number");
      c.packet = static_cast<std::uint16_t>(n);
    } else if (key == "systems") {
      return ParseUint16List(value, &c.systems) || Fail(problem, "numbers separated by ,");
    } else if (key == "modules") {
      return ParseUint16List(value, &c.modules) || Fail(problem, "numbers separated by ,");
    } else {
      return Fail(problem, "unknown key " + key);
    }
    return true;
  }

  // <date> [<time>] <ACTION> [connection] [status=N] [actor=NAME] [standby]
  bool EventLine(const std::string& text, std::string* problem) {
    auto words = Words(text);
    if (words.size() < 2) return Fail(problem, "event: <date> [<time>] <action> ...");
    SimEvent event;
    std::size_t next = 1;
    std::string when = words[0];
    // The second word is taken as a clock only when it holds ':', so "5.3.2024 in 7" reads "in" as
    // the action.
    if (words[1].find(':') != std::string::npos) {
      when += " " + words[1];
      next = 2;
    }
    if (!ParseSimTime(when, now_, &event.time)) return Fail(problem, "not a time: " + when);
    if (next >= words.size() || !ParseActionName(words[next], &event.action)) {
      return Fail(problem, "unknown action");
    }
    for (++next; next < words.size(); ++next) {
      const std::string& word = words[next];
      long long n = 0;
      if (Lower(word) == "standby") {
        event.standby = true;
      } else if (word.rfind("status=", 0) == 0 && ParseInt(word.substr(7), 0, 0x7FFFFFFF, &n)) {
        event.status = static_cast<std::int32_t>(n);
      } else if (word.rfind("actor=", 0) == 0 && word.size() > 6) {
        event.actor = word.substr(6);
      } else if (ParseInt(word, 1, 0x7FFFFFFF, &n)) {
        event.connection = static_cast<std::int32_t>(n);
      } else {
        return Fail(problem, "unknown event word " + word);
      }
    }
    // Actions numbered below kActionStart are license events and must name a connection; server
    // actions may omit one.
    if (event.action < kActionStart && event.connection == 0) {
      return Fail(problem, "a license event names its connection");
    }
    s_.events.push_back(event);
    return true;
  }

  // Returns false so it can end a check written as "Parse(...) || Fail(...)", as in the pool and
  // flag keys.
  static bool Fail(std::string* problem, std::string text) {
    *problem = std::move(text);
    return false;
  }

  SimRole role_;
  std::int64_t now_;
  SimScenario& s_;
  std::string section_;
  int lineNumber_ = 0;
  // [standby] key and value pairs in file order, kept until Run has read the whole input.
  std::vector<std::pair<std::string, std::string>> standbyKeys_;
};

}  // namespace

bool ParseSimTime(const std::string& text, std::int64_t now, std::int64_t* seconds) {
  // One word for a day alone, at its UTC midnight, or two for day and clock: "5.3.2024 07:30"
  // gives midnight + 27000 seconds.
  const auto words = Words(text);
  if (words.empty() || words.size() > 2) return false;
  std::int64_t day = 0;
  std::vector<long long> sixPartTime;
  if (!ParseDayStart(words[0], now, &day, &sixPartTime)) return false;
  std::int64_t clock = 0;
  if (!sixPartTime.empty()) {
    if (words.size() == 2) return false;
    clock = sixPartTime[0] * 3600 + sixPartTime[1] * 60 + sixPartTime[2];
  } else if (words.size() == 2 && !ParseClock(words[1], &clock)) {
    return false;
  }
  *seconds = day + clock;
  return true;
}

bool SimScenario::Parse(std::istream& in, SimRole role, std::int64_t now, SimScenario* scenario,
                        std::string* error) {
  *scenario = SimScenario();
  Parser parser(role, now, scenario);
  if (!parser.Run(in, error)) return false;
  for (const auto& c : scenario->connections) {
    // Monitors hold no packet; for clients a packet of 0 means none and is not looked up.
    if (c.monitor) continue;
    if (c.packet != 0 && std::none_of(scenario->packets.begin(), scenario->packets.end(),
                                      [&](const SimPacket& p) { return p.number == c.packet; })) {
      if (error != nullptr) {
        *error =
            "client " + std::to_string(c.id) + " holds unknown packet " + std::to_string(c.packet);
      }
      return false;
    }
  }
  for (const auto& e : scenario->events) {
    // A connection of 0 means the event names none and is not checked.
    if (e.connection != 0 &&
        std::none_of(scenario->connections.begin(), scenario->connections.end(),
                     [&](const SimConnection& c) { return c.id == e.connection; })) {
      if (error != nullptr) *error = "event of unknown connection " + std::to_string(e.connection);
      return false;
    }
  }
  return true;
}

}  // namespace zor::tools
