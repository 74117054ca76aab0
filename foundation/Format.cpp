/*
 * Formats a UTF-16 format text by walking it once: plain characters are copied, and each '%' is
 * parsed into flags, width, precision, length modifiers and a conversion. Text and characters are
 * padded by hand in Pad, while numbers go through FormatNumber, which rebuilds a narrow printf
 * specification for snprintf and widens each byte it gets back. Arguments are consumed strictly in
 * order, with a '*' width or precision taking one before the value; once they run out, each
 * conversion sees nullptr and formats as 0 or empty. FormatArg's As* accessors convert between
 * kinds, so any numeric conversion accepts any argument, and a text reads as 0.
 */
#include "foundation/Format.h"

#include <cstdio>
#include <vector>

namespace zor {

std::int64_t FormatArg::AsSigned() const {
  switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned:
    case Kind::Char: return static_cast<std::int64_t>(u_);
    // The cast drops the fraction, so 2.9 reads as 2 and -2.9 as -2.
    case Kind::Double: return static_cast<std::int64_t>(d_);
    case Kind::Text: return 0;
  }
  return 0;
}

std::uint64_t FormatArg::AsUnsigned() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<std::uint64_t>(i_);
    case Kind::Unsigned:
    case Kind::Char: return u_;
    case Kind::Double: return static_cast<std::uint64_t>(d_);
    case Kind::Text: return 0;
  }
  return 0;
}

double FormatArg::AsDouble() const {
  switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned:
    case Kind::Char: return static_cast<double>(u_);
    case Kind::Double: return d_;
    case Kind::Text: return 0;
  }
  return 0;
}

namespace {

// Width and precision of -1 mean not given. Flags are kept as narrow characters because
// FormatNumber passes them to snprintf unchanged.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  bool wide64 = false;
  char conversion = 0;
};

// Always pads with spaces, even under the '0' flag, and adds nothing when the body already reaches
// the width. For example, width 5 and "ab" give "   ab", and with '-' they give "ab   ".
void Pad(String& out, StringView body, const Spec& spec) {
  auto len = static_cast<int>(body.size());
  bool left = spec.flags.find('-') != std::string::npos;
  if (!left)
    for (int i = len; i < spec.width; ++i) out.push_back(u' ');
  out.append(body);
  if (left)
    for (int i = len; i < spec.width; ++i) out.push_back(u' ');
}

// Numbers are formatted by the C library from a narrow specification built from ours.
String FormatNumber(const Spec& spec, const FormatArg* arg) {
  // For flags "-0", width 8 and precision 3 this builds "%-08.3", and the length and conversion
  // are appended below.
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  char buf[512];
  int n = 0;
  switch (spec.conversion) {
    case 'd':
    case 'i': {
      std::int64_t v = arg ? arg->AsSigned() : 0;
      // Without "ll" or "I64" the value is cut to its low 32 bits and sign-extended, so
      // 0x100000005 prints 5 and 0xFFFFFFFF prints -1.
      if (!spec.wide64) v = static_cast<std::int32_t>(v);
      n = std::snprintf(buf, sizeof buf, (f + "lld").c_str(), static_cast<long long>(v));
      break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      std::uint64_t v = arg ? arg->AsUnsigned() : 0;
      // An argument of -1 reads as 2^64-1, is cut here to 4294967295, and "%x" then gives
      // "ffffffff".
      if (!spec.wide64) v = static_cast<std::uint32_t>(v);
      n = std::snprintf(buf, sizeof buf, (f + "ll" + spec.conversion).c_str(),
                        static_cast<unsigned long long>(v));
      break;
    }
    default: {  // f e g E G
      double v = arg ? arg->AsDouble() : 0.0;
      n = std::snprintf(buf, sizeof buf, (f + spec.conversion).c_str(), v);
      break;
    }
  }
  String out;
  if (n <= 0) return out;
  // snprintf returns the length it wanted, not what fit: a width of 600 yields only the 511
  // characters the buffer holds.
  if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(buf[i]));
  return out;
}

}  // namespace

String FormatList(StringView format, std::initializer_list<FormatArg> args) {
  String out;
  out.reserve(format.size() + 16 * args.size());
  auto next = args.begin();
  // Hands out the next argument and advances, or nullptr once every argument is used.
  auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };

  for (std::size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // A '%' as the last character is kept literally.
    if (i + 1 >= format.size()) {
      out.push_back(c);
      break;
    }
    Spec spec;
    const std::size_t start = i;
    std::size_t j = i + 1;
    while (j < format.size() && std::u16string_view(u"-+ 0#").find(format[j]) != StringView::npos)
      spec.flags.push_back(static_cast<char>(format[j++]));
    if (j < format.size() && format[j] == u'*') {
      const FormatArg* a = take();
      int w = a ? static_cast<int>(a->AsSigned()) : 0;
      // A negative '*' width means left-justified, as in printf: -6 becomes the '-' flag with
      // width 6.
      if (w < 0) {
        spec.flags.push_back('-');
        w = -w;
      }
      spec.width = w;
      ++j;
    } else {
      while (j < format.size() && format[j] >= u'0' && format[j] <= u'9')
        spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (format[j++] - u'0');
    }
    if (j < format.size() && format[j] == u'.') {
      ++j;
      // A '.' with no digits after it means precision 0.
      spec.precision = 0;
      if (j < format.size() && format[j] == u'*') {
        const FormatArg* a = take();
        spec.precision = a ? static_cast<int>(a->AsSigned()) : 0;
        // A negative '*' precision counts as if none were given.
        if (spec.precision < 0) spec.precision = -1;
        ++j;
      } else {
        while (j < format.size() && format[j] >= u'0' && format[j] <= u'9')
          spec.precision = spec.precision * 10 + (format[j++] - u'0');
      }
    }
    // Bound what a format text can ask for.
    if (spec.width > 4096) spec.width = 4096;
    if (spec.precision > 4096) spec.precision = 4096;
    // Length modifiers.
    while (j < format.size()) {
      // Modifiers may repeat in any order. "h", "w" and a single "l" are skipped, and only "ll" or
      // "I64" change the result.
      if (format[j] == u'h' || format[j] == u'w') {
        ++j;
      } else if (format[j] == u'l') {
        if (j + 1 < format.size() && format[j + 1] == u'l') {
          spec.wide64 = true;
          ++j;
        }
        ++j;
      } else if (format.substr(j, 3) == u"I64") {
        spec.wide64 = true;
        j += 3;
      } else {
        break;
      }
    }
    // The specification ran off the end, so everything from the '%' is copied as written: a
    // trailing "%5" stays "%5".
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    char16_t conv = format[j];
    // The loop's ++i then resumes after the conversion character.
    i = j;
    switch (conv) {
      case u'%': out.push_back(u'%'); break;
      case u's':
      case u'S': {
        const FormatArg* a = take();
        // A non-text argument is still consumed but prints as empty.
        StringView text = a && a->kind() == FormatArg::Kind::Text ? a->AsText() : StringView();
        // Precision cuts the text before padding: "%5.3s" of "abcdef" gives "  abc".
        if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
          text = text.substr(0, spec.precision);
        Pad(out, text, spec);
        break;
      }
      case u'c':
      case u'C': {
        const FormatArg* a = take();
        // Only the low 16 bits are kept. A missing argument still emits one NUL unit, padded like
        // any character.
        char16_t ch = a ? static_cast<char16_t>(a->AsUnsigned()) : u'\0';
        Pad(out, StringView(&ch, 1), spec);
        break;
      }
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
      case u'f': case u'e': case u'g': case u'E': case u'G': {
        spec.conversion = static_cast<char>(conv);
        out.append(FormatNumber(spec, take()));
        break;
      }
      // An unknown conversion takes no argument of its own, though any '*' before it has already
      // taken one.
      default:
        // Unknown conversion: keep the text as written.
        out.append(format.substr(start, j - start + 1));
        break;
    }
  }
  return out;
}

}  // namespace zor
