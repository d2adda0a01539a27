// Whether pieces of text stand in a text in the order given, each one found
// after the one before it. A piece that is missing fails the check, whatever
// the others: comparing the positions that find() returns would take a
// missing piece (npos) for one that comes last.
#ifndef FRESHET_TESTING_IN_ORDER_H_
#define FRESHET_TESTING_IN_ORDER_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace freshet {

inline ::testing::AssertionResult InOrder(std::string_view text,
                                          const std::vector<std::string>& pieces) {
  size_t from = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t at = text.find(pieces[i], from);
    if (at == std::string_view::npos) {
      const bool anywhere = text.find(pieces[i]) != std::string_view::npos;
      return ::testing::AssertionFailure()
             << '"' << pieces[i] << '"'
             << (anywhere ? " stands before \"" + pieces[i - 1] + "\"" : " is not in the text");
    }
    from = at + pieces[i].size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace freshet

#endif  // FRESHET_TESTING_IN_ORDER_H_
