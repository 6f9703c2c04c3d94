/*
 * Turns the text of a number into a 16-bit integer and throws OverflowError when the value does
 * not fit. TextToInteger first drops spaces, tabs and line feeds, then picks the parser by prefix:
 * RadixNumber for &H and &O, DecimalNumber for everything else. Both parsers stop quietly at the
 * first character they cannot use, so trailing text is ignored and text without a number gives 0.
 */
#include "ID3Module.h"

#include <algorithm>
#include <limits>
#include <string>

namespace ID3Module {

namespace {

[[noreturn]] void ThrowOverflow()
{
    throw OverflowError("number does not fit 16 bits");
}

std::int16_t CheckedInt16(std::int64_t value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        ThrowOverflow();
    return static_cast<std::int16_t>(value);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int RadixDigit(char16_t c, int radix)
{
    // Starting at radix lets a character that is no digit fail the same final test as an 8 in
    // octal.
    int value = radix;
    if (IsDigit(c))
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < radix ? value : -1;
}

// Hexadecimal or octal digits: as many as fit 16 bits are a 16-bit two's
// complement value, as many as fit 32 bits a 32-bit one; more overflow.
std::int16_t RadixNumber(std::u16string_view digits, int radix)
{
    const std::size_t maxDigits16 = radix == 16 ? 4 : 6;
    const std::size_t maxDigits32 = radix == 16 ? 8 : 11;
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (char16_t c : digits) {
        const int digit = RadixDigit(c, radix);
        if (digit < 0) break;
        // Leading zeros count too, so nine hexadecimal digits overflow whatever their value. The
        // cap also keeps value well within 64 bits.
        if (++count > maxDigits32) ThrowOverflow();
        value = value * radix + digit;
    }
    // &HFFFF gives -1, but &H0FFFF has five digits, is taken as the 32-bit value 65535 and
    // overflows. Six octal digits can exceed 16 bits, hence the test of the value.
    if (count <= maxDigits16 && value <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    if (value > 0xFFFFFFFF) ThrowOverflow();
    return CheckedInt16(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// A decimal number rounded exactly, halves to even: the value is kept as
// its significant digits and the count of digits before the point.
std::int16_t DecimalNumber(std::u16string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    std::string digits;  // without leading zeros
    std::int64_t integerDigits = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (digits.empty() && c == u'0') {
                // 0.05 is kept as digits "5" with integerDigits -1.
                if (seenPoint) --integerDigits;
            } else {
                digits += static_cast<char>(c);
                if (!seenPoint) ++integerDigits;
            }
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Zero leaves before the exponent is looked at, so 0E99 is 0 and no overflow.
    if (!anyDigit || digits.empty()) return 0;

    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) negativeExponent = text[j++] == u'-';
        constexpr std::int64_t exponentCap = 1'000'000'000;  // far past any 16-bit value
        std::int64_t exponent = 0;
        // The cap keeps a long run of exponent digits from overflowing 64 bits.
        for (; j < text.size() && IsDigit(text[j]); ++j)
            exponent = std::min(exponentCap, exponent * 10 + (text[j] - u'0'));
        integerDigits += negativeExponent ? -exponent : exponent;
    }

    constexpr std::int64_t maxIntegerDigits = 5;  // 32768 has five
    if (integerDigits > maxIntegerDigits) ThrowOverflow();
    // A count of 0 goes on, since 0.6 still rounds to 1.
    if (integerDigits < 0) return 0;  // below 0.1

    const auto split = static_cast<std::size_t>(integerDigits);
    std::int64_t whole = 0;
    // Places beyond the stored digits are zeros: 12E2 has digits "12" and four integer digits,
    // giving 1200.
    for (std::size_t k = 0; k < split; ++k) whole = whole * 10 + (k < digits.size() ? digits[k] - '0' : 0);
    const char firstFraction = split < digits.size() ? digits[split] : '0';
    const bool restNonZero = split + 1 < digits.size()
                             && std::any_of(digits.begin() + static_cast<std::ptrdiff_t>(split) + 1, digits.end(),
                                            [](char c) { return c != '0'; });
    // 2.5 stays 2, 3.5 becomes 4, and 2.51 becomes 3 because a nonzero digit follows the 5.
    const bool roundUp = firstFraction > '5' || (firstFraction == '5' && (restNonZero || whole % 2 == 1));
    if (roundUp) ++whole;
    // Checked after rounding and with the sign applied: 32767.5 rounds to 32768 and overflows,
    // while -32768 fits.
    return CheckedInt16(negative ? -whole : whole);
}

}  // namespace

std::int16_t TextToInteger(std::u16string_view text)
{
    std::u16string compact;
    compact.reserve(text.size());
    std::ranges::copy_if(text, std::back_inserter(compact),
                         [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\n'; });
    const std::u16string_view number = compact;
    if (number.size() >= 2 && number[0] == u'&') {
        const char16_t prefix = number[1];
        if (prefix == u'H' || prefix == u'h') return RadixNumber(number.substr(2), 16);
        if (prefix == u'O' || prefix == u'o') return RadixNumber(number.substr(2), 8);
    }
    return DecimalNumber(number);
}

}  // namespace ID3Module
