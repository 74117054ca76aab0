/*
 * Parses the module's string table text line by line into an id-to-text map, unescaping each text
 * and converting it from UTF-8. Parse fills a local map and moves it into texts_ only when every
 * line is good, so any failure leaves the table empty.
 */
#include "platform/StringTable.h"

#include <cerrno>
#include <new>
#include <string>

namespace zor::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool ParseId(std::string_view digits, std::uint32_t& id) {
  // At most five digits keep value below 100000, so the sum cannot overflow before the range
  // check; leading zeros are accepted, as in 007 for id 7.
  if (digits.empty() || digits.size() > 5) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > StringTable::kMaxId) return false;
  id = value;
  return true;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // A backslash as the last character has nothing to escape and fails the line.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

int StringTable::Parse(std::string_view text, int* badLine) {
  if (badLine) *badLine = 0;
  texts_.clear();
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  try {
    std::map<std::uint32_t, String> texts;
    std::string unescaped;
    int lineNumber = 0;
    auto fail = [&] {
      if (badLine) *badLine = lineNumber;
      return ENOEXEC;
    };
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // Every line is counted, comments and empty ones too, so badLine matches the line in the
      // file.
      ++lineNumber;
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (line.empty() || line.front() == '#') continue;

      // Only the first tab splits id from text; later tabs stay in the text, and an empty text
      // after the tab is allowed.
      const std::size_t tab = line.find('\t');
      std::uint32_t id = 0;
      if (tab == std::string_view::npos || !ParseId(line.substr(0, tab), id)) return fail();
      if (!Unescape(line.substr(tab + 1), unescaped)) return fail();
      if (!texts.emplace(id, FromUtf8(unescaped)).second) return fail();
    }
    texts_ = std::move(texts);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}

const String* StringTable::Find(std::uint32_t id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

}  // namespace zor::platform
