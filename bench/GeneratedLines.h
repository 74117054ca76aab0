// The lines of the log generator's busy server, in memory, for the micro benchmarks.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"
#include "tools/loggen/LogGenerator.h"

namespace zor::bench {

// A day file's bytes as text: UTF-16LE behind its byte-order mark.
inline String Utf16Text(std::string_view bytes) {
  String text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

// The lines of `days` days from `firstDay` (yyyymmdd), as the generator writes them.
inline std::vector<String> GeneratedLines(std::uint32_t firstDay, int days, int eventsPerDay) {
  tools::LogGeneratorOptions options;
  options.firstDay = firstDay;
  options.days = days;
  options.eventsPerDay = eventsPerDay;
  tools::CLogGenerator generator(options);
  std::vector<String> lines;
  for (int day = 0; day < days; ++day) {
    std::ostringstream out;
    generator.WriteNextDay(out);
    const String text = Utf16Text(out.str());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(u"\r\n", start)) != String::npos; start = at + 2) {
      lines.push_back(text.substr(start, at - start));
    }
  }
  return lines;
}

}  // namespace zor::bench
