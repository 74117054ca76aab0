/*
 * Converts the program's UTF-16 text to and from UTF-8, the process locale's multibyte encoding,
 * the installation code page and wchar_t strings, and maps or compares case one code point at a
 * time. Reading UTF-16 goes through NextCodePoint, which joins surrogate pairs, and writing a code
 * point into UTF-16 goes through AppendUtf16, which splits values above U+FFFF into a pair. Bad
 * input never stops a conversion: FromUtf8 and FromLocal turn each unreadable byte into one
 * U+FFFD, and ToLocal writes '?' for a character the locale cannot encode. The locale conversions
 * and the case functions follow the C runtime's current LC_CTYPE, so their results change with
 * setlocale.
 */
#include "foundation/String.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "foundation/CodePage.h"

namespace zor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Example: U+1F600 minus 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the
// low unit 0xDC00 + 0x200 = 0xDE00. Values from 0xD800 to 0xDFFF fall in the second branch and
// pass through as lone surrogates; anything past U+10FFFF becomes U+FFFD.
void AppendUtf16(String& out, char32_t c) {
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(kReplacement));
  }
}

// Next code point of UTF-16 text; a lone surrogate stands for itself.
char32_t NextCodePoint(StringView text, std::size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the
    // very end, or one not followed by a low surrogate, is returned alone.
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

// Takes code points up to U+10FFFF, one to four bytes. Surrogates must already have been replaced
// by the caller.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

String FromUtf8(std::string_view text) {
  String out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
    // values past U+10FFFF, so both are rejected at once. Continuation bytes 0x80 to 0xBF get -1
    // as well.
    int extra = b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
    bool ok = extra > 0;
    if (ok) {
      // Example: E2 82 AC starts with c = 0x2, then becomes 0x82, then 0x20AC. A sequence cut off
      // by the end of the text fails here.
      for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size()) {
          ok = false;
          break;
        }
        auto cb = static_cast<unsigned char>(text[i + k]);
        if ((cb & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (cb & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF))) {
      ok = false;
    }
    // Only the lead byte is consumed, so the bytes after a bad one are tried again as new starts.
    if (!ok) {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

std::string ToUtf8(StringView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    // UTF-8 cannot carry surrogates, so a lone one becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
    AppendUtf8(out, c);
  }
  return out;
}

String FromLocal(std::string_view text) {
  String out;
  out.reserve(text.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    // -1 means an invalid sequence and -2 an incomplete one at the end of the text. The shift
    // state is reset because after an error it cannot be relied on.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      out.push_back(static_cast<char16_t>(kReplacement));
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (n == 0) n = 1;  // an embedded zero byte
    AppendUtf16(out, static_cast<char32_t>(wc));
    i += n;
  }
  return out;
}

std::string ToLocal(StringView text) {
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    // buf holds MB_LEN_MAX bytes, the most wcrtomb writes for one character.
    std::size_t n = std::wcrtomb(buf, static_cast<wchar_t>(c), &state);
    if (n == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
      continue;
    }
    out.append(buf, n);
  }
  return out;
}

String FromEightBit(std::string_view text) {
  return EightBitCodePage().Decode(text);
}

std::string ToEightBit(StringView text) {
  std::string out;
  // Encode's result is ignored, so characters without a form still come out as '?' here.
  EightBitCodePage().Encode(text, out);
  return out;
}

bool ToEightBitExact(StringView text, std::string& out) {
  return EightBitCodePage().Encode(text, out);
}

String FromWide(std::wstring_view text) {
  String out;
  out.reserve(text.size());
  // Each wchar_t is taken as a whole code point. Values past U+10FFFF, including negative ones
  // after the cast, become U+FFFD.
  for (wchar_t wc : text) AppendUtf16(out, static_cast<char32_t>(wc));
  return out;
}

std::wstring ToWide(StringView text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();)
    out.push_back(static_cast<wchar_t>(NextCodePoint(text, i)));
  return out;
}

int CompareNoCase(StringView a, StringView b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Order goes by lowercased code point, not by UTF-16 unit. Example: "abc" against "ABD"
    // compares 'c' with 'd' and gives -1.
    auto ca = static_cast<wint_t>(std::towlower(static_cast<wint_t>(NextCodePoint(a, i))));
    auto cb = static_cast<wint_t>(std::towlower(static_cast<wint_t>(NextCodePoint(b, j))));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the longer one sorts after it: "ab" against "abc"
  // gives -1.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

String ToLowerCase(StringView text) {
  String out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();)
    AppendUtf16(out,
                static_cast<char32_t>(std::towlower(static_cast<wint_t>(NextCodePoint(text, i)))));
  return out;
}

String ToUpperCase(StringView text) {
  String out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();)
    AppendUtf16(out,
                static_cast<char32_t>(std::towupper(static_cast<wint_t>(NextCodePoint(text, i)))));
  return out;
}

}  // namespace zor
