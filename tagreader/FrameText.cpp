#include "FrameText.h"

#include <algorithm>
#include <string>

namespace ID3Module {

namespace {

constexpr std::uint8_t encodingCodePage = 0;
constexpr std::uint8_t encodingUTF16 = 1;

// Bytes from a 1-based cursor to the end of the body; a cursor outside the
// body (one past its end is inside: nothing is left) is a range error.
std::span<const std::uint8_t> RestOfFrame(std::span<const std::uint8_t> frameData, std::int32_t frameCursor)
{
    if (frameCursor < 1 || static_cast<std::size_t>(frameCursor) - 1 > frameData.size())
        throw RangeError("frame cursor " + std::to_string(frameCursor) + " outside a body of "
                         + std::to_string(frameData.size()) + " bytes");
    return frameData.subspan(static_cast<std::size_t>(frameCursor) - 1);
}

// The next `count` bytes, moving the cursor past them; where the body holds
// fewer, the cursor moves past what it holds and the call fails.
std::span<const std::uint8_t> TakeSpan(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                                       std::int32_t count)
{
    const auto rest = RestOfFrame(frameData, frameCursor);
    const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t taken = std::min(wanted, rest.size());
    frameCursor += static_cast<std::int32_t>(taken);
    if (taken < wanted)
        throw RangeError(std::to_string(wanted) + " bytes wanted, " + std::to_string(taken)
                         + " left in the frame body");
    return rest.first(taken);
}

// Single bytes through the code page, ended by a zero or the body's end.
std::u16string DecodeCodePageText(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                                  CodePageConverter& toText)
{
    const auto rest = RestOfFrame(frameData, frameCursor);
    const auto terminator = std::ranges::find(rest, std::uint8_t{0});
    const auto length = static_cast<std::size_t>(terminator - rest.begin());
    const bool terminated = terminator != rest.end();
    frameCursor += static_cast<std::int32_t>(length + (terminated ? 1 : 0));
    return toText(rest.first(length));
}

// An optional byte-order mark, then 2-byte units ended by 00 00 or the
// body's end; an odd last byte is dropped. Units pass unchecked.
std::u16string DecodeUTF16Text(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor)
{
    const auto rest = RestOfFrame(frameData, frameCursor);
    if (rest.size() < 2) {
        frameCursor += static_cast<std::int32_t>(rest.size());
        return {};
    }
    // 00 00 where the mark belongs is the terminator of an empty value
    // written without one, as LAME and id3lib write a comment's empty
    // description. Taken as the mark, it would pull the next value in.
    if (rest[0] == 0 && rest[1] == 0) {
        frameCursor += 2;
        return {};
    }
    // Writers that leave the mark out (older libavformat, among others)
    // write little-endian units; their first unit is the first character.
    const bool bigEndian = rest[0] == 0xFE && rest[1] == 0xFF;
    const bool marked = bigEndian || (rest[0] == 0xFF && rest[1] == 0xFE);
    std::u16string text;
    std::size_t i = marked ? 2 : 0;
    for (; i + 1 < rest.size(); i += 2) {
        const std::uint8_t b1 = rest[i], b2 = rest[i + 1];
        if (b1 == 0 && b2 == 0) {
            frameCursor += static_cast<std::int32_t>(i + 2);
            return text;
        }
        text += static_cast<char16_t>(bigEndian ? b1 << 8 | b2 : b2 << 8 | b1);
    }
    frameCursor += static_cast<std::int32_t>(rest.size());
    return text;
}

}  // namespace

ByteRun TakeFrameBytes(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor, std::int32_t count)
{
    const auto taken = TakeSpan(frameData, frameCursor, count);
    return ByteRun(taken.begin(), taken.end());
}

std::u16string DecodeFrameText(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                               std::uint8_t encoding)
{
    CodePageConverter toText;
    return DecodeFrameText(frameData, frameCursor, encoding, toText);
}

std::u16string DecodeFrameText(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                               std::uint8_t encoding, CodePageConverter& toText)
{
    if (encoding == encodingFromFrame) encoding = TakeSpan(frameData, frameCursor, 1)[0];
    if (encoding == encodingCodePage) return DecodeCodePageText(frameData, frameCursor, toText);
    if (encoding == encodingUTF16) return DecodeUTF16Text(frameData, frameCursor);
    return {};
}

}  // namespace ID3Module
