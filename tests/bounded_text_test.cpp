/*
 * Pins down the in-memory form of length-prefixed text: one length byte followed by a fixed run of
 * characters. Assign cuts what does not fit and writes only the characters it stores, View and
 * Length never read past the maximum, and Compare orders by unsigned bytes.
 */
#include "text/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "text/working.h"

namespace {

TEST(BoundedText, LayoutIsLengthByteThenCharacters) {
  static_assert(sizeof(text::BoundedText<30>) == 31);
  static_assert(sizeof(text::BoundedText<60>) == 61);
  text::BoundedText<30> text;
  text.Assign("ABC");
  unsigned char bytes[31];
  std::memcpy(bytes, &text, sizeof bytes);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 'A');
  EXPECT_EQ(bytes[3], 'C');
}

TEST(BoundedText, StoringKeepsTheBytesBehindTheNewLength) {
  text::BoundedText<30> text;
  text.Assign("LONGER TEXT");
  text.Assign("ab");
  EXPECT_EQ(text.View(), "ab");
  // Reads past the new length of 2: "ab" has replaced "LO", and the other nine characters of the
  // first Assign must survive.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.chars), 11), "abNGER TEXT");
}

TEST(BoundedText, LongerTextIsCutToTheMaximum) {
  text::BoundedText<30> text;
  text.Assign(std::string(45, 'x'));
  EXPECT_EQ(text.length, 30);
  EXPECT_EQ(text.View(), std::string(30, 'x'));
}

TEST(BoundedText, StoredLengthAboveTheMaximumReadsAsTheMaximum) {
  text::BoundedText<30> text;
  // Written directly, since Assign would cut to 30; a byte can hold 200, so the readers must clamp
  // it.
  text.length = 200;
  EXPECT_EQ(text.Length(), 30u);
  EXPECT_EQ(text.View().size(), 30u);
}

TEST(BoundedText, ComparesUnsignedBytesWithPrefixFirst) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    int sign;
  };
  const Case cases[] = {
      {"equal", "1", "1", 0},
      {"digit order", "0", "1", -1},
      {"prefix sorts first", "1", "12", -1},
      {"empty before all", "", "\x01", -1},
      {"no input mark before 1", std::string(1, '\0'), "1", -1},
      {"high byte is above ascii", "\xE9", "z", 1},
      {"4 after 3", "4", "3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = text::Compare(text::MakeText<80>(c.a), c.b);
    // Reduces the result to its sign, as its size is not part of the contract.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST(BoundedText, NoInputMarkIsOneZeroCharacter) {
  const text::Text80 mark = text::NoInputMark();
  EXPECT_EQ(mark.length, 1);
  EXPECT_EQ(mark[0], 0);
  EXPECT_TRUE(text::IsNoInputMark(mark));
  EXPECT_FALSE(text::IsNoInputMark(text::MakeText<80>(" ")));
}

}  // namespace
