/*
 * Converts between 8-bit text and UTF-16 for a code page chosen by name, and keeps one such page
 * as the process's current 8-bit code page. CodePage::Make normalises the name and picks one of
 * three kinds: UTF-8, a single-byte page with a 256-entry table and a sorted reverse table, or a
 * multi-byte page converted through iconv. Multi-byte pages share one pair of iconv converters per
 * thread, reopened whenever a thread switches to another page. SetEightBitCodePage stores chosen
 * pages in a list that is never freed and publishes one through an atomic pointer.
 * EightBitCodePage reads that pointer, or the default page when none was chosen.
 */
#include "foundation/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>

namespace zor {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
// iconv_open returns (iconv_t)-1 on failure; the same value also marks a converter that is not
// open.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Windows-1252 above 0x7F where it differs from Latin-1; its five holes read as the C1 control of
// the same number, as its own system reads them. Built in, so that the default needs no converter.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only ASCII letters are lowered; any other unit is narrowed to a char, which keeps its meaning
// only because Make has already refused every unit outside printable ASCII.
std::string AsciiLower(StringView text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a')
                                         : static_cast<char>(c));
  }
  return out;
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Builds the input for the encoder, whose source encoding is opened as "UTF-16LE".
std::string LittleEndianBytes(StringView text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The converters of a multi-byte code page, made once per thread: a converter holds state and
// cannot be shared, and making one per text costs more than converting it.
class ThreadConverters {
 public:
  ~ThreadConverters() { Reset(); }
  // Reuses the converters only when both directions are open for the same name; otherwise both are
  // reopened. A name that failed is tried again on every call, because reuse needs both handles
  // valid.
  bool Use(const std::string& name) {
    if (name == name_ && decode_ != kNoConverter && encode_ != kNoConverter) return true;
    Reset();
    decode_ = ::iconv_open("UTF-16LE", name.c_str());
    encode_ = ::iconv_open(name.c_str(), "UTF-16LE");
    name_ = name;
    return decode_ != kNoConverter && encode_ != kNoConverter;
  }
  iconv_t Decoder() const { return decode_; }
  iconv_t Encoder() const { return encode_; }

 private:
  void Reset() {
    if (decode_ != kNoConverter) ::iconv_close(decode_);
    if (encode_ != kNoConverter) ::iconv_close(encode_);
    decode_ = encode_ = kNoConverter;
    name_.clear();
  }
  std::string name_;
  iconv_t decode_ = kNoConverter;
  iconv_t encode_ = kNoConverter;
};

// Shared by every multi-byte CodePage used on this thread, and closed when the thread ends.
thread_local ThreadConverters tConverters;

// A lone trailing byte is dropped; the converter writes whole 16-bit units, so every full unit is
// kept.
void AppendUnits(String& out, const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
}

}  // namespace

CodePage::CodePage(String name, Kind kind, std::string converterName)
    : name_(std::move(name)), kind_(kind), converterName_(std::move(converterName)) {}

CodePage::~CodePage() = default;

// Example: u" 1252 " trims to "1252", has only digits, becomes "cp1252" and gets the built-in
// table; u"65001" becomes a UTF-8 page; u"my page" is refused because of its inner space.
std::unique_ptr<CodePage> CodePage::Make(StringView name) {
  const std::size_t first = name.find_first_not_of(u" \t");
  const std::size_t last = name.find_last_not_of(u" \t");
  if (first == StringView::npos) return nullptr;
  const StringView trimmed = name.substr(first, last - first + 1);
  for (char16_t c : trimmed) {
    if (c <= 0x20 || c >= 0x7F) return nullptr;  // converter names are plain ASCII words
  }
  std::string key = AsciiLower(trimmed);
  if (key == "utf-8" || key == "utf8" || key == "65001" || key == "cp65001") {
    return std::unique_ptr<CodePage>(new CodePage(String(trimmed), Kind::Utf8, "UTF-8"));
  }
  if (AllDigits(key)) key = "cp" + key;
  if (key == "windows-1252" || key == "cp1252") {
    std::unique_ptr<CodePage> page(new CodePage(String(trimmed), Kind::SingleByte, "CP1252"));
    for (unsigned b = 0; b < 256; ++b) {
      page->toUnicode_[b] =
          b >= 0x80 && b < 0xA0 ? kWindows1252[b - 0x80] : static_cast<char16_t>(b);
    }
    page->BuildReverse();
    return page;
  }
  // Any other lowered name goes to iconv as it stands, e.g. "932" as "cp932".
  std::unique_ptr<CodePage> page(new CodePage(String(trimmed), Kind::SingleByte, key));
  // A page must keep ASCII as itself, because Encode writes units below 0x80 unchanged and never
  // looks them up.
  if (!page->BuildTable() || !page->KeepsAscii()) return nullptr;
  return page;
}

// Probes each byte alone. A byte that fails, or that yields anything but one 16-bit unit, maps to
// the unit of its own value.
bool CodePage::BuildTable() {
  const iconv_t cd = ::iconv_open("UTF-16LE", converterName_.c_str());
  if (cd == kNoConverter) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const std::size_t produced = sizeof out - outLeft;
    if (result == static_cast<std::size_t>(-1) && errno == EINVAL) {
      // A byte that starts a longer sequence: the code page is not single-byte.
      kind_ = Kind::MultiByte;
      ::iconv_close(cd);
      // A multi-byte page converts through the thread's converters and keeps no tables; success
      // now means that they open.
      fromUnicode_.clear();
      return tConverters.Use(converterName_);
    }
    toUnicode_[b] = result != static_cast<std::size_t>(-1) && produced == 2
                        ? static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                static_cast<unsigned char>(out[1]) << 8)
                        : static_cast<char16_t>(b);
  }
  ::iconv_close(cd);
  BuildReverse();
  return true;
}

// Only bytes from 0x80 up go in; Encode looks these up with lower_bound, which needs the entries
// sorted by character.
void CodePage::BuildReverse() {
  fromUnicode_.clear();
  for (unsigned b = 0x80; b < 256; ++b) fromUnicode_.emplace_back(toUnicode_[b], b);
  // Where two bytes read as one character, the lower byte writes it.
  std::stable_sort(fromUnicode_.begin(), fromUnicode_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  fromUnicode_.erase(std::unique(fromUnicode_.begin(), fromUnicode_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     fromUnicode_.end());
}

bool CodePage::KeepsAscii() const {
  for (unsigned b = 0; b < 0x80; ++b) {
    const char byte = static_cast<char>(b);
    // A multi-byte page has no table, so each ASCII byte is decoded through its converter instead.
    const String text =
        kind_ == Kind::SingleByte ? String(1, toUnicode_[b]) : Decode(std::string_view(&byte, 1));
    if (text.size() != 1 || text[0] != b) return false;
  }
  return true;
}

String CodePage::Decode(std::string_view bytes) const {
  switch (kind_) {
    case Kind::Utf8:
      return FromUtf8(bytes);
    case Kind::SingleByte: {
      // One unit per byte, so the output has the input's length.
      String out(bytes.size(), u'\0');
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[i] = toUnicode_[static_cast<unsigned char>(bytes[i])];
      }
      return out;
    }
    case Kind::MultiByte:
      break;
  }
  String out;
  out.reserve(bytes.size());
  // Without converters each byte reads as one replacement character.
  if (!tConverters.Use(converterName_)) {
    out.assign(bytes.size(), kReplacement);
    return out;
  }
  const iconv_t cd = tConverters.Decoder();
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    AppendUnits(out, buffer, sizeof buffer - outLeft);
    // E2BIG only means that the buffer is full; what was converted is already appended, and the
    // loop calls iconv again. Any other error costs one byte and one replacement, then conversion
    // resumes at the next byte.
    if (error != 0 && error != E2BIG) {
      // A byte that starts no character, or a sequence the text cuts short.
      out.push_back(kReplacement);
      ++in;
      --inLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// Returns true when every character had a form in the page; each one without a form becomes one
// '?'.
bool CodePage::Encode(StringView text, std::string& out) const {
  out.clear();
  out.reserve(text.size());
  bool exact = true;
  if (kind_ == Kind::SingleByte || kind_ == Kind::Utf8) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        continue;
      }
      // A surrogate pair is handled as one character and consumes both units.
      const bool pair = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
      if (kind_ == Kind::Utf8) {
        if (pair || !(IsHighSurrogate(c) || IsLowSurrogate(c))) {
          out += ToUtf8(text.substr(i, pair ? 2 : 1));
        } else {
          out.push_back('?');  // half a pair has no form anywhere
          exact = false;
        }
      } else {
        const auto it =
            std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(), c,
                             [](const auto& entry, char16_t v) { return entry.first < v; });
        // The table holds no surrogate pairs, so a pair always writes a single '?'.
        if (!pair && it != fromUnicode_.end() && it->first == c) {
          out.push_back(static_cast<char>(it->second));
        } else {
          out.push_back('?');
          exact = false;
        }
      }
      if (pair) ++i;
    }
    return exact;
  }

  // Without converters each unit becomes '?', and only an empty text counts as exact.
  if (!tConverters.Use(converterName_)) {
    out.assign(text.size(), '?');
    return text.empty();
  }
  const iconv_t cd = tConverters.Encoder();
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string units = LittleEndianBytes(text);
  char* in = units.data();
  std::size_t inLeft = units.size();
  char buffer[1024];
  for (;;) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // After the input runs out, a call without input writes any closing shift sequence. The loop
    // ends once such a call succeeds and writes nothing.
    const std::size_t result = inLeft > 0 ? ::iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                          : ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(buffer, sizeof buffer - outLeft);
    if (error == 0) {
      if (inLeft == 0 && outLeft == sizeof buffer) break;  // flushed
      continue;
    }
    if (error == E2BIG) continue;
    // A character without a form here, or half a surrogate pair: one '?' for it.
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                            static_cast<unsigned char>(in[1]) << 8);
    std::size_t skip = 2;
    if (IsHighSurrogate(unit) && inLeft >= 4) {
      const auto next = static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                              static_cast<unsigned char>(in[3]) << 8);
      if (IsLowSurrogate(next)) skip = 4;
    }
    out.push_back('?');
    exact = false;
    in += skip;
    // A cut-off surrogate pair at the end leaves only 2 bytes, so the subtraction stops at zero.
    inLeft -= std::min(skip, inLeft);
  }
  return exact;
}

namespace {

std::mutex gChoiceMutex;
// Every code page chosen stays for the life of the process (past the end of main too), so that a
// reference handed out never dangles; there are only ever a few.
std::vector<std::unique_ptr<CodePage>>& Chosen() {
  static auto* pages = new std::vector<std::unique_ptr<CodePage>>;
  return *pages;
}
// Null until the first successful choice; the release store and the acquire load make sure a
// reader sees the page's tables complete.
std::atomic<const CodePage*> gCurrent{nullptr};

const CodePage& DefaultCodePage() {
  // Built on first use, with thread-safe static initialisation, and never freed.
  static const CodePage* page = CodePage::Make(kDefaultCodePage).release();
  return *page;
}

}  // namespace

// A new page is built on every call and then dropped when a kept page has the same name. Names are
// compared as given after trimming, so "CP1252" and "cp1252" are kept as separate entries. When
// the name is refused, the current page stays as it was.
bool SetEightBitCodePage(StringView name) {
  try {
    std::unique_ptr<CodePage> page = CodePage::Make(name);
    if (!page) return false;
    std::lock_guard lock(gChoiceMutex);
    for (const auto& kept : Chosen()) {
      if (kept->Name() == page->Name()) {
        gCurrent.store(kept.get(), std::memory_order_release);
        return true;
      }
    }
    Chosen().push_back(std::move(page));
    gCurrent.store(Chosen().back().get(), std::memory_order_release);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const CodePage& EightBitCodePage() {
  const CodePage* page = gCurrent.load(std::memory_order_acquire);
  return page != nullptr ? *page : DefaultCodePage();
}

// The name as it was given, trimmed: a choice of u" 1252 " reads back as u"1252".
String EightBitCodePageName() {
  return EightBitCodePage().Name();
}

}  // namespace zor
