#include "run/exclude_list.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/number_text.h"

namespace freshet {

namespace {

// Positions below count from 1 within the list text that is left, as in
// "the comma is the fifth character"; 0 means the character is absent.
constexpr size_t kAbsent = 0;
// An absent separator counts as lying this far in when the two are compared.
constexpr size_t kFarAway = 9999;
// A number before a separator has at most this many characters.
constexpr size_t kLongestLeadingNumber = 3;
// A last single number, and a range end without a comma, are read from at
// most this many characters.
constexpr size_t kLastNumberCharacters = 4;
constexpr size_t kRangeEndCharacters = 5;

// Finds the first occurrence of one character in the list text from a start
// position on. The list only ever loses characters at its front, so a hit
// found once stays the first one until the front passes it: every character
// of the list is looked at once, whatever the number of elements.
class Finder {
 public:
  Finder(std::string_view text, char wanted) : text_(text), wanted_(wanted) {}

  // The 1-based position of the character within text_[start...], or kAbsent.
  size_t PositionFrom(size_t start) {
    if (!searched_ || (hit_ != std::string_view::npos && hit_ < start)) {
      hit_ = text_.find(wanted_, start);
      searched_ = true;
    }
    return hit_ == std::string_view::npos ? kAbsent : hit_ - start + 1;
  }

 private:
  std::string_view text_;
  char wanted_;
  size_t hit_ = std::string_view::npos;
  bool searched_ = false;
};

// The ranges S-E with S <= E that were found, kept as the largest end per
// start and marked in one sweep at the end, so that a long list of wide
// ranges costs no more than its length plus one pass over the areas.
class RangeMarks {
 public:
  // S has at most three characters.
  static constexpr int32_t kLargestStart = 999;

  void Add(int32_t start, int32_t end) {
    if (!used_) {
      largest_end_.fill(0);
      used_ = true;
    }
    largest_end_[static_cast<size_t>(start)] =
        std::max(largest_end_[static_cast<size_t>(start)], end);
  }

  void MarkInto(ExcludedAreas& areas) const {
    if (!used_) return;
    int32_t marked_up_to = 0;
    for (int32_t start = 1; start <= kLargestStart; ++start) {
      const int32_t end = largest_end_[static_cast<size_t>(start)];
      for (int32_t area = std::max(start, marked_up_to + 1); area <= end; ++area) {
        areas[static_cast<size_t>(area)] = kAreaExcluded;
      }
      marked_up_to = std::max(marked_up_to, end);
    }
  }

 private:
  std::array<int32_t, kLargestStart + 1> largest_end_{};
  bool used_ = false;
};

bool IsArea(int32_t n) {
  return n >= 1 && n <= kMaximumFileArea;
}

// The whole part of the number read from the first `count` characters.
bool WholeNumberOf(std::string_view list, size_t count, int32_t* out) {
  return WholePart(ReadNumber(list.substr(0, count)), out);
}

}  // namespace

bool ParseExcludeList(std::string_view value, ExcludedAreas& areas, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  const std::string kTooLong =
      "a number before a \",\" or a \"-\" has at most 3 digits (only the last number of the "
      "list may be longer)";
  auto not_an_area = [&](int32_t area) {
    return fail("area " + std::to_string(area) + " is not between 1 and " +
                std::to_string(kMaximumFileArea) +
                (area == 0 ? " (an empty element, as in \",,\", reads as area 0)" : ""));
  };
  // Collect the characters that are not blanks; a second dash before the
  // next comma is an error.
  std::string collected;
  collected.reserve(value.size());
  bool open_range = false;
  for (const char c : value) {
    if (c == ' ') continue;
    collected.push_back(c);
    if (c == '-') {
      if (open_range) return fail("two dashes with no comma between them");
      open_range = true;
    } else if (c == ',') {
      open_range = false;
    }
  }

  const std::string_view all(collected);
  Finder commas(all, ',');
  Finder dashes(all, '-');
  RangeMarks ranges;
  size_t front = 0;  // the list text that is left is all.substr(front)

  for (;;) {
    const std::string_view list = all.substr(front);
    size_t p = commas.PositionFrom(front);
    size_t q = dashes.PositionFrom(front);

    if (p == kAbsent && q == kAbsent) {
      // A last single number.
      int32_t area = 0;
      if (!RoundHalfEven(ReadNumber(list.substr(0, kLastNumberCharacters)), &area)) {
        return fail("too large a number");
      }
      if (!IsArea(area)) return not_an_area(area);
      areas[static_cast<size_t>(area)] = kAreaExcluded;
      break;
    }
    if (p == kAbsent) p = kFarAway;
    if (q == kAbsent) q = kFarAway;

    if (q > p) {
      // The next separator is a comma.
      if (p > kLongestLeadingNumber + 1) return fail(kTooLong);
      int32_t area = 0;
      if (!WholeNumberOf(list, p, &area)) return fail("too large a number");
      if (!IsArea(area)) return not_an_area(area);
      areas[static_cast<size_t>(area)] = kAreaExcluded;
      if (list.size() <= p) break;  // the comma was the last character
      front += p;
      continue;
    }

    // The next separator is a dash: a range S-E.
    if (q > kLongestLeadingNumber + 1) return fail(kTooLong);
    if (q == 1) return fail("an element starts with a dash");
    int32_t start = 0;
    if (!WholeNumberOf(list, q - 1, &start)) return fail("too large a number");
    start = start < 0 ? -start : start;
    front += q;
    const std::string_view rest = all.substr(front);
    const size_t rest_p = commas.PositionFrom(front);
    const size_t rest_q = dashes.PositionFrom(front);
    if (rest_q != kAbsent && rest_p > rest_q) return fail("two dashes with no comma between them");
    int32_t end = 0;
    if (rest_p == kAbsent) {
      // The end number stays in the list and is read again as a last single
      // number.
      if (!WholeNumberOf(rest, kRangeEndCharacters, &end)) return fail("too large a number");
    } else {
      if (!WholeNumberOf(rest, rest_p - 1, &end)) return fail("too large a number");
      if (rest.size() > rest_p) front += rest_p;
    }
    if (start <= end) {
      // Areas S to E are marked in turn: the first one outside 1 to 32,760
      // is the error.
      if (!IsArea(start)) return not_an_area(start);
      if (!IsArea(end)) return not_an_area(end);
      ranges.Add(start, end);
    }
  }

  ranges.MarkInto(areas);
  return true;
}

}  // namespace freshet
