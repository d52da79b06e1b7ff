/*
 * Checks conversion between text and numbers in both directions. TextToNumber returns the value
 * and hands back an error code through its second argument, while ConvertToEntryIndex leaves its
 * results in the shared text::EntryIndex and text::NumberError, so those are read straight after
 * the call they belong to.
 */
#include "input/number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
  const char* name;
  std::string text;
  std::int32_t value;
  // 0 means success; every row with another code also expects the value 0.
  int error;
};

TEST(NumberConversion, TextToNumberForms) {
  const ConversionCase cases[] = {
      {"plain", "7", 7, 0},
      {"leading zero", "07", 7, 0},
      {"plus", "+7", 7, 0},
      {"leading blank", " 7", 7, 0},
      {"minus", "-5", -5, 0},
      {"minus zero", "-0", 0, 0},
      {"hex upper", "$F", 15, 0},
      {"hex lower", "$f", 15, 0},
      {"negative hex", "-$10", -16, 0},
      {"hex all bits is minus one", "$FFFFFFFF", -1, 0},
      {"largest decimal", "2147483647", 2147483647, 0},
      {"decimal past 32 bits", "2147483648", 0, 10},
      {"hex past 32 bits", "$100000000", 0, 10},
      {"trailing blank", "7 ", 0, 2},
      {"letter after digit", "1a", 0, 2},
      {"hex digit without dollar", "F", 0, 1},
      {"empty", "", 0, 1},
      {"blanks only", "  ", 0, 3},
      {"bare sign", "-", 0, 2},
      {"bare plus", "+", 0, 2},
      {"bare dollar", "$", 0, 2},
      {"sign then blank", "- 5", 0, 2},
      {"no input mark", std::string(1, '\0'), 0, 1},
      {"tab is not a blank", "\t5", 0, 1},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a code no row expects, so a conversion that never writes the error fails even
    // where 0 is expected.
    int error = -1;
    EXPECT_EQ(input::TextToNumber(c.text, error), c.value);
    EXPECT_EQ(error, c.error);
  }
}

TEST(NumberConversion, EntryIndexKeepsLow16BitsSigned) {
  // $FFFF is 65535, whose low 16 bits read as signed are -1; 65537 is 0x10001, which leaves 1.
  input::ConvertToEntryIndex(text::MakeText<80>("$FFFF"));
  EXPECT_EQ(text::EntryIndex, -1);
  EXPECT_EQ(text::NumberError, 0);
  input::ConvertToEntryIndex(text::MakeText<80>("65537"));
  EXPECT_EQ(text::EntryIndex, 1);
  // The index is still 1 from the call before, so the 0 shows that a failed conversion overwrites
  // it.
  input::ConvertToEntryIndex(text::NoInputMark());
  EXPECT_EQ(text::EntryIndex, 0);
  EXPECT_EQ(text::NumberError, 1);
}

TEST(NumberConversion, NumberToTextHasNoPadding) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"}, {5, "5"}, {90, "90"}, {-5, "-5"}, {-32768, "-32768"},
      {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    // Longer than any expected text, so leftover characters would show.
    text::Text80 out = text::MakeText<80>("junk that is longer");
    input::NumberToText(value, out);
    EXPECT_EQ(out.View(), text);
  }
}

}  // namespace
