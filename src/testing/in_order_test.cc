/*
 * Checks InOrder against a table of texts with pieces in order, reversed, missing, repeated and
 * overlapping.
 */
#include "testing/in_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace freshet {
namespace {

struct OrderCase {
  const char* name;
  const char* text;
  std::vector<std::string> pieces;
  bool in_order;
};

// In "ABC" the match of "AB" ends at 2, so "BC", which starts at 1, is not found.
const OrderCase kOrderCases[] = {
    {"InOrder", "A.ZIP B.ZIP", {"A.ZIP", "B.ZIP"}, true},
    {"Reversed", "B.ZIP A.ZIP", {"A.ZIP", "B.ZIP"}, false},
    {"SecondMissing", "A.ZIP", {"A.ZIP", "B.ZIP"}, false},
    {"FirstMissing", "B.ZIP", {"A.ZIP", "B.ZIP"}, false},
    {"BothMissing", "", {"A.ZIP", "B.ZIP"}, false},
    {"OneOccurrenceForTwo", "A.ZIP", {"A.ZIP", "A.ZIP"}, false},
    {"Overlapping", "ABC", {"AB", "BC"}, false},
    {"NothingAsked", "", {}, true},
};

TEST(InOrder, NeedsEveryPieceFoundAfterTheOneBefore) {
  for (const OrderCase& c : kOrderCases) {
    // The name printed tells which row failed.
    EXPECT_EQ(static_cast<bool>(InOrder(c.text, c.pieces)), c.in_order) << c.name;
  }
}

}  // namespace
}  // namespace freshet
