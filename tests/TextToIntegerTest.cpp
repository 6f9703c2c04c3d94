/*
 * Pins down how TextToInteger turns UTF-16 text into a signed 16-bit number, through tables of
 * text and expected value. It reads the longest leading number, gives 0 where there is none, and
 * throws OverflowError once the value leaves the range.
 */
#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

using ID3Module::OverflowError;
using ID3Module::TextToInteger;

// Blanks are skipped even between digits, and halves round to the even neighbour: 2.5 gives 2, but
// 13.5 gives 14. Rounding comes after the exponent, so 15e-1 is 1.5 and gives 2. Texts with a zero
// character carry an explicit length, since a plain literal would end there.
TEST(TextToInteger, TakesTheLeadingNumber)
{
    // clang-format off
    const std::pair<std::u16string, std::int16_t> cases[] = {
        {u"", 0},           {u"abc", 0},       {u"1999", 1999},    {u"  42  ", 42},       {u"1 9\t9\n9", 1999},
        {u"5/12", 5},       {u"12abc", 12},    {u"-7", -7},        {u"+7", 7},            {u"- 7", -7},
        {u"007", 7},        {u".5", 0},        {u"0.51", 1},       {u"1.5", 2},           {u"2.5", 2},
        {u"-2.5", -2},      {u"-3.5", -4},     {u"2.50001", 3},    {u"2.4999", 2},        {u"12.5", 12},
        {u"13.5", 14},      {u"1.2.3", 1},     {u"1e2", 100},      {u"1E+2", 100},        {u"15e-1", 2},
        {u"25E-1", 2},      {u"1e", 1},        {u"1e+", 1},        {u"3e-99999999999", 0}, {u"0e99999999999", 0},
        {u"0.000001e6", 1}, {u"32767", 32767}, {u"-32768", -32768}, {u"32767.4", 32767},  {u"-32768.5", -32768},
        {std::u16string(u"19\0\0", 4), 19},    {std::u16string(u"\0" u"19", 3), 0},        {u"１９", 0},
        {u".", 0},          {u"-", 0},         {u"e5", 0},         {u"00000000000000000000042", 42},
    };
    // clang-format on
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TextToInteger(text), value) << std::string(text.begin(), text.end());
}

// Up to 16 bits the digits are a bit pattern, so &HFFFF is -1; eight hex digits are read as a
// signed 32-bit value, so &HFFFF8000 is -32768.
TEST(TextToInteger, ReadsHexadecimalAndOctalAfterTheirPrefix)
{
    // clang-format off
    const std::pair<std::u16string, std::int16_t> cases[] = {
        {u"&H1F", 31},       {u"&h1f", 31},      {u"&HFF", 255},      {u"&H7FFF", 32767},    {u"&H8000", -32768},
        {u"&HFFFF", -1},     {u"&HFFFFFFFF", -1}, {u"&HFFFF8000", -32768}, {u"&H00007FFF", 32767}, {u"&H1FG", 31},
        {u"&H", 0},          {u"&O17", 15},      {u"&o17", 15},       {u"&O177777", -1},     {u"&O37777777777", -1},
        {u"&O78", 7},        {u"& H 1 0", 16},   {u"&X10", 0},        {u"&", 0},
    };
    // clang-format on
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TextToInteger(text), value) << std::string(text.begin(), text.end());
}

TEST(TextToInteger, OutOfRangeIsAnOverflow)
{
    // Range is checked after rounding: 32767.5 goes to the even 32768 and fails, while -32768.5 in
    // the first table goes to -32768 and passes. &H0000FFFF fails where &HFFFF does not, because
    // the leading zeros make it a 32-bit 65535.
    for (std::u16string text :
         {u"32768", u"-32769", u"32767.5", u"-32768.6", u"4E99", u"1e5", u"100000", u"99999999999999999999", u"&H10000",
          u"&H0000FFFF", u"&H123456789", u"&O777777", u"&O77777777777"})
        EXPECT_THROW(TextToInteger(text), OverflowError) << std::string(text.begin(), text.end());
}
