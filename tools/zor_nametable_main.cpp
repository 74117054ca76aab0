// zor-nametable: writes a name table file from a text list of system and module names.
//
//   zor-nametable [--codepage NAME] INPUT OUTPUT
//
// INPUT holds "system<TAB>number<TAB>name" and "module<TAB>number<TAB>name" lines of UTF-8 text
// ("-" reads standard input); the names go into the file in the code page NAME (the monitor's
// CodePage setting; default Windows-1252); OUTPUT is the file to write, usually
// ".../TalvoCommon.LIT" ("-" writes to standard output). An existing OUTPUT is replaced whole or
// not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/FileReplace.h"
#include "tools/NameTableWriter.h"

namespace {

std::string_view AsBytes(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int Usage() {
  std::cerr << "usage: zor-nametable [--codepage NAME] INPUT OUTPUT\n"
               "  --codepage NAME  code page of the names in the file; default Windows-1252\n"
               "  INPUT   lines \"system<TAB>number<TAB>name\" or \"module<TAB>number<TAB>name\""
               " (- for standard input)\n"
               "  OUTPUT  the name table file to write, e.g. TalvoCommon.LIT"
               " (- for standard output)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc == 5 && std::string(argv[1]) == "--codepage") {
    if (!zor::SetEightBitCodePage(zor::FromUtf8(argv[2]))) {
      std::cerr << "zor-nametable: unknown code page " << argv[2] << "\n";
      return 2;
    }
    first = 3;
  }
  if (argc != first + 2) return Usage();
  const std::string input = argv[first];
  const std::string output = argv[first + 1];

  std::string text;
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::cerr << "zor-nametable: " << input << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  }

  zor::tools::NameTables tables;
  std::string error;
  if (!zor::tools::ParseNameTableText(text, tables, error)) {
    std::cerr << "zor-nametable: " << input << ": " << error << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> file = zor::tools::BuildNameTableFile(tables);

  if (output == "-") {
    if (!zor::platform::WriteAll(STDOUT_FILENO, AsBytes(file))) {
      std::cerr << "zor-nametable: standard output: " << std::strerror(errno) << "\n";
      return 1;
    }
    return 0;
  }
  if (!zor::platform::ReplaceFileAtomically(output, AsBytes(file), error)) {
    std::cerr << "zor-nametable: " << error << "\n";
    return 1;
  }
  std::cerr << "zor-nametable: " << output << ": " << tables.systems.size() << " systems, "
            << tables.modules.size() << " modules\n";
  return 0;
}
