#include "common/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace freshet {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Beyond this a whole double is no 32-bit number, even one more or less.
constexpr double kFarOutside = 4.0e9;

// A double that holds a whole number fits int32_t when it lies in this range.
bool FitsInt32(double whole) {
  return whole >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
         whole <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// Writes the digits of magnitude with a comma between each group of three,
// from the right, so that the last one lands just before end; returns where
// the first one is.
char* WriteGroupedDigits(uint64_t magnitude, char* end) {
  char* at = end;
  int in_group = 0;
  do {
    if (in_group == 3) {
      *--at = ',';
      in_group = 0;
    }
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++in_group;
  } while (magnitude != 0);
  return at;
}

}  // namespace

double ReadNumber(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t number_start = pos;
  size_t digits = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    ++pos;
    ++digits;
  }
  if (pos < text.size() && text[pos] == '.') {
    size_t after_point = pos + 1;
    size_t fraction_digits = 0;
    while (after_point < text.size() && IsDigit(text[after_point])) {
      ++after_point;
      ++fraction_digits;
    }
    // A lone point (or a sign and a point) is no number; "5." is 5.
    if (digits + fraction_digits > 0) {
      pos = after_point;
      digits += fraction_digits;
    }
  }
  if (digits == 0) return 0.0;

  // The digits (and point) as a text of their own: strtod reads exactly
  // them, rounded to the nearest double, in the "C" locale the program
  // keeps.
  const std::string digits_text(text.substr(number_start, pos - number_start));
  errno = 0;
  double value = std::strtod(digits_text.c_str(), nullptr);
  if (errno == ERANGE) {
    // Too large for a double, or so small that it is 0. A number with a
    // non-zero digit before the point is at least 1, so it was too large.
    bool large = false;
    for (char c : digits_text) {
      if (c == '.') break;
      if (c != '0') {
        large = true;
        break;
      }
    }
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

bool ReadWholeNumber(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

bool RoundHalfEven(double v, int32_t* out) {
  if (!std::isfinite(v)) return false;
  const double whole = std::floor(v);
  const double rest = v - whole;  // exact: 0 <= rest < 1
  // Far outside 32 bits whatever the rounding: no parity to take.
  if (whole < -kFarOutside || whole > kFarOutside) return false;
  int64_t rounded = static_cast<int64_t>(whole);
  if (rest > 0.5 || (rest == 0.5 && rounded % 2 != 0)) ++rounded;
  if (rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *out = static_cast<int32_t>(rounded);
  return true;
}

bool WholePart(double v, int32_t* out) {
  if (!std::isfinite(v)) return false;
  const double whole = std::trunc(v);
  if (!FitsInt32(whole)) return false;
  *out = static_cast<int32_t>(whole);
  return true;
}

std::string NumberText(int64_t n) {
  std::string text = std::to_string(n);
  if (n >= 0) text.insert(text.begin(), ' ');
  return text;
}

void AppendWithThousands(int64_t n, std::string* out) {
  // The magnitude as unsigned, so that the most negative number has one too.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // 19 digits and 6 commas at most, and the sign; written from the right.
  char text[32];
  char* const end = text + sizeof text;
  char* at = WriteGroupedDigits(magnitude, end);
  if (n < 0) *--at = '-';
  out->append(at, end);
}

std::string WithThousands(int64_t n) {
  std::string out;
  AppendWithThousands(n, &out);
  return out;
}

void AppendGroupedColumns(int32_t n, size_t width, std::string* out) {
  // Written from the right: 2,147,483,647 is the longest.
  char text[kGroupedWidth];
  char* const end = text + sizeof text;
  const char* at = WriteGroupedDigits(n < 0 ? 0 : static_cast<uint64_t>(n), end);
  const size_t length = static_cast<size_t>(end - at);
  if (length < width) {
    out->append(width - length, ' ');
    out->append(at, length);
  } else {
    out->append(end - width, width);
  }
}

std::string FormatGrouped(int32_t n) {
  std::string grouped;
  AppendGroupedColumns(n, kGroupedWidth, &grouped);
  return grouped;
}

}  // namespace freshet
