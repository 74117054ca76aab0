/*
 * Tests ParseElfVersionNote and ReadElfVersionNote against ELF64 images built in memory.
 * Parameterised tables vary the version note section and damage the headers of a good image.
 * Further tests truncate the image or change single bytes, and read files from disk, including a
 * FIFO and the running test program. Across these tests a result of 0 comes with the expected
 * entries, and any failing result leaves the entries empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ElfVersionNote.h"
#include "support/ElfImage.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

using test::ElfImage;
using test::ElfNote;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Its length of 37 counts both embedded NULs: 16 bytes for "FileVersion=3.1" with its NUL and 21
// for "FileDescription=Test" with its NUL. Without the explicit length the view would stop at the
// first NUL.
constexpr std::string_view kDescriptor("FileVersion=3.1\0FileDescription=Test\0", 37);
// The index NoteHeader and NoteRecord use to find the section built from sectionName in
// ImageWithNotes.
constexpr std::size_t kNoteIndex = 3;

// Places the tested section among other sections, including a second SHT_NOTE section, so the
// parser must pick it out by name.
ElfImage ImageWithNotes(std::string sectionName, std::string notes, std::uint32_t type = SHT_NOTE,
                        std::uint64_t align = 4) {
  return ElfImage({{".text", SHT_PROGBITS, std::string(40, '\x90')},
                   {".note.gnu.build-id", SHT_NOTE, ElfNote("GNU", NT_GNU_BUILD_ID, "01234567")},
                   {std::move(sectionName), type, std::move(notes), align},
                   {".data", SHT_PROGBITS, "abc"}});
}

ElfImage GoodImage() {
  return ImageWithNotes(kVersionNoteSection, ElfNote("ZOR", 1, kDescriptor));
}

Pairs GoodTexts() {
  return {{"FileVersion", "3.1"}, {"FileDescription", "Test"}};
}

// Converts the entries to plain pairs in their original order, so comparisons print readably.
Pairs AsPairs(const VersionEntries& entries) {
  Pairs pairs;
  for (const VersionEntry& e : entries) pairs.emplace_back(e.key, e.value);
  return pairs;
}

// Images that differ in their note section.
struct NoteCase {
  const char* name;
  std::string section;
  std::uint32_t type;
  std::string notes;
  std::uint64_t align;
  int rc;
  Pairs texts;
};

// Lets gtest print the case name instead of the raw bytes.
void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << c.name;
}

class ElfNoteSectionTest : public testing::TestWithParam<NoteCase> {};

TEST_P(ElfNoteSectionTest, ParsesOrRejects) {
  const NoteCase& c = GetParam();
  ElfImage image = ImageWithNotes(c.section, c.notes, c.type, c.align);
  // The stale entry shows that a result replaces the entries rather than adding to them.
  VersionEntries entries = {{"stale", "entry"}};
  EXPECT_EQ(ParseElfVersionNote(image.span(), entries), c.rc);
  EXPECT_EQ(AsPairs(entries), c.texts);
}

std::vector<NoteCase> NoteCases() {
  const std::string good = ElfNote("ZOR", 1, kDescriptor);
  const std::string note = kVersionNoteSection;
  // clang-format off
  return {
      {"GoodNote", note, SHT_NOTE, good, 4, 0, GoodTexts()},
      {"TextsWithoutKeyOrTerminator", note, SHT_NOTE,
       ElfNote("ZOR", 1, std::string("junk\0=x\0\0A=\0B=c=d", 17)), 4,
       0, {{"A", ""}, {"B", "c=d"}}},
      {"NoteWithoutTexts", note, SHT_NOTE, ElfNote("ZOR", 1, ""), 4, 0, {}},
      {"TextsOfEveryVersionNote", note, SHT_NOTE,
       ElfNote("GNU", 1, "xyz") + ElfNote("ZOR", 1, "A=1") + ElfNote("ZOR", 1, "B=2"), 4,
       0, {{"A", "1"}, {"B", "2"}}},
      {"EightByteAlignedNotes", note, SHT_NOTE,
       ElfNote("ZOR", 1, "A=1", 8) + ElfNote("ZOR", 1, "B=2", 8), 8,
       0, {{"A", "1"}, {"B", "2"}}},
      // Sound files that carry no version.
      {"SectionMissing", ".note.other", SHT_NOTE, good, 4, kVersionAbsent, {}},
      {"SectionNameOnlyAPrefix", ".note.zor.version2", SHT_NOTE, good, 4, kVersionAbsent, {}},
      {"SectionWithoutData", note, SHT_NOBITS, good, 4, kVersionAbsent, {}},
      {"OtherOwner", note, SHT_NOTE, ElfNote("ZORX", 1, kDescriptor), 4, kVersionAbsent, {}},
      {"OtherNoteType", note, SHT_NOTE, ElfNote("ZOR", 2, kDescriptor), 4, kVersionAbsent, {}},
  };
  // clang-format on
}

// Names each instance after its case so that failures show which image was tested.
INSTANTIATE_TEST_SUITE_P(Notes, ElfNoteSectionTest, testing::ValuesIn(NoteCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The good image with its headers damaged.
struct DamageCase {
  const char* name;
  std::function<void(ElfImage&)> damage;
  int rc;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

class ElfDamageTest : public testing::TestWithParam<DamageCase> {};

// Every damaged header must also leave the stale entry cleared.
TEST_P(ElfDamageTest, IsRefused) {
  ElfImage image = GoodImage();
  GetParam().damage(image);
  VersionEntries entries = {{"stale", "entry"}};
  EXPECT_EQ(ParseElfVersionNote(image.span(), entries), GetParam().rc);
  EXPECT_TRUE(entries.empty());
}

// Byte offsets of the fields in the ELF file header that the damage cases overwrite.
constexpr std::size_t kShoff = offsetof(Elf64_Ehdr, e_shoff);
constexpr std::size_t kShnum = offsetof(Elf64_Ehdr, e_shnum);
constexpr std::size_t kShstrndx = offsetof(Elf64_Ehdr, e_shstrndx);

// File offset of a field inside the version note section's header.
std::size_t NoteHeader(const ElfImage& image, std::size_t field) {
  return image.SectionHeader(kNoteIndex) + field;
}
// File offset of a field inside the first note record in that section's data.
std::size_t NoteRecord(const ElfImage& image, std::size_t field) {
  return image.SectionData(kNoteIndex) + field;
}

std::vector<DamageCase> DamageCases() {
  using I = ElfImage;
  // clang-format off
  return {
      // Not ELF64 little-endian.
      {"EmptyFile", [](I& i) { i.bytes().clear(); }, kVersionBadFormat},
      {"NotElf", [](I& i) { i.bytes().replace(0, 4, "MZ\x90\0", 4); }, kVersionBadFormat},
      {"Elf32", [](I& i) { i.bytes()[EI_CLASS] = ELFCLASS32; }, kVersionBadFormat},
      {"BigEndian", [](I& i) { i.bytes()[EI_DATA] = ELFDATA2MSB; }, kVersionBadFormat},
      // Offsets and sizes that point outside the file.
      {"SectionTablePastEnd",
       [](I& i) { i.Poke<Elf64_Off>(kShoff, i.bytes().size() - 8); }, kVersionBadFormat},
      {"SectionTableOffsetHuge",
       [](I& i) { i.Poke<Elf64_Off>(kShoff, ~Elf64_Off{0} - 8); }, kVersionBadFormat},
      {"SectionCountPastEnd", [](I& i) { i.Poke<Elf64_Half>(kShnum, 0xFFFE); }, kVersionBadFormat},
      {"ExtendedSectionCountHuge",
       [](I& i) {
         // An e_shnum of 0 sends the parser to section 0's sh_size for the count, which is set to
         // the maximum here.
         i.Poke<Elf64_Half>(kShnum, 0);
         i.Poke<Elf64_Xword>(i.SectionHeader(0) + offsetof(Elf64_Shdr, sh_size), ~Elf64_Xword{0});
       },
       kVersionBadFormat},
      {"SectionHeaderSizeTooSmall",
       [](I& i) { i.Poke<Elf64_Half>(offsetof(Elf64_Ehdr, e_shentsize), 16); }, kVersionBadFormat},
      {"NameTableIndexPastTable",
       [](I& i) { i.Poke<Elf64_Half>(kShstrndx, 200); }, kVersionBadFormat},
      {"NameTablePastEnd",
       [](I& i) {
         // Sets the name table's size to the whole file length; starting at its nonzero offset,
         // the table then runs past the end.
         std::size_t strtab = i.Peek<Elf64_Half>(kShstrndx);
         i.Poke<Elf64_Xword>(i.SectionHeader(strtab) + offsetof(Elf64_Shdr, sh_size),
                             i.bytes().size());
       },
       kVersionBadFormat},
      {"NoteOffsetPastEnd",
       [](I& i) {
         i.Poke<Elf64_Off>(NoteHeader(i, offsetof(Elf64_Shdr, sh_offset)), i.bytes().size() + 4);
       },
       kVersionBadFormat},
      {"NoteSizeHuge",
       [](I& i) {
         // A size near the top of the 64-bit range, where offset plus size would overflow.
         i.Poke<Elf64_Xword>(NoteHeader(i, offsetof(Elf64_Shdr, sh_size)), ~Elf64_Xword{0});
       },
       kVersionBadFormat},
      {"NoteNameSizePastSection",
       [](I& i) { i.Poke<Elf64_Word>(NoteRecord(i, offsetof(Elf64_Nhdr, n_namesz)), ~0u); },
       kVersionBadFormat},
      {"NoteDescriptorSizePastSection",
       [](I& i) { i.Poke<Elf64_Word>(NoteRecord(i, offsetof(Elf64_Nhdr, n_descsz)), ~0u - 15); },
       kVersionBadFormat},
      // Damage that only hides the note.
      {"NoSectionTable", [](I& i) { i.Poke<Elf64_Off>(kShoff, 0); }, kVersionAbsent},
      {"SectionNamePastNameTable",
       [](I& i) { i.Poke<Elf64_Word>(NoteHeader(i, offsetof(Elf64_Shdr, sh_name)), ~0u - 15); },
       kVersionAbsent},
  };
  // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Headers, ElfDamageTest, testing::ValuesIn(DamageCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// Counts too large for the ELF header are kept in section 0.
TEST(ElfVersionNoteTest, ExtendedSectionNumbering) {
  // Moves the section count into section 0's sh_size and the name table index into its sh_link,
  // with SHN_XINDEX marking the field. The parser must still find the note.
  ElfImage image = GoodImage();
  auto count = image.Peek<Elf64_Half>(kShnum);
  auto strtab = image.Peek<Elf64_Half>(kShstrndx);
  image.Poke<Elf64_Half>(kShnum, 0);
  image.Poke<Elf64_Half>(kShstrndx, SHN_XINDEX);
  image.Poke<Elf64_Xword>(image.SectionHeader(0) + offsetof(Elf64_Shdr, sh_size), count);
  image.Poke<Elf64_Word>(image.SectionHeader(0) + offsetof(Elf64_Shdr, sh_link), strtab);
  VersionEntries entries;
  EXPECT_EQ(ParseElfVersionNote(image.span(), entries), 0);
  EXPECT_EQ(AsPairs(entries), GoodTexts());
}

// A file cut anywhere must be refused, never read past its end.
TEST(ElfVersionNoteTest, EveryTruncationIsRefused) {
  const ElfImage image = GoodImage();
  // Every prefix shorter than the whole image, down to the empty one, must fail without producing
  // entries.
  for (std::size_t length = 0; length < image.bytes().size(); ++length) {
    VersionEntries entries;
    int rc = ParseElfVersionNote(image.span().first(length), entries);
    EXPECT_NE(rc, 0) << "cut at " << length;
    EXPECT_TRUE(entries.empty()) << "cut at " << length;
  }
}

// Any single damaged byte gives one of the defined answers, and texts only with success.
TEST(ElfVersionNoteTest, EveryDamagedByteIsSafe) {
  const ElfImage good = GoodImage();
  for (std::size_t i = 0; i < good.bytes().size(); ++i) {
    // Each byte is tried with four values, so the image is parsed four times per byte.
    for (char value : {'\0', '\x01', '\x7f', '\xff'}) {
      ElfImage image = good;
      image.bytes()[i] = value;
      VersionEntries entries;
      int rc = ParseElfVersionNote(image.span(), entries);
      EXPECT_TRUE(rc == 0 || rc == kVersionAbsent || rc == kVersionBadFormat) << i;
      if (rc != 0) {
        EXPECT_TRUE(entries.empty()) << i;
      }
    }
  }
}

class ElfVersionFileTest : public testing::Test {
 protected:
  // Runs ReadElfVersionNote into the fixture's entries for the given path.
  int Read(const std::string& path) { return ReadElfVersionNote(path, entries_); }

  test::TempDir dir_;
  VersionEntries entries_;
};

TEST_F(ElfVersionFileTest, ReadsTheNoteOfAFile) {
  std::string path = dir_.Write("prog", GoodImage().bytes()).string();
  EXPECT_EQ(Read(path), 0);
  EXPECT_EQ(AsPairs(entries_), GoodTexts());

  // The system's source reads executables through it.
  VersionEntries viaSource;
  // SystemVersionSource gives the same entries for the file.
  EXPECT_EQ(SystemVersionSource().Read(path, viaSource), 0);
  EXPECT_EQ(AsPairs(viaSource), GoodTexts());
}

TEST_F(ElfVersionFileTest, FileErrors) {
  const std::string good = GoodImage().bytes();
  EXPECT_EQ(Read((dir_.path() / "missing").string()), ENOENT);
  // An empty path counts as missing, and a directory gives EISDIR. A text file or an image one
  // byte short gives kVersionBadFormat.
  EXPECT_EQ(Read(""), ENOENT);
  EXPECT_EQ(Read(dir_.str()), EISDIR);
  EXPECT_EQ(Read(dir_.Write("text", "just text\n").string()), kVersionBadFormat);
  EXPECT_EQ(Read(dir_.Write("cut", good.substr(0, good.size() - 1)).string()), kVersionBadFormat);
  EXPECT_TRUE(entries_.empty());

  // A FIFO would block a plain open until a writer comes.
  std::string fifo = (dir_.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No writer ever opens the FIFO, so this result shows that Read returns without waiting for one.
  EXPECT_EQ(Read(fifo), kVersionBadFormat);
}

// A program from the real linker, without our note: this test program.
TEST_F(ElfVersionFileTest, LinkedProgramWithoutNote) {
  // Uses the running program through /proc/self/exe: a valid ELF file with no version note gives
  // kVersionAbsent, not kVersionBadFormat.
  EXPECT_EQ(Read("/proc/self/exe"), kVersionAbsent);
}

}  // namespace
}  // namespace zor::platform
