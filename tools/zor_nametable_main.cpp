// zor-nametable: writes a name table file from a text list of system and module names.
//
//   zor-nametable [--codepage NAME] INPUT OUTPUT
//
// INPUT holds "system<TAB>number<TAB>name" and "module<TAB>number<TAB>name" lines of UTF-8 text
// ("-" reads standard input); the names go into the file in the code page NAME (the monitor's
// CodePage setting; default Windows-1252); OUTPUT is the file to write, usually
// ".../TalvoCommon.LIT" ("-" writes to standard output). An existing OUTPUT is replaced whole or
// not at all.
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/CodePage.h"
#include "platform/FileSystem.h"
#include "tools/NameTableWriter.h"

namespace {

std::string_view AsBytes(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The whole input, from a file or a pipe alike; 0 or the errno of the failed call.
int ReadInput(const std::string& path, std::string& text) {
  zor::platform::FileSystem& files = zor::platform::SystemFileSystem();
  int fd = -1;
  if (const int rc = files.Open(path, zor::platform::kOpenRead, 0, fd); rc != 0) return rc;
  const zor::platform::FileHandle file(fd);
  char chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (const int rc = files.Read(fd, chunk, sizeof chunk, got); rc != 0) return rc;
    if (got == 0) return 0;
    text.append(chunk, got);
  }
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
    if (const int rc = ReadInput(input, text); rc != 0) {
      std::cerr << "zor-nametable: " << input << ": " << zor::platform::FileErrorText(rc) << "\n";
      return 1;
    }
  }

  zor::tools::NameTables tables;
  std::string error;
  if (!zor::tools::ParseNameTableText(text, tables, error)) {
    std::cerr << "zor-nametable: " << input << ": " << error << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> file = zor::tools::BuildNameTableFile(tables);

  if (output == "-") {
    const std::string_view bytes = AsBytes(file);
    if (const int rc =
            zor::platform::SystemFileSystem().Write(STDOUT_FILENO, bytes.data(), bytes.size());
        rc != 0) {
      std::cerr << "zor-nametable: standard output: " << zor::platform::FileErrorText(rc) << "\n";
      return 1;
    }
    return 0;
  }
  if (zor::platform::ReplaceSharedFile(output, AsBytes(file), error) != 0) {
    std::cerr << "zor-nametable: " << error << "\n";
    return 1;
  }
  std::cerr << "zor-nametable: " << output << ": " << tables.systems.size() << " systems, "
            << tables.modules.size() << " modules\n";
  return 0;
}
