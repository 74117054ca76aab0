// zor-nametable: writes a name table file from a text list of system and module names.
//
//   zor-nametable INPUT OUTPUT
//
// INPUT holds "system<TAB>number<TAB>name" and "module<TAB>number<TAB>name" lines ("-" reads
// standard input); OUTPUT is the file to write, usually ".../TalvoCommon.LIT" ("-" writes to
// standard output). An existing OUTPUT is replaced whole or not at all.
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

#include "tools/NameTableWriter.h"

namespace {

int Usage() {
  std::cerr << "usage: zor-nametable INPUT OUTPUT\n"
               "  INPUT   lines \"system<TAB>number<TAB>name\" or \"module<TAB>number<TAB>name\""
               " (- for standard input)\n"
               "  OUTPUT  the name table file to write, e.g. TalvoCommon.LIT"
               " (- for standard output)\n";
  return 2;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = temp + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    error = path + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temp.c_str());
    return false;
  }
  // mkstemp makes the file private; a name table is read by every user of the installation.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string input = argv[1];
  const std::string output = argv[2];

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
    if (!WriteAll(STDOUT_FILENO, file)) {
      std::cerr << "zor-nametable: standard output: " << std::strerror(errno) << "\n";
      return 1;
    }
    return 0;
  }
  if (!WriteFileAtomically(output, file, error)) {
    std::cerr << "zor-nametable: " << error << "\n";
    return 1;
  }
  std::cerr << "zor-nametable: " << output << ": " << tables.systems.size() << " systems, "
            << tables.modules.size() << " modules\n";
  return 0;
}
