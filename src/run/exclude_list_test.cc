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
  const char* value;
  bool ok;
  Ranges marked;  // the areas marked on success
};

std::vector<int> MarkedAreas(const ExcludedAreas& areas) {
  std::vector<int> marked;
  for (size_t n = 0; n < areas.size(); ++n) {
    if (areas[n] == kAreaExcluded) {
      marked.push_back(static_cast<int>(n));
    } else {
      EXPECT_EQ(areas[n], 0) << "area " << n;
    }
  }
  return marked;
}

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
  areas->fill(0);
  ASSERT_EQ(ParseExcludeList(c.value, *areas), c.ok) << "value \"" << c.value << "\"";
  if (c.ok) {
    EXPECT_EQ(MarkedAreas(*areas), Expand(c.marked)) << "value \"" << c.value << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExcludeList, ExcludeListTest,
    ::testing::Values(
        ExcludeCase{"3,10-12,200", true, {{3, 3}, {10, 12}, {200, 200}}},
        ExcludeCase{"7,20-30", true, {{7, 7}, {20, 30}}},
        ExcludeCase{"1 0, 2 0", true, {{10, 10}, {20, 20}}}, ExcludeCase{"  5  ", true, {{5, 5}}},
        // Only the first four characters of a last single number are read.
        ExcludeCase{"12345", true, {{1234, 1234}}}, ExcludeCase{"1234,5", false, {}},
        ExcludeCase{"123,5", true, {{5, 5}, {123, 123}}}, ExcludeCase{"1000-1010", false, {}},
        ExcludeCase{"999-1010", true, {{999, 1010}}}, ExcludeCase{"5-10-15", false, {}},
        ExcludeCase{"5-10,12-15", true, {{5, 10}, {12, 15}}},
        ExcludeCase{"5-10,-15", false, {}},  // an element that begins with a dash
        ExcludeCase{"-5", false, {}}, ExcludeCase{"3,-5", false, {}}, ExcludeCase{"", false, {}},
        ExcludeCase{"   ", false, {}}, ExcludeCase{"0", false, {}}, ExcludeCase{",5", false, {}},
        ExcludeCase{"5,,6", false, {}}, ExcludeCase{"A", false, {}}, ExcludeCase{"5,A", false, {}},
        // A range that marks nothing leaves its end to be read as a number.
        ExcludeCase{"9-3", true, {{3, 3}}}, ExcludeCase{"9-3,7", true, {{7, 7}}},
        ExcludeCase{"5-", false, {}}, ExcludeCase{"5-,7", true, {{7, 7}}},
        ExcludeCase{"100-40000", false, {}}, ExcludeCase{"100-32760", true, {{100, 32760}}},
        ExcludeCase{"32760", true, {{3276, 3276}}},  // four characters are read
        ExcludeCase{"1-32761", false, {}}, ExcludeCase{"0-5", false, {}},
        ExcludeCase{"0-0", false, {}}, ExcludeCase{"5-0", false, {}},  // marks nothing, then area 0
        // A trailing comma ends the list.
        ExcludeCase{"5,", true, {{5, 5}}}, ExcludeCase{"5-7,", true, {{5, 7}}},
        ExcludeCase{"9-3,", true, {{3, 3}}},
        // Whole parts before separators, rounding half to even at the end.
        ExcludeCase{"2.5", true, {{2, 2}}}, ExcludeCase{"3.5", true, {{4, 4}}},
        ExcludeCase{"0.5", false, {}}, ExcludeCase{"1.9,", true, {{1, 1}}},
        ExcludeCase{"1.9-3.9", true, {{1, 4}}},  // the end 3.9 rounds to 4 when read again
        ExcludeCase{"+4,+6-+8", true, {{4, 4}, {6, 8}}},
        ExcludeCase{"3x,7", true, {{3, 3}, {7, 7}}},
        ExcludeCase{"12-15,12-20,1-3", true, {{1, 3}, {12, 20}}},
        ExcludeCase{"20-30,25-27", true, {{20, 30}}},
        // Separators too far in.
        ExcludeCase{"1.25,3", false, {}}, ExcludeCase{"12.5-20", false, {}},
        ExcludeCase{"1,2,3,4,5", true, {{1, 5}}}, ExcludeCase{"1,2,3,-", false, {}}));

TEST(ExcludeListLines, TwoLinesAddTheirMarks) {
  auto areas = std::make_unique<ExcludedAreas>();
  areas->fill(0);
  ASSERT_TRUE(ParseExcludeList("5", *areas));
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
  wide += "9";
  ASSERT_TRUE(ParseExcludeList(wide, *areas));
  EXPECT_EQ(MarkedAreas(*areas), Expand({{1, 32760}}));

  areas->fill(0);
  std::string singles;
  for (int i = 0; singles.size() < (1u << 20); ++i) singles += std::to_string(1 + i % 999) + " , ";
  singles += "999";
  ASSERT_TRUE(ParseExcludeList(singles, *areas));
  EXPECT_EQ(MarkedAreas(*areas), Expand({{1, 999}}));

  // A huge number is read from its first characters only.
  areas->fill(0);
  ASSERT_TRUE(ParseExcludeList(std::string(1u << 20, '9'), *areas));
  EXPECT_EQ(MarkedAreas(*areas), (std::vector<int>{9999}));
  EXPECT_FALSE(ParseExcludeList("1-" + std::string(1u << 20, '9'), *areas));
  EXPECT_FALSE(ParseExcludeList(std::string(1u << 20, '-'), *areas));
}

}  // namespace
}  // namespace freshet
