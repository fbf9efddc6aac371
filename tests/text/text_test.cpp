// The text operations' edge behaviour, which every caller relies on.
#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TextLiterals, ChineseLiteralsAreGbkBytesAtRunTime) {
  const Text literal = "数据提交成功";
  const Text expected = "\xCA\xFD\xBE\xDD\xCC\xE1\xBD\xBB\xB3\xC9\xB9\xA6";
  EXPECT_EQ(literal, expected);
}

// One row per search: reverse picks FindTextReverse, and expected is a 1-based byte position, or
// -1 when nothing is found.
struct FindCase {
  bool reverse;
  Text t, s;
  FindOptions options;
  int expected;
};

TEST(FindText, FindsCharacterWiseFromStart) {
  // Forward from 2, the next match is at 4, and start 0 acts like no start. An empty needle is
  // found at 1 unless the start is past the end or the text is empty. In reverse, a match must lie
  // wholly before start: from 6, the match at 4 (ending at 6) is passed over and 1 is found, while
  // from 1 nothing is found.
  const FindCase cases[] = {
      {false, "abcabc", "abc", {}, 1},
      {false, "abcabc", "abc", {.start = 2}, 4},
      {false, "abcabc", "abc", {.start = 7}, -1},
      {false, "abcabc", "abc", {.start = 0}, 1},
      {false, "abcabc", "ABC", {}, -1},
      {false, "abcabc", "ABC", {.start = 2, .ignoreCase = true}, 4},
      {false, "abc", "", {}, 1},
      {false, "abc", "", {.start = 4}, -1},
      {false, "", "", {}, -1},
      // 0xB0 0x61 is one character: its trail byte is no 'a' to be found.
      {false,
       "\xB0"
       "a",
       "a",
       {},
       -1},
      {false,
       "\xB0"
       "aa",
       "a",
       {},
       3},
      {true, "abcabc", "abc", {}, 4},
      {true, "abcabc", "abc", {.start = 6}, 1},
      {true, "abcabc", "abc", {.start = 7}, 4},
      {true, "abcabc", "abc", {.start = 1}, -1},
      {true, "abcabc", "ABC", {.ignoreCase = true}, 4},
      {true, "a.b.c", ".", {.start = 4}, 2},
  };
  for (const auto& c : cases) {
    int found = c.reverse ? FindTextReverse(c.t, c.s, c.options) : FindText(c.t, c.s, c.options);
    // An unset start prints as -99, so a failure message tells an absent start from start 0.
    EXPECT_EQ(found, c.expected) << (c.reverse ? "reverse " : "") << c.t << " / " << c.s << " from "
                                 << c.options.start.value_or(-99);
  }
}

// A delimiter ends a piece, so a trailing one adds no empty piece but a doubled one does: "a,,b,"
// gives a, empty, b. An empty text gives no pieces, and an empty delimiter leaves the text whole.
TEST(SplitText, DelimitersEndPieces) {
  const struct {
    Text t, delimiter;
    TextArray expected;
  } cases[] = {
      {"a,,b,", ",", {"a", "", "b"}},
      {",a", ",", {"", "a"}},
      {"", ",", {}},
      {"a,b", "", {"a,b"}},
      {"a\r\nb\r\n\r\n", "\r\n", {"a", "b", ""}},
      // A trail byte that looks like the delimiter does not split.
      {"\x81,x,y", ",", {"\x81,x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.t, c.delimiter), c.expected) << c.t;
}

// start is 1-based and count caps the replacements: from 3 in aaaa only the last two change, and
// count 0 changes nothing. A nullopt replacement deletes the match, and an empty find leaves the
// text as it is.
TEST(ReplaceText, HonoursCaseStartAndCount) {
  const struct {
    Text t, find;
    std::optional<Text> replacement;
    ReplaceOptions options;
    Text expected;
  } cases[] = {
      {"aAa", "a", "b", {.caseSensitive = false}, "bbb"},
      {"aAa", "a", "b", {}, "bAb"},
      {"aaaa", "a", "b", {.start = 3}, "aabb"},
      {"aaaa", "a", "b", {.count = 2}, "bbaa"},
      {"aaaa", "a", "b", {.count = 0}, "aaaa"},
      {"aaaa", "a", "b", {.start = 5}, "aaaa"},
      {"abc", "b", std::nullopt, {}, "ac"},
      {"", "a", "b", {}, ""},
      {"abc", "", "x", {}, "abc"},
      // The scan resumes behind the match, never inside the inserted text.
      {"aa", "a", "aa", {}, "aaaa"},
      {"\xB0"
       "a"
       "a",
       "a",
       "b",
       {},
       "\xB0"
       "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceText(c.t, c.find, c.replacement, c.options), c.expected)
        << c.t << " / " << c.find;
  }
}

TEST(TrimText, RemovesHalfAndFullWidthSpacesOnly) {
  const Text fullWidthSpace = "\xA1\xA1";
  EXPECT_EQ(TrimText(fullWidthSpace + " x " + fullWidthSpace), "x");
  EXPECT_EQ(TrimText("\tx\t"), "\tx\t");
  EXPECT_EQ(TrimText("\r\n x \r\n"), "\r\n x \r\n");
  EXPECT_EQ(TrimText("   "), "");
  EXPECT_EQ(TrimText(""), "");
  // The last character's trail byte 0xA1 is no half of a full-width space.
  EXPECT_EQ(TrimText("x\xB0\xA1\xA1"), "x\xB0\xA1\xA1");
}

TEST(CaseChange, LeavesDoubleByteCharactersWhole) {
  // 0xB0 0x41: a double-byte character whose trail byte is the code of 'A'.
  EXPECT_EQ(ToLower("ABC\xB0\x41"), "abc\xB0\x41");
  EXPECT_EQ(ToUpper("abc\xB0\x61z"), "ABC\xB0\x61Z");
}

// Full-width digits, sign and space read like their ASCII forms. The value wraps instead of
// saturating: 4294967297 is 2^32 + 1, so it reads as 1.
TEST(TextToInt, ReadsLeadingNumber) {
  const struct {
    Text t;
    int expected;
  } cases[] = {
      {"  -12ab", -12},
      {"\xA3\xB1\xA3\xB2", 12},  // full-width 1 2
      {"\xA3\xAD\xA3\xB5", -5},  // full-width minus 5
      {"\xA1\xA1+7", 7},         // full-width space, then +7
      {"", 0},
      {"abc", 0},
      {"\t\n\v\f\r 42", 42},
      {"98800", 98800},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},  // wraps modulo 2^32
      {"4294967297", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.t), c.expected) << c.t;
  // The double overload truncates toward zero: -3.9 gives -3, not -4.
  EXPECT_EQ(TextToInt(-3.9), -3);
  EXPECT_EQ(TextToInt(3.9), 3);
}

TEST(NumberAndCharacter, Conversions) {
  EXPECT_EQ(NumberToText(-5), "-5");
  EXPECT_EQ(NumberToText(0.1), "0.1");
  EXPECT_EQ(NumberToText(1e20), "1e+20");
  // ToByte keeps the low eight bits: 300 - 256 = 44, and -1 becomes 255.
  EXPECT_EQ(ToByte(300), 44);
  EXPECT_EQ(ToByte(-1), 255);
  // CharCode reads the first byte as signed, so 0xFF gives -1 and 0x80 gives -128.
  EXPECT_EQ(CharCode("\xFF"), -1);
  EXPECT_EQ(CharCode("\x80"), -128);
  EXPECT_EQ(CharCode(""), 0);
  EXPECT_EQ(CharFromCode(0), "");
  EXPECT_EQ(CharFromCode(65), "A");
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(0), "");
  EXPECT_TRUE(TextStartsWith("abc", ""));
  EXPECT_TRUE(TextStartsWith("abc", "ab"));
  EXPECT_FALSE(TextStartsWith("ab", "abc"));
}

// TextMid counts from 1 and yields nothing from start 0, whereas BytesMid gives the first two
// bytes for (0, 2). Lengths past the end are cut short, and starts past the end or negative
// lengths give empty results.
TEST(Cuts, TextCutsAndByteCutsDifferAtStartZero) {
  EXPECT_EQ(TextMid("abc", 0, 2), "");
  EXPECT_EQ(BytesMid(TextToBytes("abc"), 0, 2), TextToBytes("ab"));
  EXPECT_EQ(TextMid("abc", 2, 5), "bc");
  EXPECT_EQ(TextMid("abc", 4, 1), "");
  EXPECT_EQ(TextLeft("abc", 5), "abc");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", 0), "");
  EXPECT_EQ(BytesMid(TextToBytes("abc"), 3, 9), TextToBytes("c"));
  EXPECT_EQ(BytesMid(TextToBytes("abc"), 5, 1), ByteSet());
  EXPECT_EQ(BytesLeft(TextToBytes("abc"), -2), ByteSet());
  EXPECT_EQ(BlankBytes(2), (ByteSet{0, 0}));
}

TEST(Bytes, TextStopsAtZeroByte) {
  // The zero byte counts in the byte set's length of 4, but conversion to text stops before it.
  ByteSet bytes = JoinBytes({TextToBytes("ab"), TextToBytes(std::uint8_t{0}), TextToBytes("c")});
  EXPECT_EQ(BytesLength(bytes), 4);
  EXPECT_EQ(BytesToText(bytes), "ab");
}

TEST(RandomInRange, DrawsUniformlyOverWholeRange) {
  SeedRandom();
  int highest = 0;
  for (int i = 0; i < 2000; ++i) {
    int r = RandomInRange(0, 98800);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 98800);
    highest = std::max(highest, r);
  }
  // For uniform draws, the chance that all 2000 stay at or below 90000 is about 0.911 to the power
  // 2000, which is vanishingly small.
  EXPECT_GT(highest, 90000);
}

TEST(RandomInRange, BoundRules) {
  SeedRandom(1);
  EXPECT_EQ(RandomInRange(7, 7), 7);
  EXPECT_EQ(RandomInRange(-5, 0), 0);
  for (int i = 0; i < 200; ++i) {
    // Bounds given high first are swapped, so every draw falls within 100 to 500.
    int swapped = RandomInRange(500, 100);
    EXPECT_GE(swapped, 100);
    EXPECT_LE(swapped, 500);
  }
  int wide = RandomInRange();
  EXPECT_GE(wide, 0);
  EXPECT_LT(wide, INT_MAX);
}

TEST(SeedRandom, SameSeedSameDraws) {
  SeedRandom(42);
  int first = RandomInRange(0, 1000000);
  SeedRandom(42);
  EXPECT_EQ(RandomInRange(0, 1000000), first);
}

// Two clock seedings in quick succession must still give different draws; four draws each make an
// accidental match unlikely.
TEST(SeedRandom, TwoClockSeedingsInOneMillisecondDiffer) {
  SeedRandom();
  std::vector<int> a, b;
  for (int i = 0; i < 4; ++i) a.push_back(RandomInRange(0, 1000000));
  SeedRandom();
  for (int i = 0; i < 4; ++i) b.push_back(RandomInRange(0, 1000000));
  EXPECT_NE(a, b);
}

}  // namespace
