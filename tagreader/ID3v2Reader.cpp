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

void FillField(ID3v2Tag& tag, const KnownFrame& frame, std::span<const std::uint8_t> frameData,
               CodePageConverter& toText)
{
    std::int32_t frameCursor = 1;
    switch (frame.kind) {
    case FrameKind::Text:
        tag.*frame.text = DecodeFrameText(frameData, frameCursor, encodingFromFrame, toText);
        break;
    case FrameKind::Number:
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

// Walks the frames from `tagCursor` while it lies inside the frame area,
// filling the record as each known frame comes, so that the last of an ID
// wins. The walk ends quietly at a frame that does not fit before the end
// of the area or of the file: nothing past the file is read or allocated
// for. A body that fills no field is passed over unread.
void WalkFrames(FileHandle& file, std::int64_t tagCursor, std::int64_t frameAreaEnd, bool unsynchronisation,
                ID3v2Tag& tag)
{
    const std::int64_t limit = std::min(frameAreaEnd, file.Length() + 1);
    CodePageConverter toText;
    ByteRun frameData;
    do {
        // ID (4), size (4), flags (2), as stored: they fit before the limit.
        // The ID is stored as it is; size and flags are read again by the
        // rule where it is undone.
        std::array<std::uint8_t, frameHeaderSize> header;
        if (tagCursor + frameHeaderSize > limit) break;
        file.Read(tagCursor, header);
        if (unsynchronisation) {
            tagCursor += 4;
            if (ConsumeTagBytes(file, tagCursor, 6, true, limit, header.data() + 4) < 6) break;
        } else {
            tagCursor += frameHeaderSize;
        }
        const std::int64_t frameSize = BigEndianValue(std::span(header).subspan<4, 4>(), 8);
        const std::uint8_t formatFlags = header[9];
        // decompressed size, encryption method, group identifier
        const std::int64_t extraBytes = (IsBitSet(formatFlags, 7) ? 4 : 0) + (IsBitSet(formatFlags, 6) ? 1 : 0)
                                        + (IsBitSet(formatFlags, 5) ? 1 : 0);
        if (extraBytes > 0
            && ConsumeTagBytes(file, tagCursor, extraBytes, unsynchronisation, limit, nullptr) < extraBytes)
            break;
        if (frameSize > limit - tagCursor) break;

        const KnownFrame* frame = FindKnownFrame(std::span(header).first<4>());
        const bool fills = frame != nullptr && frameSize >= ShortestBody(frame->kind);
        if (fills) frameData.resize(static_cast<std::size_t>(frameSize));
        std::uint8_t* const body = fills ? frameData.data() : nullptr;  // null: passed over
        if (ConsumeTagBytes(file, tagCursor, frameSize, unsynchronisation, limit, body) < frameSize) break;
        if (fills) FillField(tag, *frame, frameData, toText);
    } while (tagCursor < frameAreaEnd);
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
    std::int64_t paddingSize = 0;
    if (tag.MajorVersion >= 3 && tag.ExtendedHeader) {
        const ExtendedHeader extended = ReadExtendedHeader(file, tagCursor, tag.Unsynchronisation);
        tag.CrcPresent = extended.crcPresent;
        tag.Crc = extended.crc;
        paddingSize = extended.paddingSize;
    }
    WalkFrames(file, tagCursor, tag.TagSize + headerSize + 1 - paddingSize, tag.Unsynchronisation, tag);
    return tag;
}

}  // namespace ID3Module
