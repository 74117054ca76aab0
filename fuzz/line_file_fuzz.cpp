// Any file content read by lines, appended to, and loaded whole with its values looked up.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/BOMLittleEndianFile.h"
#include "foundation/BaseLineFile.h"

namespace {

// The one scratch file every run overwrites. It is created in LLVMFuzzerInitialize and removed at
// exit.
std::string g_path;

void WriteFile(const std::uint8_t* data, std::size_t size) {
  int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  // write may take fewer bytes than asked, so it is repeated. Any error aborts, because the
  // readers must see exactly the input.
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Fixes LC_CTYPE so that locale-dependent conversion behaves the same on every machine.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/line_file_fuzz-XXXXXX";
  // Only the name is kept; each pass below opens the file again by that name.
  int fd = ::mkstemp(templ.data());
  if (fd < 0) std::abort();
  ::close(fd);
  g_path = templ;
  std::atexit([] { ::unlink(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zor;
  WriteFile(data, size);
  const String name = FromUtf8(g_path);

  {
    // Each pass has its own scope, so its file object is gone before the next pass opens the same
    // file.
    CBaseLineFile file;
    file.SetFileName(name);
    if (file.Open(LineFileMode::ReadWriteExisting) != 0) std::abort();
    String line;
    std::size_t lines = 0;
    while (file.ReadLine(line)) {
      if (++lines > size) std::abort();  // every line consumes at least its line feed
    }
  }
  {
    CBaseLineFile file;
    file.SetFileName(name);
    if (file.Open(LineFileMode::ReadWriteExisting) != 0) std::abort();
    // The write goes after the fuzzed content, so the third pass reads both.
    file.SeekToEnd();
    file.WriteLine(u"appended \u00e9");
  }
  {
    CBOMLittleEndianFile file(name);
    if (file.Open(true) != 0) std::abort();
    file.Load();
    const String& content = file.Content();
    String out;
    file.GetValue(u"RdsServer", u"NetworkAddress", out);
    file.GetValue(u"ZorPartner", u"IPAddress", out);
    // A section and key taken from the text itself, so that lookups also find things.
    const std::size_t half = content.size() / 2;
    // Example: 20 units give half 10, a section from units 0 to 7 and a key from units 10 to 17.
    // With 6 units the section is 3 units and the key the last 3; empty content gives two empty
    // strings.
    file.GetValue(content.substr(0, half > 8 ? 8 : half), content.substr(half, 8), out);
  }
  return 0;
}
