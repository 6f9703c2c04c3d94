#include "FrameText.h"
#include "ID3Module.h"
#include "TagByteStream.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ID3Module {

namespace {

constexpr std::int64_t headerSize = 10;
constexpr std::int64_t frameHeaderSize = 10;

// Four big-endian bytes, of which the low `bitsPerByte` bits count: 7 for
// the synchsafe tag size, 8 for every other number.
constexpr std::uint32_t BigEndianValue(std::span<const std::uint8_t, 4> bytes, int bitsPerByte)
{
    const unsigned mask = (1u << bitsPerByte) - 1;
    return (bytes[0] & mask) << 3 * bitsPerByte | (bytes[1] & mask) << 2 * bitsPerByte
           | (bytes[2] & mask) << bitsPerByte | (bytes[3] & mask);
}

enum class FrameKind : std::uint8_t { Text, Number, Comment };

constexpr std::uint32_t PackID(std::span<const std::uint8_t, 4> id)
{
    return std::uint32_t{id[0]} << 24 | std::uint32_t{id[1]} << 16 | std::uint32_t{id[2]} << 8 | id[3];
}

constexpr std::uint32_t PackID(const char (&id)[5])
{
    return PackID(std::array{static_cast<std::uint8_t>(id[0]), static_cast<std::uint8_t>(id[1]),
                             static_cast<std::uint8_t>(id[2]), static_cast<std::uint8_t>(id[3])});
}

struct KnownFrame {
    std::uint32_t id;
    FrameKind kind;
    using TextField = std::u16string ID3v2Tag::*;
    using NumberField = std::int16_t ID3v2Tag::*;
    TextField text = nullptr;
    NumberField number = nullptr;
};

constexpr std::array knownFrames{
    KnownFrame{PackID("TALB"), FrameKind::Text, &ID3v2Tag::Album},
    KnownFrame{PackID("TCON"), FrameKind::Text, &ID3v2Tag::Genre},
    KnownFrame{PackID("TIT1"), FrameKind::Text, &ID3v2Tag::Series},
    KnownFrame{PackID("TIT2"), FrameKind::Text, &ID3v2Tag::Title},
    KnownFrame{PackID("TIT3"), FrameKind::Text, &ID3v2Tag::Subtitle},
    KnownFrame{PackID("TPE1"), FrameKind::Text, &ID3v2Tag::Performer},
    KnownFrame{PackID("TPE2"), FrameKind::Text, &ID3v2Tag::Band},
    KnownFrame{PackID("TPE3"), FrameKind::Text, &ID3v2Tag::Conductor},
    KnownFrame{PackID("TPE4"), FrameKind::Text, &ID3v2Tag::Remix},
    KnownFrame{PackID("TRCK"), FrameKind::Number, nullptr, &ID3v2Tag::Track},
    KnownFrame{PackID("TYER"), FrameKind::Number, nullptr, &ID3v2Tag::Year},
    KnownFrame{PackID("COMM"), FrameKind::Comment},
};

// Every frame of a tag is looked up, so the known IDs are indexed by a
// multiplicative hash into slots they fill alone (checked as it compiles):
// one multiplication and one comparison per frame.
constexpr std::size_t slotBits = 6;

constexpr std::size_t SlotOf(std::uint32_t id)
{
    return static_cast<std::uint32_t>(id * 0x9E3779B1u) >> (32 - slotBits);
}

constexpr auto knownFrameSlots = [] {
    std::array<std::int8_t, std::size_t{1} << slotBits> slots{};
    slots.fill(-1);
    for (std::size_t i = 0; i < knownFrames.size(); ++i) {
        auto& slot = slots[SlotOf(knownFrames[i].id)];
        if (slot != -1) throw "two known frame IDs share a slot";
        slot = static_cast<std::int8_t>(i);
    }
    return slots;
}();

// Frame IDs are compared as bytes: in every supported code page the ASCII
// bytes, and only they, become ASCII characters, so this is the same as
// comparing the converted text.
const KnownFrame* FindKnownFrame(std::span<const std::uint8_t, 4> id)
{
    const std::uint32_t packed = PackID(id);
    const std::int8_t slot = knownFrameSlots[SlotOf(packed)];
    if (slot < 0) return nullptr;
    const KnownFrame& frame = knownFrames[static_cast<std::size_t>(slot)];
    return frame.id == packed ? &frame : nullptr;
}

// The shortest body a frame's layout can be read from: the encoding byte,
// and for a comment the language code too. A shorter one is passed over.
std::int64_t ShortestBody(FrameKind kind)
{
    return kind == FrameKind::Comment ? 4 : 1;
}

// A year or track number stored as one to four plain digits in the code
// page, ended by the body, a zero or an ASCII character that ends the
// number for TextToInteger too, with only ASCII up to the zero: what
// TextToInteger makes of its text, read without converting it (the code
// page is not even opened). Anything else gives -1.
std::int32_t ShortNumber(std::span<const std::uint8_t> frameData)
{
    constexpr std::size_t mostDigits = 4;  // 9999 fits
    const auto isDigit = [](std::uint8_t b) { return b >= '0' && b <= '9'; };
    // A point, an exponent or white space (which TextToInteger drops) could
    // carry the number on.
    const auto carriesOn = [](std::uint8_t b) {
        return b == '.' || b == 'E' || b == 'e' || b == ' ' || b == '\t' || b == '\n';
    };
    if (frameData.empty() || frameData[0] != 0) return -1;
    std::int32_t value = 0;
    std::size_t at = 1;
    for (; at < frameData.size() && at <= mostDigits + 1 && isDigit(frameData[at]); ++at)
        value = value * 10 + (frameData[at] - '0');
    if (at == 1 || at > mostDigits + 1 || (at < frameData.size() && carriesOn(frameData[at]))) return -1;
    for (; at < frameData.size() && frameData[at] != 0; ++at)
        if (frameData[at] >= 0x80) return -1;
    return value;
}

void FillField(ID3v2Tag& tag, const KnownFrame& frame, std::span<const std::uint8_t> frameData,
               CodePageConverter& toText)
{
    std::int32_t frameCursor = 1;
    switch (frame.kind) {
    case FrameKind::Text:
        tag.*frame.text = DecodeFrameText(frameData, frameCursor, encodingFromFrame, toText);
        break;
    case FrameKind::Number:
        if (const std::int32_t value = ShortNumber(frameData); value >= 0)
            tag.*frame.number = static_cast<std::int16_t>(value);
        else
            tag.*frame.number = TextToInteger(DecodeFrameText(frameData, frameCursor, encodingFromFrame, toText));
        break;
    case FrameKind::Comment: {
        const std::uint8_t encoding = TakeFrameBytes(frameData, frameCursor, 1)[0];
        TakeFrameBytes(frameData, frameCursor, 3);  // language
        // A stored 255 names no encoding, like any other unknown byte: both
        // texts are empty. Passed on, it would ask for one more encoding byte.
        if (encoding == encodingFromFrame) {
            tag.CommentDescription.clear();
            tag.Comment.clear();
            break;
        }
        tag.CommentDescription = DecodeFrameText(frameData, frameCursor, encoding, toText);
        tag.Comment = DecodeFrameText(frameData, frameCursor, encoding, toText);
        break;
    }
    }
}

struct ExtendedHeader {
    bool crcPresent = false;
    std::uint32_t crc = 0;
    std::uint32_t paddingSize = 0;
};

ExtendedHeader ReadExtendedHeader(FileHandle& file, std::int64_t& tagCursor, bool unsynchronisation)
{
    // size (4, unused), flags (2), padding size (4)
    const ByteRun fixed = ReadTagBytes(file, tagCursor, 10, unsynchronisation);
    ExtendedHeader header;
    header.crcPresent = IsBitSet(fixed[4], 7);
    header.paddingSize = BigEndianValue(std::span(fixed).subspan<6, 4>(), 8);
    if (header.crcPresent) {
        const ByteRun crc = ReadTagBytes(file, tagCursor, 4, unsynchronisation);
        header.crc = BigEndianValue(std::span(crc).first<4>(), 8);
    }
    return header;
}

// The ten bytes of the frame header at `tagCursor`, which must fit before
// `limit`: straight from the file's buffer when nothing is to be undone,
// else walked into `scratch`. Null when the file ends inside them.
const std::uint8_t* TakeFrameHeader(FileHandle& file, std::int64_t& tagCursor, std::int64_t limit,
                                    bool unsynchronisation, std::array<std::uint8_t, frameHeaderSize>& scratch)
{
    if (!unsynchronisation) {
        if (const auto window = file.Window(tagCursor); window.size() >= frameHeaderSize) {
            tagCursor += frameHeaderSize;
            return window.data();
        }
    }
    // The ID is stored as it is; size and flags as the tag's flag says.
    ConsumeTagBytes(file, tagCursor, 4, false, limit, scratch.data());
    if (ConsumeTagBytes(file, tagCursor, 6, unsynchronisation, limit, scratch.data() + 4) < 6) return nullptr;
    return scratch.data();
}

// The `size` body bytes at `tagCursor`, which must fit before `limit`,
// moving past them: straight from the file's buffer when nothing is to be
// undone, else delivered into `scratch`. False when the file ends inside.
bool TakeBody(FileHandle& file, std::int64_t& tagCursor, std::int64_t size, bool unsynchronisation, std::int64_t limit,
              ByteRun& scratch, std::span<const std::uint8_t>& body)
{
    if (!unsynchronisation && file.Holds(tagCursor, size)) {
        body = file.Window(tagCursor).first(static_cast<std::size_t>(size));
        tagCursor += size;
        return true;
    }
    scratch.resize(static_cast<std::size_t>(size));
    body = scratch;
    return ConsumeTagBytes(file, tagCursor, size, unsynchronisation, limit, scratch.data()) == size;
}

// The last text or comment frame of each known ID so far, by its place in
// knownFrames, not yet decoded: only the last one fills the field, and
// such a body, once it is long enough for its layout, decodes without
// failing, so the earlier ones need not be decoded at all.
struct WaitingFrames {
    struct Body {
        std::int64_t start = 0, size = 0, end = 0;  // stored positions; start 0: none
    };
    std::array<Body, knownFrames.size()> bodies{};
    int count = 0;

    void Wait(std::size_t frame, Body body)
    {
        count += bodies[frame].start == 0 ? 1 : 0;
        bodies[frame] = body;
    }
};

// Decodes the waiting frames, in file order. Those that have left the
// file's buffer come back in one fill, to the end of the last of them.
void DecodeWaiting(FileHandle& file, WaitingFrames& waiting, bool unsynchronisation, std::int64_t limit,
                   std::int64_t plannedEnd, ByteRun& scratch, CodePageConverter& toText, ID3v2Tag& tag)
{
    std::array<std::size_t, knownFrames.size()> order{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < knownFrames.size(); ++i)
        if (waiting.bodies[i].start != 0) order[count++] = i;
    const auto inFileOrder = std::span(order).first(count);
    std::ranges::sort(inFileOrder, {}, [&](std::size_t i) { return waiting.bodies[i].start; });
    if (count > 0) file.PlanReads(waiting.bodies[inFileOrder.back()].end + 1);  // and a look-ahead byte
    for (const std::size_t i : inFileOrder) {
        auto& [start, size, end] = waiting.bodies[i];
        std::int64_t tagCursor = start;
        std::span<const std::uint8_t> body;
        TakeBody(file, tagCursor, size, unsynchronisation, limit, scratch, body);  // whole before, whole again
        FillField(tag, knownFrames[i], body, toText);
        start = 0;
    }
    waiting.count = 0;
    file.PlanReads(plannedEnd);
}

// Walks the frames from `tagCursor` while it lies inside the frame area.
// The walk ends quietly at a frame that does not fit before the end of the
// area or of the file: nothing past the file is read or allocated for.
// Numbers are decoded as they come, since one that overflows ends the read
// there; texts wait until the walk is done, or until the buffer that holds
// them is about to be refilled.
void WalkFrames(FileHandle& file, std::int64_t tagCursor, std::int64_t frameAreaEnd, bool unsynchronisation,
                std::int64_t plannedEnd, ID3v2Tag& tag)
{
    const std::int64_t limit = std::min(frameAreaEnd, file.Length() + 1);
    std::array<std::uint8_t, frameHeaderSize> scratch;
    ByteRun frameData;
    CodePageConverter toText;
    WaitingFrames waiting;
    const auto beforeReading = [&](std::int64_t count) {
        if (waiting.count > 0 && !file.Holds(tagCursor, count))
            DecodeWaiting(file, waiting, unsynchronisation, limit, plannedEnd, frameData, toText, tag);
    };
    do {
        if (tagCursor + frameHeaderSize > limit) break;
        beforeReading(frameHeaderSize);
        // ID (4), size (4), flags (2)
        const std::uint8_t* header = TakeFrameHeader(file, tagCursor, limit, unsynchronisation, scratch);
        if (header == nullptr) break;
        const std::span<const std::uint8_t, 4> id(header, 4);
        const std::int64_t frameSize = BigEndianValue(std::span<const std::uint8_t, 4>(header + 4, 4), 8);
        const std::uint8_t formatFlags = header[9];
        // decompressed size, encryption method, group identifier
        const std::int64_t extraBytes = (IsBitSet(formatFlags, 7) ? 4 : 0) + (IsBitSet(formatFlags, 6) ? 1 : 0)
                                        + (IsBitSet(formatFlags, 5) ? 1 : 0);
        const KnownFrame* frame = FindKnownFrame(id);  // before a read can move the buffer under `header`
        if (extraBytes > 0
            && ConsumeTagBytes(file, tagCursor, extraBytes, unsynchronisation, limit, nullptr) < extraBytes)
            break;
        if (frameSize > limit - tagCursor) break;

        // A body that fills no field is passed over unread.
        const bool fills = frame != nullptr && frameSize >= ShortestBody(frame->kind);
        if (unsynchronisation || (fills && frame->kind == FrameKind::Number)) beforeReading(frameSize + 1);
        if (fills && frame->kind == FrameKind::Number) {
            std::span<const std::uint8_t> body;
            if (!TakeBody(file, tagCursor, frameSize, unsynchronisation, limit, frameData, body)) break;
            FillField(tag, *frame, body, toText);
            continue;
        }
        const std::int64_t start = tagCursor;
        if (ConsumeTagBytes(file, tagCursor, frameSize, unsynchronisation, limit, nullptr) < frameSize) break;
        if (fills) waiting.Wait(static_cast<std::size_t>(frame - knownFrames.data()), {start, frameSize, tagCursor});
    } while (tagCursor < frameAreaEnd);
    DecodeWaiting(file, waiting, unsynchronisation, limit, plannedEnd, frameData, toText, tag);
}

}  // namespace

ID3v2Tag ReadID3v2Tag(const std::filesystem::path& path)
{
    FileHandle file(path);
    ID3v2Tag tag;
    // Behind the "ID3" marker: version (2), flags (1), synchsafe size (4).
    const ByteRun header = ReadFileRun(file, 4, headerSize - 3, false);
    tag.MajorVersion = header[0];
    tag.Revision = header[1];
    const std::uint8_t flags = header[2];
    tag.Unsynchronisation = IsBitSet(flags, 7);
    tag.ExtendedHeader = IsBitSet(flags, 6);
    tag.Experimental = IsBitSet(flags, 5);
    tag.TagSize = static_cast<std::int32_t>(BigEndianValue(std::span(header).subspan<3, 4>(), 7));

    std::int64_t tagCursor = headerSize + 1;
    // The tag's bytes and the look-ahead byte behind them, each read once.
    const std::int64_t plannedEnd = tagCursor + tag.TagSize + 1;
    file.PlanReads(plannedEnd);
    std::int64_t paddingSize = 0;
    if (tag.MajorVersion >= 3 && tag.ExtendedHeader) {
        const ExtendedHeader extended = ReadExtendedHeader(file, tagCursor, tag.Unsynchronisation);
        tag.CrcPresent = extended.crcPresent;
        tag.Crc = extended.crc;
        paddingSize = extended.paddingSize;
    }
    WalkFrames(file, tagCursor, tag.TagSize + headerSize + 1 - paddingSize, tag.Unsynchronisation, plannedEnd, tag);
    return tag;
}

}  // namespace ID3Module
