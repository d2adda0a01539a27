/*
 * Brings texts, addresses, dates and times into the forms that markup and URIs can hold. UTF-8 is
 * decoded and checked one character at a time, while CP437 is looked up byte by byte in a table
 * made with the same rules; in both, U+FFFD replaces what may not be shown. Addresses are
 * percent-encoded without touching escapes they already hold. Dates and times are clamped into
 * range before their digits are written, which is what lets them fit the fixed buffers. The Append
 * functions add to the caller's string and leave what it holds.
 */
#include "listing/web_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/cp437.h"

namespace freshet {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The largest offset from UTC that RFC 3339 can write: 23:59.
constexpr int kLargestOffsetMinutes = 23 * 60 + 59;

// Compared by range, so the answer does not depend on the locale. The parameter is unsigned so
// that bytes from 0x80 up do not arrive as negative numbers.
bool IsAsciiLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
bool IsAsciiDigit(unsigned char b) {
  return b >= '0' && b <= '9';
}
bool IsHexDigit(unsigned char b) {
  return IsAsciiDigit(b) || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}
// The unreserved characters of a URI.
bool IsUnreserved(unsigned char b) {
  return IsAsciiLetter(b) || IsAsciiDigit(b) || b == '-' || b == '.' || b == '_' || b == '~';
}
// What a URI may hold as it stands, besides % and [ ] (handled apart):
// unreserved characters, the general delimiters and the sub-delimiters.
bool IsPlainUriChar(unsigned char b) {
  if (IsUnreserved(b)) return true;
  switch (b) {
    case ':':
    case '/':
    case '?':
    case '#':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// Per byte: whether it is unreserved in a URI, and whether it stands for
// itself in markup (printable ASCII other than & < > " ').
struct ByteClass {
  bool unreserved = false;
  bool plain_markup = false;
};
// The table has an entry for every value of a byte, so an unsigned char can index it without a
// check. It is filled on the first call and only read afterwards.
const std::array<ByteClass, 256>& ByteClasses() {
  static const std::array<ByteClass, 256> kClasses = [] {
    std::array<ByteClass, 256> classes{};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
      const unsigned char u = static_cast<unsigned char>(b);
      classes[u].unreserved = IsUnreserved(u);
      classes[u].plain_markup =
          u >= 0x20 && u < 0x7F && u != '&' && u != '<' && u != '>' && u != '"' && u != '\'';
    }
    return classes;
  }();
  return kClasses;
}

// Always two upper-case digits: 0x0A gives %0A.
void AppendPercentOctet(unsigned char b, std::string* out) {
  out->push_back('%');
  out->push_back(kHexDigits[b >> 4]);
  out->push_back(kHexDigits[b & 0x0F]);
}

// The length of the scheme and its colon at the start of the address ("https:"
// gives 6), or 0 when the address does not start with one.
size_t SchemeLength(std::string_view address) {
  if (address.empty() || !IsAsciiLetter(static_cast<unsigned char>(address[0]))) return 0;
  for (size_t i = 1; i < address.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(address[i]);
    if (b == ':') return i + 1;
    // Any other character before the first colon means there is no scheme: "a/b:c" gives 0 at the
    // slash, so its later colon is not mistaken for a scheme's.
    if (!IsAsciiLetter(b) && !IsAsciiDigit(b) && b != '+' && b != '-' && b != '.') return 0;
  }
  return 0;
}

// The control characters below the blank, DEL, and the second control block from 0x80 to 0x9F.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
// The mask drops the lowest bit and the plane, so the last two code points of each plane match:
// 0x1FFFF & 0xFFFE is 0xFFFE.
bool IsNoncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Both kinds of quote are escaped, so the result can stand in an attribute as well as between
// tags. It does not test whether c may be shown; callers replace such characters first.
void AppendEscaped(char32_t c, std::string* out) {
  switch (c) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\'':
      *out += "&#39;";
      return;
    default:
      AppendUtf8(c, out);
  }
}

// 2000 is a leap year by the last rule, 1900 is not by the middle one.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table unchecked and must be 1 to 12; DateInRange clamps it before it asks.
int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Writes n (0 to 10^width - 1) in decimal with leading zeros to width at
// text; gives the end.
char* PutDigits(int n, int width, char* text) {
  // Filled from the right: 45 at width 4 puts down 5, 4, 0, 0 and reads "0045". Digits beyond the
  // width would be lost and a negative n would give characters that are no digits, so callers
  // clamp first.
  for (int i = width - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return text + width;
}

void AppendDigits(int n, int width, std::string* out) {
  // Room for four digits, so width must not exceed 4.
  char digits[4];
  out->append(digits, static_cast<size_t>(PutDigits(n, width, digits) - digits));
}

// "Z", or the offset as +hh:mm / -hh:mm.
std::string OffsetText(int minutes) {
  minutes = std::clamp(minutes, -kLargestOffsetMinutes, kLargestOffsetMinutes);
  if (minutes == 0) return "Z";
  // The sign is written apart, because dividing a negative number leaves a negative remainder. An
  // offset of -90 becomes 90, then "-01:30".
  const int magnitude = minutes < 0 ? -minutes : minutes;
  std::string text(1, minutes < 0 ? '-' : '+');
  AppendDigits(magnitude / 60, 2, &text);
  text += ':';
  AppendDigits(magnitude % 60, 2, &text);
  return text;
}

}  // namespace

// Surrogates, 0xFFFE, 0xFFFF and control characters other than tab, line feed and carriage return
// are outside XML 1.0, even when written as character references.
bool IsXmlChar(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string EscapeMarkup(std::string_view utf8) {
  std::string out;
  AppendEscapedMarkup(utf8, &out);
  return out;
}

void AppendEscapedMarkup(std::string_view utf8, std::string* out_text) {
  // Most texts (addresses, ids, numbers) are printable ASCII with nothing
  // to escape: as they are.
  const std::array<ByteClass, 256>& classes = ByteClasses();
  bool plain = true;
  for (char ch : utf8) plain &= classes[static_cast<unsigned char>(ch)].plain_markup;
  if (plain) {
    out_text->append(utf8);
    return;
  }
  // An eighth more than the input is only a guess that saves reallocations; the string still grows
  // if there is more to escape.
  out_text->reserve(out_text->size() + utf8.size() + utf8.size() / 8);
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t length = 0;
    char32_t c = 0;
    // The lead byte gives the length and the first bits of the code point. Stray continuation
    // bytes, 0xC0, 0xC1 and bytes from 0xF5 up match no branch, so length stays 0 and the byte
    // counts as malformed.
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    }
    // A sequence cut off by the end of the text is malformed. This test also keeps the loop below
    // from reading past the end.
    bool valid = length > 0 && utf8.size() - i >= length;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each further byte adds six bits: E2 98 BA goes from 0x2 to 0x98 to 0x263A.
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not
    // well-formed either: each of their bytes counts as one malformed byte.
    if (valid) {
      // ED A0 80, for example, decodes to the surrogate 0xD800. It is refused here and ends as
      // three replacement characters.
      valid = !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
              !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    }
    if (!valid) {
      AppendUtf8(kReplacementCharacter, out_text);
      // Only one byte is passed over, so a good character after a broken start is kept: C3 41
      // gives a replacement character and then "A".
      ++i;
      continue;
    }
    // Tab and line breaks are XML characters but also controls, so they are replaced here too; a
    // text of several lines does not keep its breaks.
    const bool shown = IsXmlChar(c) && !IsControl(c) && !IsNoncharacter(c);
    AppendEscaped(shown ? c : kReplacementCharacter, out_text);
    i += length;
  }
}

void AppendMarkupFromCp437(std::string_view cp437, std::string* out) {
  // Each byte's glyph, escaped, worked out once: the same as escaping the
  // glyphs' UTF-8 (EscapeMarkup(Cp437ToUtf8(cp437))), a table look-up a byte.
  // Runs of bytes that stand for themselves (printable ASCII but & < > " ')
  // are copied as they are.
  struct Markup {
    char bytes[8];  // "&amp;" is the longest
    uint8_t length;
  };
  static const std::array<Markup, 256> kMarkup = [] {
    std::array<Markup, 256> table{};
    for (int b = 0; b < 256; ++b) {
      const char32_t c = Cp437Glyph(static_cast<uint8_t>(b));
      const bool shown = IsXmlChar(c) && !IsControl(c) && !IsNoncharacter(c);
      std::string text;
      AppendEscaped(shown ? c : kReplacementCharacter, &text);
      Markup& m = table[static_cast<size_t>(b)];
      // The cap keeps the copy inside the array. An entity of more than eight bytes would be cut
      // short, so adding one means enlarging bytes.
      m.length = static_cast<uint8_t>(std::min(text.size(), sizeof m.bytes));
      std::memcpy(m.bytes, text.data(), m.length);
    }
    return table;
  }();
  const std::array<ByteClass, 256>& classes = ByteClasses();
  // Start of the run not yet copied. For "A&B" the loop copies "A" and the entity at index 1 and
  // moves this to 2; the append after the loop adds "B".
  size_t plain_from = 0;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(cp437[i]);
    if (classes[b].plain_markup) continue;
    const Markup& m = kMarkup[b];
    out->append(cp437.data() + plain_from, i - plain_from);
    out->append(m.bytes, m.length);
    plain_from = i + 1;
  }
  out->append(cp437.data() + plain_from, cp437.size() - plain_from);
}

std::string MarkupFromCp437(std::string_view cp437) {
  std::string out;
  AppendMarkupFromCp437(cp437, &out);
  return out;
}

std::string PercentEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendPercentEncoded(bytes, &out);
  return out;
}

// Encodes the UTF-8 of each byte's glyph, not the byte itself: 0x82 is an accented e and gives
// %C3%A9, where AppendPercentEncoded would give %82.
void AppendPercentEncodedGlyphs(std::string_view cp437, std::string* out) {
  const std::array<ByteClass, 256>& classes = ByteClasses();
  size_t plain_from = 0;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(cp437[i]);
    // An unreserved ASCII byte is its own glyph.
    if (classes[b].unreserved) continue;
    out->append(cp437.data() + plain_from, i - plain_from);
    std::string glyph;
    AppendUtf8(Cp437Glyph(b), &glyph);
    for (char g : glyph) AppendPercentOctet(static_cast<unsigned char>(g), out);
    plain_from = i + 1;
  }
  out->append(cp437.data() + plain_from, cp437.size() - plain_from);
}

// Everything but unreserved characters is encoded, "/" and "%" included. Encoding a text twice
// therefore changes it again: %20 becomes %2520.
void AppendPercentEncoded(std::string_view bytes, std::string* out) {
  for (char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (IsUnreserved(b)) {
      out->push_back(ch);
    } else {
      AppendPercentOctet(b, out);
    }
  }
}

std::string UriFromText(std::string_view address) {
  // The host part: after "scheme://", up to the next / ? or #.
  size_t host_start = 0;
  size_t host_end = 0;
  const size_t scheme = SchemeLength(address);
  // Without "//" after the scheme both bounds stay 0, so no position counts as part of the host.
  if (scheme > 0 && address.substr(scheme, 2) == "//") {
    host_start = scheme + 2;
    host_end = address.find_first_of("/?#", host_start);
    if (host_end == std::string_view::npos) host_end = address.size();
  }
  std::string out;
  out.reserve(address.size());
  bool in_fragment = false;
  for (size_t i = 0; i < address.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(address[i]);
    if (b == '%') {
      // An escape that is already complete is copied whole, and the loop steps over its digits. A
      // lone "%" is encoded, so "100%" becomes "100%25" while "a%20b" stays as it is.
      if (i + 2 < address.size() && IsHexDigit(static_cast<unsigned char>(address[i + 1])) &&
          IsHexDigit(static_cast<unsigned char>(address[i + 2]))) {
        out.append(address.substr(i, 3));
        i += 2;
      } else {
        AppendPercentOctet(b, &out);
      }
    } else if (b == '#') {
      // Only the first "#" may start a fragment: "a#b#c" becomes "a#b%23c".
      if (in_fragment) {
        AppendPercentOctet(b, &out);
      } else {
        out.push_back('#');
        in_fragment = true;
      }
    } else if (b == '[' || b == ']') {
      // Brackets may stand only in the host, round an IPv6 address; elsewhere they become %5B and
      // %5D.
      if (i >= host_start && i < host_end) {
        out.push_back(static_cast<char>(b));
      } else {
        AppendPercentOctet(b, &out);
      }
    } else if (IsPlainUriChar(b)) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendPercentOctet(b, &out);
    }
  }
  return out;
}

std::string_view WithoutFragment(std::string_view address) {
  // With no "#" find gives npos, and substr then takes the whole address. The result points into
  // the caller's text and must not outlive it.
  return address.substr(0, address.find('#'));
}

// Gives the first problem found, or an empty text when there is none. Bytes from 0x80 up are not
// objected to; UriFromText encodes them.
std::string FeedUrlProblem(std::string_view address) {
  if (address.empty()) return "the address is empty";
  for (char ch : address) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7F) return "the address holds a blank or a control character";
  }
  const size_t scheme = SchemeLength(address);
  if (scheme == 0) return "the address does not start with a scheme such as https:";
  if (scheme == address.size()) return "the address has nothing after its scheme";
  if (address.find('#') != std::string_view::npos) {
    return "the address holds a fragment (#...); each entry's id is the address with one of its "
           "own";
  }
  return "";
}

CivilDate DateInRange(const CivilDate& date) {
  CivilDate out;
  out.year = std::clamp(date.year, 1, 9999);
  out.month = std::clamp(date.month, 1, 12);
  // The day comes last, as its limit depends on the clamped year and month: February 31, 2026
  // becomes February 28. A date of all zeros becomes 0001-01-01.
  out.day = std::clamp(date.day, 1, DaysInMonth(out.year, out.month));
  return out;
}

LocalTime TimeInRange(const LocalTime& time) {
  const CivilDate date = DateInRange({time.year, time.month, time.day});
  LocalTime out;
  out.year = date.year;
  out.month = date.month;
  out.day = date.day;
  out.hour = std::clamp(time.hour, 0, 23);
  out.minute = std::clamp(time.minute, 0, 59);
  // A leap second, 60, is written as 59.
  out.second = std::clamp(time.second, 0, 59);
  out.utc_offset_minutes =
      std::clamp(time.utc_offset_minutes, -kLargestOffsetMinutes, kLargestOffsetMinutes);
  return out;
}

void AppendIsoDate(const CivilDate& date, std::string* out) {
  const CivilDate d = DateInRange(date);
  // Exactly the ten characters of yyyy-mm-dd, with no terminating zero, so the length goes along
  // to append. The clamp to four-digit years is what makes this enough.
  char text[10];
  char* at = PutDigits(d.year, 4, text);
  *at++ = '-';
  at = PutDigits(d.month, 2, at);
  *at++ = '-';
  at = PutDigits(d.day, 2, at);
  out->append(text, static_cast<size_t>(at - text));
}

std::string IsoDate(const CivilDate& date) {
  std::string text;
  AppendIsoDate(date, &text);
  return text;
}

void AppendRfc3339(const LocalTime& time, std::string* out) {
  const LocalTime t = TimeInRange(time);
  AppendIsoDate({t.year, t.month, t.day}, out);
  // Nine characters: the T, three pairs of digits and two colons. The offset has a varying length
  // and is added apart.
  char text[9];
  char* at = text;
  *at++ = 'T';
  at = PutDigits(t.hour, 2, at);
  *at++ = ':';
  at = PutDigits(t.minute, 2, at);
  *at++ = ':';
  at = PutDigits(t.second, 2, at);
  out->append(text, static_cast<size_t>(at - text));
  *out += OffsetText(t.utc_offset_minutes);
}

std::string Rfc3339(const LocalTime& time) {
  std::string text;
  AppendRfc3339(time, &text);
  return text;
}

std::string UtcOffsetText(int utc_offset_minutes) {
  const std::string offset = OffsetText(utc_offset_minutes);
  // Zero comes back from OffsetText as "Z", which would read "UTCZ" here; 60 gives "UTC+01:00".
  return offset == "Z" ? "UTC" : "UTC" + offset;
}

}  // namespace freshet
