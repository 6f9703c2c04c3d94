#include "CraftedTags.h"

#include <functional>

namespace testfiles {

namespace {

constexpr std::uint8_t unsynchronised = 0x80, extended = 0x40;

// `unit` again and again, to `size` bytes.
Bytes Repeated(const Bytes& unit, std::size_t size)
{
    Bytes bytes;
    bytes.reserve(size + unit.size());
    while (bytes.size() < size) bytes.insert(bytes.end(), unit.begin(), unit.end());
    bytes.resize(size);
    return bytes;
}

// One frame whose stored body is `body` as it stands, declaring `declared`
// delivered bytes: an unsynchronised body as a crafted file holds it.
Bytes StoredFrame(std::string_view id, const Bytes& body, std::size_t declared)
{
    return Ascii(id) + BigEndian32(static_cast<std::uint32_t>(declared)) + Hex("00 00") + body;
}

// Frames of `frame` one after another, as many as fit `size`.
Bytes Frames(const Bytes& frame, std::size_t size)
{
    return Repeated(frame, size / frame.size() * frame.size());
}

// An extended header declaring no padding, with a CRC.
const Bytes extendedHeader = Hex("00 00 00 0a 80 00 00 00 00 00 12 34 56 78");

struct Shape {
    const char* name;
    std::uint8_t flags;
    std::function<Bytes(std::size_t)> content;  // about that many bytes
};

const Shape shapes[] = {
    // Runs stored as they stand behind the unsynchronisation flag, in a
    // frame passed over and in one that is read.
    {"ff_run_unknown", unsynchronised, [](std::size_t n) { return StoredFrame("PRIV", Repeated(Hex("ff"), n), n); }},
    {"ff_run_title", unsynchronised,
     [](std::size_t n) { return StoredFrame("TIT2", Hex("00") + Repeated(Hex("ff"), n), n + 1); }},
    {"ff00_run_unknown", unsynchronised,
     [](std::size_t n) { return StoredFrame("PRIV", Repeated(Hex("ff 00"), n), n / 2); }},
    {"ffff00_run_unknown", unsynchronised,
     [](std::size_t n) { return StoredFrame("PRIV", Repeated(Hex("ff ff 00"), n), n / 3 * 2); }},
    {"ff00_run_title", unsynchronised,
     [](std::size_t n) { return StoredFrame("TIT2", Hex("00") + Repeated(Hex("ff 00"), n), n / 2 + 1); }},
    {"ff_run_unknown_extended", unsynchronised | extended,
     [](std::size_t n) { return extendedHeader + StoredFrame("PRIV", Repeated(Hex("ff"), n), n); }},
    // Padding, and frames as small as they come.
    {"zero_padding", 0, [](std::size_t n) { return Bytes(n, 0); }},
    {"zero_padding_unsynchronised", unsynchronised, [](std::size_t n) { return Bytes(n, 0); }},
    {"empty_unknown_frames", 0, [](std::size_t n) { return Frames(Frame("ABCD", {}), n); }},
    {"empty_unknown_frames_unsynchronised", unsynchronised, [](std::size_t n) { return Frames(Frame("ABCD", {}), n); }},
    {"one_byte_titles", 0, [](std::size_t n) { return Frames(Frame("TIT2", Hex("00")), n); }},
    {"one_byte_titles_unsynchronised", unsynchronised,
     [](std::size_t n) { return Frames(Frame("TIT2", Hex("ff")), n); }},
    {"shown_frames_again", 0,
     [](std::size_t n) {
         const Bytes shown =
             TextFrame("TIT2", "a") + Frame("TRCK", Hex("00 31")) + Frame("COMM", Hex("00 6a 70 6e 00 62"));
         return Frames(shown, n);
     }},
    // Texts that run to the end of the tag, in each encoding and code page
    // shape: ASCII, Shift-JIS pairs, bytes the code page does not define.
    {"text_ascii", 0, [](std::size_t n) { return Frame("TIT2", Hex("00") + Repeated(Ascii("a"), n)); }},
    {"text_shift_jis", 0, [](std::size_t n) { return Frame("TIT2", Hex("00") + Repeated(Hex("83 8d"), n)); }},
    {"text_undefined_bytes", 0, [](std::size_t n) { return Frame("TIT2", Hex("00") + Repeated(Hex("80"), n)); }},
    {"text_lead_bytes_cut", 0, [](std::size_t n) { return Frame("TIT2", Hex("00") + Repeated(Hex("83 20"), n)); }},
    {"text_utf16", 0, [](std::size_t n) { return Frame("TIT2", Hex("01 ff fe") + Repeated(Hex("42 30"), n)); }},
    {"text_utf16_no_mark", 0, [](std::size_t n) { return Frame("TIT2", Hex("01") + Repeated(Hex("41 00"), n)); }},
    {"text_unknown_encoding", 0, [](std::size_t n) { return Frame("TIT2", Hex("07") + Repeated(Ascii("a"), n)); }},
    {"comment_without_end", 0,
     [](std::size_t n) { return Frame("COMM", Hex("00 6a 70 6e") + Repeated(Hex("80"), n)); }},
    {"number_without_end", 0, [](std::size_t n) { return Frame("TYER", Hex("00") + Repeated(Ascii(" "), n)); }},
    {"text_undefined_bytes_unsynchronised", unsynchronised,
     [](std::size_t n) { return Unsynchronise(Frame("TIT2", Hex("00") + Repeated(Hex("ff e0"), n))); }},
};

}  // namespace

std::vector<CraftedTag> CraftedTags(std::size_t tagBytes)
{
    std::vector<CraftedTag> tags;
    for (const Shape& shape : shapes) tags.push_back({shape.name, Tag(3, shape.flags, shape.content(tagBytes))});
    return tags;
}

}  // namespace testfiles
