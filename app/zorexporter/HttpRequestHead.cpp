/*
 * Parses an HTTP/1.x request head from a buffer that may hold only part of it, and the caller
 * calls again with more bytes while the outcome is Incomplete. The request line and fields are
 * parsed only once the blank line that ends the head has come within the byte and line limits. The
 * Connection and Content-Length fields then decide keepAlive and hasBody.
 */
#include "app/zorexporter/HttpRequestHead.h"

#include <algorithm>
#include <cctype>

namespace zor {
namespace {

bool IsTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u) != 0) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated field value names the option (any case).
bool ListHas(std::string_view list, std::string_view option) {
  // Each comma-separated item is trimmed and compared in turn, so "Upgrade, Close" matches "close"
  // on its second item.
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (EqualsNoCase(Trim(list.substr(0, comma)), option)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Splits off one line (without its LF and a CR before it).
std::string_view TakeLine(std::string_view& rest) {
  const auto lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

HeadOutcome ParseRequestLine(std::string_view line, HttpRequestHead& head) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return HeadOutcome::Malformed;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  if (!IsToken(method) || target.empty()) return HeadOutcome::Malformed;
  for (const char c : target) {
    const auto u = static_cast<unsigned char>(c);
    // Rejecting every byte up to 0x20 also rejects spaces, so "GET /a b HTTP/1.1" is Malformed
    // rather than read with target "/a b".
    if (u <= 0x20 || u == 0x7F) return HeadOutcome::Malformed;
  }
  // Exactly HTTP/d.d is required; a well-formed other version such as HTTP/2.0 or HTTP/1.2 is told
  // apart below as NotHttp1, so it gets 505 instead of 400.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      std::isdigit(static_cast<unsigned char>(version[5])) == 0 ||
      std::isdigit(static_cast<unsigned char>(version[7])) == 0) {
    return HeadOutcome::Malformed;
  }
  if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) return HeadOutcome::NotHttp1;
  head.method = method;
  head.target = target;
  head.minorVersion = version[7] - '0';
  return HeadOutcome::Complete;
}

}  // namespace

std::string HttpRequestHead::Field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (EqualsNoCase(fieldName, name)) return value;
  }
  return std::string();
}

HeadOutcome ParseRequestHead(std::string_view bytes, const HttpHeadLimits& limits,
                             HttpRequestHead& head, std::size_t& consumed) {
  // Both outputs are reset at every call, so a retry after Incomplete never sees fields from an
  // earlier attempt.
  head = HttpRequestHead();
  consumed = 0;
  // Empty lines before a request (left by a client after a body) are no request.
  std::size_t start = 0;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) {
    // Leading blank lines count against maxBytes too, so a client sending only CR and LF bytes is
    // cut off instead of being buffered without end.
    if (start >= limits.maxBytes) return HeadOutcome::TooLarge;
    ++start;
  }
  std::string_view rest = bytes.substr(start);

  // The head ends at the first empty line; until it has come, only its size and field count
  // are looked at, so that a client cannot make the server keep more than the limits.
  std::size_t end = std::string_view::npos;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = rest.find('\n', at)) != std::string_view::npos; ++at) {
    ++lines;
    // Each LF before the blank line ends the request line or one field. With maxFields 100, 101
    // lines pass and the 102nd gives TooLarge, even before the head is complete.
    if (lines > limits.maxFields + 1) return HeadOutcome::TooLarge;
    const std::size_t next = at + 1;
    // A blank line is a bare LF or a CR LF right after the previous LF. If only "\r" has come so
    // far, neither test passes and the scan goes on to Incomplete.
    if (next < rest.size() && rest[next] == '\n') {
      end = next + 1;
      break;
    }
    if (next + 1 < rest.size() && rest[next] == '\r' && rest[next + 1] == '\n') {
      end = next + 2;
      break;
    }
  }
  if (end == std::string_view::npos) {
    return rest.size() > limits.maxBytes ? HeadOutcome::TooLarge : HeadOutcome::Incomplete;
  }
  // The limit covers the head alone; skipped leading blank lines are added only to consumed.
  if (end > limits.maxBytes) return HeadOutcome::TooLarge;

  std::string_view text = rest.substr(0, end);
  const HeadOutcome requestLine = ParseRequestLine(TakeLine(text), head);
  if (requestLine != HeadOutcome::Complete) return requestLine;
  bool connectionClose = false;
  bool connectionKeepAlive = false;
  std::string contentLength;
  for (std::string_view line = TakeLine(text); !line.empty(); line = TakeLine(text)) {
    // A folded line or a space before the colon is refused, as HTTP/1.1 asks of a server.
    const auto colon = line.find(':');
    // The name must be a token right up to the colon, so "Host : x" and a folded line that starts
    // with a space fail here.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
      return HeadOutcome::Malformed;
    }
    const std::string_view value = Trim(line.substr(colon + 1));
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      // Tabs are kept, but any other control byte is refused, such as a CR inside a value like
      // "a\rb".
      if ((u < 0x20 && c != '\t') || u == 0x7F) return HeadOutcome::Malformed;
    }
    const std::string_view name = line.substr(0, colon);
    if (EqualsNoCase(name, "Connection")) {
      connectionClose = connectionClose || ListHas(value, "close");
      connectionKeepAlive = connectionKeepAlive || ListHas(value, "keep-alive");
    } else if (EqualsNoCase(name, "Content-Length")) {
      // Lengths that differ would let two readers see two different requests.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos ||
          (!contentLength.empty() && contentLength != value)) {
        // Reached for an empty or non-digit length, or for a second length that differs as text:
        // "5" then "05" is refused though both mean five.
        return HeadOutcome::Malformed;
      }
      contentLength = value;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
      head.hasBody = true;
    }
    head.fields.emplace_back(std::string(name), std::string(value));
  }
  // A length made only of zeros, such as "000", means no body.
  if (!contentLength.empty() && contentLength.find_first_not_of('0') != std::string::npos) {
    head.hasBody = true;
  }
  // HTTP/1.1 keeps the connection unless Connection lists close, which wins even beside
  // keep-alive; HTTP/1.0 keeps it only when keep-alive is listed.
  head.keepAlive = head.minorVersion == 1 ? !connectionClose : connectionKeepAlive;
  // Consumed includes the skipped blank lines, so the caller can drop exactly these bytes and
  // parse a pipelined request from what follows.
  consumed = start + end;
  return HeadOutcome::Complete;
}

}  // namespace zor
