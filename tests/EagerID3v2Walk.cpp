// The eager walk, kept as it stood as the model the reader is compared
// with. It reads every body through the plain byte-by-byte rule of the
// byte stream and decodes every copy of a shown frame; a plain table is
// searched in place of the reader's hashed one.
#include "EagerID3v2Walk.h"

#include "FrameText.h"
#include "TagByteStream.h"

#include <algorithm>
#include <array>
#include <string_view>

using namespace ID3Module;

namespace eagermodel {

namespace {

// Positions in the file count from 1, so the tag header takes 1 to 10 and the first byte behind it
// is headerSize + 1, or 11.
constexpr std::int64_t headerSize = 10;
constexpr std::int64_t frameHeaderSize = 10;

// Joins four bytes, most significant first, keeping the low `bitsPerByte` bits of each. 00 00 02
// 01 gives 257 with 7 bits, as the tag size is stored, and 513 with 8, as frame and padding sizes
// are.
std::uint32_t BigEndianValue(const std::uint8_t* bytes, int bitsPerByte)
{
    const unsigned mask = (1u << bitsPerByte) - 1;
    return (bytes[0] & mask) << 3 * bitsPerByte | (bytes[1] & mask) << 2 * bitsPerByte
           | (bytes[2] & mask) << bitsPerByte | (bytes[3] & mask);
}

enum class FrameKind : std::uint8_t { Text, Number, Comment };

struct KnownFrame {
    std::string_view id;
    FrameKind kind;
    using TextField = std::u16string ID3v2Tag::*;
    using NumberField = std::int16_t ID3v2Tag::*;
    // FillField follows one of these by `kind` without a null check, so a Text entry needs `text`
    // and a Number entry needs `number`; a Comment entry uses neither.
    TextField text = nullptr;
    NumberField number = nullptr;
};

constexpr std::array knownFrames{
    KnownFrame{"TALB", FrameKind::Text, &ID3v2Tag::Album},
    KnownFrame{"TCON", FrameKind::Text, &ID3v2Tag::Genre},
    KnownFrame{"TIT1", FrameKind::Text, &ID3v2Tag::Series},
    KnownFrame{"TIT2", FrameKind::Text, &ID3v2Tag::Title},
    KnownFrame{"TIT3", FrameKind::Text, &ID3v2Tag::Subtitle},
    KnownFrame{"TPE1", FrameKind::Text, &ID3v2Tag::Performer},
    KnownFrame{"TPE2", FrameKind::Text, &ID3v2Tag::Band},
    KnownFrame{"TPE3", FrameKind::Text, &ID3v2Tag::Conductor},
    KnownFrame{"TPE4", FrameKind::Text, &ID3v2Tag::Remix},
    KnownFrame{"TRCK", FrameKind::Number, nullptr, &ID3v2Tag::Track},
    KnownFrame{"TYER", FrameKind::Number, nullptr, &ID3v2Tag::Year},
    KnownFrame{"COMM", FrameKind::Comment},
};

// Compares exactly four bytes, case included, so `tit2` is unknown. The result points into the
// static table; null tells WalkFrames to pass the frame over.
const KnownFrame* FindKnownFrame(const std::uint8_t* id)
{
    const std::string_view name(reinterpret_cast<const char*>(id), 4);
    const auto found = std::ranges::find(knownFrames, name, &KnownFrame::id);
    return found == knownFrames.end() ? nullptr : &*found;
}

// The bytes FillField takes before any text: one for the encoding and, in a comment, three more
// for the language.
std::int64_t ShortestBody(FrameKind kind)
{
    return kind == FrameKind::Comment ? 4 : 1;
}

void FillField(ID3v2Tag& tag, const KnownFrame& frame, std::span<const std::uint8_t> frameData,
               CodePageConverter& toText)
{
    // The cursor counts from 1 and moves on with each call, so the calls below must follow the
    // order of the frame's layout.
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
        TakeFrameBytes(frameData, frameCursor, 3);
        // This value tells DecodeFrameText to fetch the encoding from the frame. Passed on from a
        // comment, it would make a text byte the encoding, so both fields are emptied, which also
        // wipes an earlier comment.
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

// Every byte read and delivered, with unsynchronisation undone by the
// plain rule rather than the counted skip.
std::int64_t Consume(FileHandle& file, std::int64_t& position, std::int64_t count, bool unsynchronisation,
                     std::int64_t limit, std::uint8_t* out)
{
    if (!unsynchronisation) return ConsumeTagBytes(file, position, count, false, limit, out);
    return ConsumeByteByByte(file, position, count, limit, out);
}

void WalkFrames(FileHandle& file, std::int64_t tagCursor, std::int64_t frameAreaEnd, bool unsynchronisation,
                ID3v2Tag& tag)
{
    // The first position outside the frame area or the file, whichever comes sooner; no read below
    // delivers a byte from there on.
    const std::int64_t limit = std::min(frameAreaEnd, file.Length() + 1);
    CodePageConverter toText;
    do {
        if (tagCursor + frameHeaderSize > limit) return;
        std::array<std::uint8_t, frameHeaderSize> header{};
        Consume(file, tagCursor, 4, false, limit, header.data());
        // An inserted zero behind an FF makes these six bytes take more than six stored ones, so
        // they can run short even though ten stored bytes were left.
        if (Consume(file, tagCursor, 6, unsynchronisation, limit, header.data() + 4) < 6) return;
        const std::int64_t frameSize = BigEndianValue(header.data() + 4, 8);
        const std::uint8_t formatFlags = header[9];
        // Bits 7, 6 and 5 add 4, 1 and 1 bytes between header and body: 0xE0 gives 6, the size of
        // `extras`. They come on top of `frameSize`.
        const std::int64_t extraBytes = (IsBitSet(formatFlags, 7) ? 4 : 0) + (IsBitSet(formatFlags, 6) ? 1 : 0)
                                        + (IsBitSet(formatFlags, 5) ? 1 : 0);
        std::array<std::uint8_t, 6> extras{};
        if (Consume(file, tagCursor, extraBytes, unsynchronisation, limit, extras.data()) < extraBytes) return;
        // A body takes at least `frameSize` stored bytes, so one that cannot fit ends the walk
        // here, before a declared 4 GB is allocated.
        if (frameSize > limit - tagCursor) return;
        ByteRun frameData(static_cast<std::size_t>(frameSize));
        if (Consume(file, tagCursor, frameSize, unsynchronisation, limit, frameData.data()) < frameSize) return;
        const KnownFrame* frame = FindKnownFrame(header.data());
        // A body that is too short leaves the field as it was; the cursor already stands behind
        // it, so the walk goes on.
        if (frame != nullptr && frameSize >= ShortestBody(frame->kind)) FillField(tag, *frame, frameData, toText);
    } while (tagCursor < frameAreaEnd);
}

}  // namespace

ID3v2Tag ReadID3v2TagEagerly(const std::filesystem::path& path)
{
    FileHandle file(path);
    ID3v2Tag tag;
    const ByteRun header = ReadFileRun(file, 4, headerSize - 3, false);
    tag.MajorVersion = header[0];
    tag.Revision = header[1];
    const std::uint8_t flags = header[2];
    tag.Unsynchronisation = IsBitSet(flags, 7);
    tag.ExtendedHeader = IsBitSet(flags, 6);
    tag.Experimental = IsBitSet(flags, 5);
    tag.TagSize = static_cast<std::int32_t>(BigEndianValue(header.data() + 3, 7));

    std::int64_t tagCursor = headerSize + 1;
    std::int64_t paddingSize = 0;
    // Major version 2 keeps the flag in the result, but its frames start right at position 11.
    if (tag.MajorVersion >= 3 && tag.ExtendedHeader) {
        const ByteRun fixed = ReadTagBytes(file, tagCursor, 10, tag.Unsynchronisation);
        tag.CrcPresent = IsBitSet(fixed[4], 7);
        paddingSize = BigEndianValue(fixed.data() + 6, 8);
        if (tag.CrcPresent) tag.Crc = BigEndianValue(ReadTagBytes(file, tagCursor, 4, tag.Unsynchronisation).data(), 8);
    }
    // The end is exclusive: TagSize 2048 with padding 1024 gives 1035. Padding larger than the tag
    // puts it in front of the cursor, and WalkFrames returns at once.
    WalkFrames(file, tagCursor, tag.TagSize + headerSize + 1 - paddingSize, tag.Unsynchronisation, tag);
    return tag;
}

}  // namespace eagermodel
