/*
 * Percent-encodes bytes, turns addresses into URIs, finds what makes an address unusable, and
 * writes dates and offsets as fixed-width text. No state is kept between calls; the appending
 * functions add to the caller's string and leave what it already holds. The encoders and the URI
 * conversion share one test for unreserved bytes and one octet writer. Dates and times are clamped
 * field by field before any digit is written, which is what lets the digit writers fill small
 * fixed buffers without a length check.
 */
#include "listing/web_text.h"

#include <algorithm>

#include "common/calendar.h"
#include "common/cp437.h"
#include "common/utf8.h"

namespace freshet {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The largest offset from UTC that RFC 3339 can write: 23:59.
constexpr int kLargestOffsetMinutes = 23 * 60 + 59;

// Compares ranges rather than asking the locale, so bytes from 0x80 up are never letters.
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

// Writes the high nibble first: 0xE9 gives %E9. b must be unsigned, because a negative char
// shifted right would index outside the digit table.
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
    // A /, ? or # ahead of the first colon ends the search, so "a/b:c" has no scheme.
    if (!IsAsciiLetter(b) && !IsAsciiDigit(b) && b != '+' && b != '-' && b != '.') return 0;
  }
  return 0;
}

// Writes n (0 to 10^width - 1) in decimal with leading zeros to width at
// text; gives the end.
char* PutDigits(int n, int width, char* text) {
  // Fills from the right, so 7 with width 2 gives "07". No terminator is written, and a digit
  // beyond width would be dropped.
  for (int i = width - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return text + width;
}

void AppendDigits(int n, int width, std::string* out) {
  // Holds four digits, so width must not exceed 4.
  char digits[4];
  out->append(digits, static_cast<size_t>(PutDigits(n, width, digits) - digits));
}

// "Z", or the offset as +hh:mm / -hh:mm.
std::string OffsetText(int minutes) {
  // Clamping comes before the negation below, which would overflow for the smallest int, and keeps
  // the hours to two digits.
  minutes = std::clamp(minutes, -kLargestOffsetMinutes, kLargestOffsetMinutes);
  if (minutes == 0) return "Z";
  // The sign is taken from the whole offset and the digits from its magnitude: -570 gives 9 and
  // 30, so "-09:30", and -30 still gives "-00:30".
  const int magnitude = minutes < 0 ? -minutes : minutes;
  std::string text(1, minutes < 0 ? '-' : '+');
  AppendDigits(magnitude / 60, 2, &text);
  text += ':';
  AppendDigits(magnitude % 60, 2, &text);
  return text;
}

// Why the address is no absolute URI or IRI without blanks or control
// characters, or "".
std::string AbsoluteAddressProblem(std::string_view address) {
  if (address.empty()) return "the address is empty";
  for (char ch : address) {
    // Without the cast, a UTF-8 byte could be a negative char and count as a control character; as
    // it is, bytes from 0x80 up pass.
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7F) return "the address holds a blank or a control character";
  }
  const size_t scheme = SchemeLength(address);
  if (scheme == 0) return "the address does not start with a scheme such as https:";
  // One byte after the colon is enough and no host is asked for, so urn: addresses pass.
  if (scheme == address.size()) return "the address has nothing after its scheme";
  return "";
}

bool HasFragment(std::string_view address) {
  return address.find('#') != std::string_view::npos;
}

}  // namespace

std::string PercentEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendPercentEncoded(bytes, &out);
  return out;
}

void AppendPercentEncodedGlyphs(std::string_view cp437, std::string* out) {
  // Start of the run of unreserved bytes not yet copied. Runs are appended whole, just before the
  // next encoded glyph or at the end. The input must not view out's own buffer, which may move as
  // it grows.
  size_t plain_from = 0;
  std::string glyph;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(cp437[i]);
    // An unreserved ASCII byte is its own glyph.
    if (IsUnreserved(b)) continue;
    out->append(cp437.data() + plain_from, i - plain_from);
    glyph.clear();
    // One byte can become several octets: 0x82 is é in code page 437, two bytes in UTF-8, so
    // %C3%A9.
    AppendUtf8(Cp437Glyph(b), &glyph);
    for (char g : glyph) AppendPercentOctet(static_cast<unsigned char>(g), out);
    plain_from = i + 1;
  }
  out->append(cp437.data() + plain_from, cp437.size() - plain_from);
}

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
  // Without the two slashes the host range stays empty (0 to 0), so every bracket gets encoded.
  // For "http:" followed by two slashes and "[::1]:8080/a", the range is 7 to 17, port included.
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
      // Both digits must lie inside the address before they are read. A complete %XX is copied
      // with its letter case kept, so it is not encoded twice.
      if (i + 2 < address.size() && IsHexDigit(static_cast<unsigned char>(address[i + 1])) &&
          IsHexDigit(static_cast<unsigned char>(address[i + 2]))) {
        out.append(address.substr(i, 3));
        // Skips the two hex digits; the loop's own step passes the %.
        i += 2;
      } else {
        AppendPercentOctet(b, &out);
      }
    } else if (b == '#') {
      // Only the first # may start the fragment; a later one becomes %23.
      if (in_fragment) {
        AppendPercentOctet(b, &out);
      } else {
        out.push_back('#');
        in_fragment = true;
      }
    } else if (b == '[' || b == ']') {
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
  // With no #, find gives npos and substr keeps the whole address. The result views the caller's
  // bytes, so it is valid only as long as they are.
  return address.substr(0, address.find('#'));
}

std::string FeedUrlProblem(std::string_view address) {
  const std::string problem = AbsoluteAddressProblem(address);
  // A general problem is reported ahead of a fragment; with neither, the problem returned here is
  // the empty string.
  if (!problem.empty() || !HasFragment(address)) return problem;
  return "the address holds a fragment (#...); each entry's id is the address with one of its own";
}

std::string PageUrlProblem(std::string_view address) {
  const std::string problem = AbsoluteAddressProblem(address);
  if (!problem.empty() || !HasFragment(address)) return problem;
  return "the address holds a fragment (#...); each entry links to the address with its row's id "
         "as the fragment";
}

CivilDate DateInRange(const CivilDate& date) {
  CivilDate out;
  out.year = std::clamp(date.year, 1, 9999);
  out.month = std::clamp(date.month, 1, 12);
  // Year and month must be clamped first, since the last day depends on them: February 30 becomes
  // 28 in 2026 and 29 in 2024.
  out.day = std::clamp(date.day, 1, DaysInMonth(out.year, out.month));
  return out;
}

LocalTime TimeInRange(const LocalTime& time) {
  // The three date fields go together because the day's limit needs the other two. Nothing carries
  // between fields: hour 24 becomes 23 on the same day, and second 60 becomes 59.
  const CivilDate date = DateInRange({time.year, time.month, time.day});
  LocalTime out;
  out.year = date.year;
  out.month = date.month;
  out.day = date.day;
  out.hour = std::clamp(time.hour, 0, 23);
  out.minute = std::clamp(time.minute, 0, 59);
  out.second = std::clamp(time.second, 0, 59);
  out.utc_offset_minutes =
      std::clamp(time.utc_offset_minutes, -kLargestOffsetMinutes, kLargestOffsetMinutes);
  return out;
}

void AppendIsoDate(const CivilDate& date, std::string* out) {
  const CivilDate d = DateInRange(date);
  // Exactly yyyy-mm-dd: 4 + 1 + 2 + 1 + 2 characters, which holds because the clamped year has at
  // most four digits.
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
  // Room for T and hh:mm:ss. The date before it and the offset after it are appended separately.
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
  // The zero offset comes back as "Z", which is replaced here rather than joined to "UTC".
  return offset == "Z" ? "UTC" : "UTC" + offset;
}

}  // namespace freshet
