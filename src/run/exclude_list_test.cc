/*
 * Checks which areas ParseExcludeList marks for a given value, and which values it rejects. A
 * table of cases runs through one parameterized test; each case parses its value into a zeroed
 * array, and the marks are read back as a sorted list and compared with the case's ranges written
 * out in full. Separate tests cover what the table cannot: marks that add up over several calls on
 * the same array, and values of about a megabyte.
 */
#include "run/exclude_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace freshet {
namespace {

using Ranges = std::vector<std::pair<int, int>>;  // inclusive

struct ExcludeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts in a test name.
  const char* name;
  const char* value;
  bool ok;
  // Left empty when ok is false, since a failed parse may leave earlier marks behind and the test
  // does not look at them.
  Ranges marked;  // the areas marked on success
};

// Walks the array upwards, so the result is ascending and free of duplicates however often or in
// whatever order the areas were marked.
std::vector<int> MarkedAreas(const ExcludedAreas& areas) {
  std::vector<int> marked;
  for (size_t n = 0; n < areas.size(); ++n) {
    if (areas[n] == kAreaExcluded) {
      marked.push_back(static_cast<int>(n));
    } else {
      // A byte that is neither the mark nor 0 fails the test here, with its area number; the list
      // alone would hide it.
      EXPECT_EQ(areas[n], 0) << "area " << n;
    }
  }
  return marked;
}

// Keeps the order given and merges nothing, so ranges must be ascending and disjoint to equal the
// output of MarkedAreas. That is why "12-15,12-20,1-3" expects {1, 3}, {12, 20}.
std::vector<int> Expand(const Ranges& ranges) {
  std::vector<int> areas;
  for (const auto& [first, last] : ranges) {
    for (int n = first; n <= last; ++n) areas.push_back(n);
  }
  return areas;
}

class ExcludeListTest : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeListTest, MarksTheNamedAreasOrFindsTheFormatError) {
  const ExcludeCase& c = GetParam();
  auto areas = std::make_unique<ExcludedAreas>();
  // The parser only adds marks, so the array has to start at zero for the comparison to show this
  // value's marks alone.
  areas->fill(0);
  ASSERT_EQ(ParseExcludeList(c.value, *areas), c.ok) << "value \"" << c.value << "\"";
  if (c.ok) {
    EXPECT_EQ(MarkedAreas(*areas), Expand(c.marked)) << "value \"" << c.value << "\"";
  }
}

// To add a case, count the characters before each separator once blanks are gone: "123,5" has
// three and passes, "1.25,3" has four and fails, as the point counts too.
INSTANTIATE_TEST_SUITE_P(
    ExcludeList, ExcludeListTest,
    ::testing::Values(
        ExcludeCase{"NumbersAndRanges", "3,10-12,200", true, {{3, 3}, {10, 12}, {200, 200}}},
        ExcludeCase{"ANumberAndARange", "7,20-30", true, {{7, 7}, {20, 30}}},
        ExcludeCase{"BlanksInsideNumbersAreSkipped", "1 0, 2 0", true, {{10, 10}, {20, 20}}},
        ExcludeCase{"BlanksAroundANumber", "  5  ", true, {{5, 5}}},
        // Only the first four characters of a last single number are read.
        ExcludeCase{"LastNumberIsReadFromItsFirstFourCharacters", "12345", true, {{1234, 1234}}},
        ExcludeCase{"CommaAfterFourDigitsIsTooFarIn", "1234,5", false, {}},
        ExcludeCase{"CommaAfterThreeDigits", "123,5", true, {{5, 5}, {123, 123}}},
        ExcludeCase{"DashAfterFourDigitsIsTooFarIn", "1000-1010", false, {}},
        ExcludeCase{"RangeEndingInAFourDigitNumber", "999-1010", true, {{999, 1010}}},
        ExcludeCase{"TwoDashesInOneElement", "5-10-15", false, {}},
        ExcludeCase{"TwoRanges", "5-10,12-15", true, {{5, 10}, {12, 15}}},
        ExcludeCase{"ElementStartingWithADash", "5-10,-15", false, {}},
        ExcludeCase{"LeadingDash", "-5", false, {}},
        ExcludeCase{"DashAfterAComma", "3,-5", false, {}}, ExcludeCase{"Empty", "", false, {}},
        ExcludeCase{"OnlyBlanks", "   ", false, {}}, ExcludeCase{"AreaZero", "0", false, {}},
        ExcludeCase{"LeadingComma", ",5", false, {}}, ExcludeCase{"TwoCommas", "5,,6", false, {}},
        ExcludeCase{"Letter", "A", false, {}}, ExcludeCase{"LetterAfterAComma", "5,A", false, {}},
        // A range that marks nothing leaves its end to be read as a number.
        ExcludeCase{"BackwardRangeMarksItsEnd", "9-3", true, {{3, 3}}},
        ExcludeCase{"BackwardRangeBeforeANumberMarksNothing", "9-3,7", true, {{7, 7}}},
        ExcludeCase{"DashAtTheEnd", "5-", false, {}},
        ExcludeCase{"RangeWithoutAnEndMarksNothing", "5-,7", true, {{7, 7}}},
        ExcludeCase{"RangeEndAboveTheLastArea", "100-40000", false, {}},
        ExcludeCase{"RangeUpToTheLastArea", "100-32760", true, {{100, 32760}}},
        // Four characters are read.
        ExcludeCase{"LastAreaAloneIsReadAs3276", "32760", true, {{3276, 3276}}},
        ExcludeCase{"RangeEndOneAboveTheLastArea", "1-32761", false, {}},
        ExcludeCase{"RangeFromAreaZero", "0-5", false, {}},
        ExcludeCase{"RangeOfAreaZero", "0-0", false, {}},
        ExcludeCase{"BackwardRangeToAreaZero", "5-0", false, {}},  // marks nothing, then area 0
        // A trailing comma ends the list.
        ExcludeCase{"TrailingCommaEndsTheList", "5,", true, {{5, 5}}},
        ExcludeCase{"TrailingCommaAfterARange", "5-7,", true, {{5, 7}}},
        ExcludeCase{"TrailingCommaAfterABackwardRange", "9-3,", true, {{3, 3}}},
        // Whole parts before separators, rounding half to even at the end.
        ExcludeCase{"HalfRoundsDownToEvenTwo", "2.5", true, {{2, 2}}},
        ExcludeCase{"HalfRoundsUpToEvenFour", "3.5", true, {{4, 4}}},
        ExcludeCase{"HalfRoundsToAreaZero", "0.5", false, {}},
        ExcludeCase{"WholePartBeforeAComma", "1.9,", true, {{1, 1}}},
        // The end 3.9 rounds to 4 when it is read again.
        ExcludeCase{"WholePartBeforeADashAndRoundedEnd", "1.9-3.9", true, {{1, 4}}},
        ExcludeCase{"PlusSigns", "+4,+6-+8", true, {{4, 4}, {6, 8}}},
        ExcludeCase{"CharactersAfterANumberAreIgnored", "3x,7", true, {{3, 3}, {7, 7}}},
        ExcludeCase{"OverlappingRanges", "12-15,12-20,1-3", true, {{1, 3}, {12, 20}}},
        ExcludeCase{"RangeInsideARange", "20-30,25-27", true, {{20, 30}}},
        // Separators too far in.
        ExcludeCase{"CommaAfterFourCharactersWithAPointIsTooFarIn", "1.25,3", false, {}},
        ExcludeCase{"DashAfterFourCharactersWithAPointIsTooFarIn", "12.5-20", false, {}},
        ExcludeCase{"FiveSingleNumbers", "1,2,3,4,5", true, {{1, 5}}},
        ExcludeCase{"DashAfterTheLastComma", "1,2,3,-", false, {}}),
    [](const ::testing::TestParamInfo<ExcludeCase>& info) { return std::string(info.param.name); });

TEST(ExcludeListLines, TwoLinesAddTheirMarks) {
  auto areas = std::make_unique<ExcludedAreas>();
  areas->fill(0);
  ASSERT_TRUE(ParseExcludeList("5", *areas));
  // No fill(0) before this second call: area 5 must survive it.
  ASSERT_TRUE(ParseExcludeList("7", *areas));
  EXPECT_EQ(MarkedAreas(*areas), (std::vector<int>{5, 7}));

  areas->fill(0);
  ASSERT_TRUE(ParseExcludeList("3-5", *areas));
  ASSERT_TRUE(ParseExcludeList("7-9", *areas));
  EXPECT_EQ(MarkedAreas(*areas), (std::vector<int>{3, 4, 5, 7, 8, 9}));
}

TEST(ExcludeListLines, AMegabyteValueIsParsedWhole) {
  auto areas = std::make_unique<ExcludedAreas>();
  areas->fill(0);
  std::string wide;
  while (wide.size() < (1u << 20)) wide += "1-32760,";
  // The loop stops at exactly 131,072 copies of eight characters, or 1,048,576. This last number
  // lies inside the range already marked, so the expected areas stay the same.
  wide += "9";
  ASSERT_TRUE(ParseExcludeList(wide, *areas));
  EXPECT_EQ(MarkedAreas(*areas), Expand({{1, 32760}}));

  areas->fill(0);
  std::string singles;
  // 1 + i % 999 runs from 1 to 999 and starts over, so no number exceeds the three characters
  // allowed before a comma. The blanks around each comma must go first, or "999 ," would put the
  // comma too far in.
  for (int i = 0; singles.size() < (1u << 20); ++i) singles += std::to_string(1 + i % 999) + " , ";
  singles += "999";
  ASSERT_TRUE(ParseExcludeList(singles, *areas));
  EXPECT_EQ(MarkedAreas(*areas), Expand({{1, 999}}));

  // A huge number is read from its first characters only.
  areas->fill(0);
  ASSERT_TRUE(ParseExcludeList(std::string(1u << 20, '9'), *areas));
  EXPECT_EQ(MarkedAreas(*areas), (std::vector<int>{9999}));
  // A range's end is not cut to four characters as a last single number is; otherwise this would
  // pass as 1-9999.
  EXPECT_FALSE(ParseExcludeList("1-" + std::string(1u << 20, '9'), *areas));
  EXPECT_FALSE(ParseExcludeList(std::string(1u << 20, '-'), *areas));
}

}  // namespace
}  // namespace freshet
