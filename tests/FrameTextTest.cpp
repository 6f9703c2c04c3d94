/*
 * Checks the two functions that take a frame body apart: TakeFrameBytes for raw bytes and
 * DecodeFrameText for one text value. Both work on a cursor that counts from 1 and is left behind
 * what they took, so calls can follow one another through a body. DecodeFrameText gets the
 * encoding as an argument, or takes it from the body at the cursor when the argument is 255.
 */
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

using namespace ID3Module;
using testfiles::Bytes;
using testfiles::Hex;

// The cursor matters as much as the text. In 00 41 42 00 43 the encoding is at 1, the letters at 2
// and 3 and the terminator at 4, so the cursor ends at 5. An encoding other than 0 or 1 gives
// empty text and moves past nothing but an encoding byte taken from the body.
TEST(DecodeFrameText, DecodesOneValue)
{
    struct Case {
        const char* body;
        std::uint8_t encoding;
        std::u16string text;
        std::int32_t cursor;
    };
    // clang-format off
    const Case cases[] = {
        {"00 41 42 00 43", 255, u"AB", 5},
        {"00 00", 255, u"", 3},
        {"01 ff fe 41 00 42 00 00 00", 255, u"AB", 10},
        {"01 fe ff 00 41 00 42 00 00", 255, u"AB", 10},
        {"01 ff fe 00 00", 255, u"", 6},
        {"01 ff fe 00 41 00 00", 255, u"\u4100", 8},
        {"01 ff fe 41 00 00 42 00 00", 255, u"A\u4200", 10},
        {"01 41 00 42 00 00 00", 255, u"AB", 8},             // no mark: little-endian, nothing lost
        {"01 54 00 6f 00", 255, u"To", 6},
        {"01 00 00", 255, u"", 4},                            // empty, written without a mark
        {"01 00 00 ff fe 41 00 00 00", 255, u"", 4},
        {"01 00 41 42 00 00 00", 255, u"\u4100B", 8},         // only 00 00 ends a value at once
        {"01 ff fe 3d d8 00 de 00 00", 255, u"\U0001F600", 10},
        {"01 ff fe 00 d8 41 00 00 00", 255, std::u16string{char16_t(0xD800), u'A'}, 10},  // unpaired, kept
        {"03 41 00", 255, u"", 2},
        {"ff 41 00", 255, u"", 2},
        {"41 42 00", 2, u"", 1},
        {"00 82 a0 00", 255, u"あ", 5},
        {"41 42 00", 0, u"AB", 4},
        {"ff fe 41 00 00 00", 1, u"A", 7},
        // The end of the body ends a value as its terminator would.
        {"00 41 42", 255, u"AB", 4},
        {"01 ff fe 41 00 42", 255, u"A", 7},
        {"01 ff fe", 255, u"", 4},
        {"01 ff", 255, u"", 3},
        {"01 41", 255, u"", 3},                               // cut inside its first unit
        {"01", 255, u"", 2},
        {"00", 255, u"", 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        const Bytes body = Hex(c.body);
        std::int32_t cursor = 1;
        EXPECT_EQ(DecodeFrameText(body, cursor, c.encoding), c.text) << c.body;
        EXPECT_EQ(cursor, c.cursor) << c.body;
    }
}

TEST(DecodeFrameText, ReadsNothingOutsideTheBody)
{
    const Bytes body = Hex("00 41");
    // For two bytes the cursor may be 1 to 3, where 3 is the place behind the last byte.
    for (std::int32_t start : {0, -5, 4}) {
        std::int32_t cursor = start;
        EXPECT_THROW(DecodeFrameText(body, cursor, 0), RangeError) << start;
    }
    // With a given encoding this place would yield an empty value, as the last comment case
    // further down shows; with 255 a byte is needed.
    std::int32_t atEnd = 3;
    EXPECT_THROW(DecodeFrameText(body, atEnd, 255), RangeError);  // no encoding byte left
    EXPECT_EQ(atEnd, 3);
    std::int32_t empty = 1;
    EXPECT_THROW(DecodeFrameText(Bytes{}, empty, 255), RangeError);
}

TEST(TakeFrameBytes, TakesRawBytesOrFails)
{
    const Bytes body = Hex("00 65 6e 67 64 00");
    std::int32_t cursor = 2;
    EXPECT_EQ(TakeFrameBytes(body, cursor, 3), Hex("65 6e 67"));
    EXPECT_EQ(cursor, 5);

    const Bytes four = Hex("01 02 03 04");
    cursor = 4;
    EXPECT_EQ(TakeFrameBytes(four, cursor, 1), Hex("04"));
    EXPECT_EQ(cursor, 5);
    // Only one of the two bytes is there. The cursor has moved when the error comes, so a caller
    // cannot count on finding it unchanged after a failure.
    cursor = 4;
    EXPECT_THROW(TakeFrameBytes(four, cursor, 2), RangeError);
    EXPECT_EQ(cursor, 5);  // moved past the byte it could take
    cursor = 0;
    EXPECT_THROW(TakeFrameBytes(four, cursor, 1), RangeError);
}

// Follows the order of a comment frame: encoding byte, three language bytes, description, text.
TEST(DecodeFrameText, TakesACommentApartOnOneCursor)
{
    struct Case {
        const char* body;
        std::u16string description, text;
        std::int32_t cursor;
    };
    // Each UTF-16 value is checked for a mark of its own. In the third case the empty description
    // is the 00 00 at 5 and 6, the mark of the text stands at 7 and 8, its letters at 9 to 12 and
    // its terminator at 13 and 14, which leaves the cursor at 15.
    const Case cases[] = {
        {"00 65 6e 67 00 68 69 00", u"", u"hi", 9},
        {"01 65 6e 67 ff fe 00 00 ff fe 68 00 00 00", u"", u"h", 15},
        // LAME and id3lib: the empty description has no mark of its own.
        {"01 65 6e 67 00 00 ff fe 41 00 53 00 00 00", u"", u"AS", 15},
        {"01 65 6e 67 00 00 ff fe 41 00 53 00", u"", u"AS", 13},
        // Older libavformat: no mark on either value.
        {"01 65 6e 67 64 00 00 00 58 00 49 00 49 00 00 00", u"d", u"XII", 17},
        {"00 6a 70 6e 64 65 73 63 00 82 a0", u"desc", u"あ", 12},  // unterminated last text
        {"00 65 6e 67", u"", u"", 5},
    };
    for (const auto& c : cases) {
        const Bytes body = Hex(c.body);
        std::int32_t cursor = 1;
        // Read once and handed to both values: neither has an encoding byte of its own, so 255
        // would eat the first byte of the description.
        const std::uint8_t encoding = TakeFrameBytes(body, cursor, 1)[0];
        EXPECT_EQ(TakeFrameBytes(body, cursor, 3).size(), 3u);
        EXPECT_EQ(DecodeFrameText(body, cursor, encoding), c.description) << c.body;
        EXPECT_EQ(DecodeFrameText(body, cursor, encoding), c.text) << c.body;
        EXPECT_EQ(cursor, c.cursor) << c.body;
    }
}
