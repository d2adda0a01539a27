/*
 * Checks how OUTFILE= values are parsed and which lines are taken. A table of SpecCase rows drives
 * one parameterized test, which parses each row's value and compares every field that the parser
 * sets. A separate test covers the limit on the count and the position of the drive root.
 */
#include "common/output_spec.h"

#include <gtest/gtest.h>

namespace freshet {
namespace {

// One input value and the spec expected of it. The rows fill the fields by position, and the four
// flags stand side by side, so two of them swapped would still compile.
struct SpecCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of ASCII
  // letters and digits, as GoogleTest asks.
  const char* name;
  const char* value;  // as the reader hands it over: in capitals, leading blanks gone
  const char* text;
  const char* bulletin;
  // Keeps the blanks that end the name: two blanks before /PAUSE give "  /PAUSE".
  const char* options;
  bool clear_first;
  bool pause_after;
  bool colour_codes;
  bool rip_header;
  const char* odd_word;
};

class OutputSpecTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(OutputSpecTest, ReadsTheLineAsTheBulletinFormatDoes) {
  const SpecCase& c = GetParam();
  const OutputSpec spec = ParseOutputSpec(c.value);
  // The left side is a std::string, so the characters are compared, not the row's pointer. EXPECT
  // lets the later fields be checked after one has failed.
  EXPECT_EQ(spec.text, c.text);
  EXPECT_EQ(spec.name, c.bulletin);
  EXPECT_EQ(spec.options, c.options);
  EXPECT_EQ(spec.clear_first, c.clear_first);
  EXPECT_EQ(spec.pause_after, c.pause_after);
  EXPECT_EQ(spec.colour_codes, c.colour_codes);
  EXPECT_EQ(spec.rip_header, c.rip_header);
  EXPECT_EQ(spec.odd_word, c.odd_word);
}

// In BlankInTheName the name stops at the first blank, so "C:\NEW" is the bulletin, FILES.TXT is
// the odd word, and /CLS still clears. The lambda at the end names each test after its row instead
// of its index.
INSTANTIATE_TEST_SUITE_P(
    Lines, OutputSpecTest,
    ::testing::Values(
        SpecCase{"NameAlone", "C:\\BBS\\NEW.TXT", "C:\\BBS\\NEW.TXT", "C:\\BBS\\NEW.TXT", "", false,
                 false, false, false, ""},
        SpecCase{"BothOptions", "C:\\BBS\\NEW.BBS /CLS /PAUSE", "C:\\BBS\\NEW.BBS /CLS /PAUSE",
                 "C:\\BBS\\NEW.BBS", " /CLS /PAUSE", true, true, true, false, ""},
        SpecCase{"PauseBeforeClear", "C:\\NEW.TXT /PAUSE /CLS", "C:\\NEW.TXT /PAUSE /CLS",
                 "C:\\NEW.TXT", " /PAUSE /CLS", true, true, false, false, ""},
        SpecCase{"OuterBlanksGoneInnerKept", "C:\\X.BBS  /PAUSE  ", "C:\\X.BBS  /PAUSE",
                 "C:\\X.BBS", "  /PAUSE", false, true, true, false, ""},
        // An option word that merely begins with one counts as it.
        SpecCase{"ClearWithMore", "C:\\NEW.TXT /CLSX", "C:\\NEW.TXT /CLSX", "C:\\NEW.TXT", " /CLSX",
                 true, false, false, false, "/CLSX"},
        SpecCase{"PauseWithMore", "C:\\NEW.TXT /PAUSEX", "C:\\NEW.TXT /PAUSEX", "C:\\NEW.TXT",
                 " /PAUSEX", false, true, false, false, "/PAUSEX"},
        SpecCase{"BothInOneWord", "C:\\NEW.TXT /CLS/PAUSE", "C:\\NEW.TXT /CLS/PAUSE", "C:\\NEW.TXT",
                 " /CLS/PAUSE", true, true, false, false, "/CLS/PAUSE"},
        SpecCase{"NoOption", "C:\\NEW.TXT /CLEAR", "C:\\NEW.TXT /CLEAR", "C:\\NEW.TXT", " /CLEAR",
                 false, false, false, false, "/CLEAR"},
        SpecCase{"FirstOddWordOfSeveral", "C:\\NEW.TXT /CLS /X /Y", "C:\\NEW.TXT /CLS /X /Y",
                 "C:\\NEW.TXT", " /CLS /X /Y", true, false, false, false, "/X"},
        SpecCase{"BlankInTheName", "C:\\NEW FILES.TXT /CLS", "C:\\NEW FILES.TXT /CLS", "C:\\NEW",
                 " FILES.TXT /CLS", true, false, false, false, "FILES.TXT"},
        // The colour codes look at the whole line, the RIP header at the
        // name's end only.
        SpecCase{"ColourFromTheOptions", "C:\\B.TXT X.BBS", "C:\\B.TXT X.BBS", "C:\\B.TXT",
                 " X.BBS", false, false, true, false, "X.BBS"},
        SpecCase{"RipBulletin", "C:\\NEW.RIP", "C:\\NEW.RIP", "C:\\NEW.RIP", "", false, false, true,
                 true, ""},
        SpecCase{"RipInsideTheName", "C:\\NEW.RIPS", "C:\\NEW.RIPS", "C:\\NEW.RIPS", "", false,
                 false, true, false, ""},
        SpecCase{"RipOnlyInTheOptions", "C:\\NEW.TXT /CLS.RIP", "C:\\NEW.TXT /CLS.RIP",
                 "C:\\NEW.TXT", " /CLS.RIP", true, false, true, false, "/CLS.RIP"}),
    [](const ::testing::TestParamInfo<SpecCase>& info) { return std::string(info.param.name); });

// The count is of lines accepted earlier, so 9 still admits the tenth line and 10 refuses the
// next.
TEST(OutfileValue, TakenWithAFullPathUpToTenLines) {
  EXPECT_EQ(ReadOutfileValue("C:\\NEW.TXT", 0).fate, OutfileFate::kTaken);
  EXPECT_EQ(ReadOutfileValue("C:\\NEW.TXT", 9).fate, OutfileFate::kTaken);
  EXPECT_EQ(ReadOutfileValue("C:\\NEW.TXT", 10).fate, OutfileFate::kTooMany);
  // The root must be found at index 1. It is at 2 in "CC:\NEW.TXT", at 0 in ":\X", and nowhere in
  // the others, the empty value included.
  for (const char* skipped :
       {"NEW.TXT", "\\BBS\\NEW.TXT", "C:NEW.TXT", "CC:\\NEW.TXT", ":\\X", ""}) {
    EXPECT_EQ(ReadOutfileValue(skipped, 0).fate, OutfileFate::kNoFullPath) << skipped;
  }
  // The first ":\" decides, wherever a later one is.
  EXPECT_EQ(ReadOutfileValue("X:\\A:\\B", 0).fate, OutfileFate::kTaken);
  // The search stops at index 2, so the second root, at 5, plays no part.
  EXPECT_EQ(ReadOutfileValue("AB:\\C:\\D", 0).fate, OutfileFate::kNoFullPath);
  // A skipped line is still read, for its warning.
  EXPECT_EQ(ReadOutfileValue("NEW.TXT /CLS", 0).spec.name, "NEW.TXT");
}

}  // namespace
}  // namespace freshet
