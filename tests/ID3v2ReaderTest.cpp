/*
 * Builds small MP3 files byte by byte, reads them from disk through ReadID3v2Tag and compares the
 * fields of the tag that comes back. Most tests hand frames to Tag, which puts a tag header in
 * front; where the declared size itself is at stake, the header bytes are written out by hand. A
 * frame placed behind the one under test often shows whether the walk went on or stopped. The last
 * test calls the reader directly, since it needs the paths and watches exceptions and open
 * descriptors.
 */
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

using namespace ID3Module;
using namespace testfiles;

namespace {

// Stands behind a tag as the rest of the file, so that a walk running past the tag's end finds
// bytes there instead of the end of the file.
const Bytes audio = Hex("ff fb 90 64") + Bytes(300, 0x55);

// The folder is a local and so outlives the read: the tag is complete before the folder is
// destroyed.
ID3v2Tag Read(const Bytes& content)
{
    TempFolder folder;
    return ReadID3v2Tag(folder.Write("song.mp3", content));
}

// Ten bytes, or fourteen with a CRC: size, two flag bytes, padding size, then the CRC. The size
// field says 6 in both forms, so only the top flag bit tells that a CRC follows. `crc` is ignored
// without `withCrc`.
Bytes ExtendedHeader(std::uint32_t paddingSize, bool withCrc, std::uint32_t crc = 0)
{
    return Hex("00 00 00 06") + Bytes{static_cast<std::uint8_t>(withCrc ? 0x80 : 0), 0} + BigEndian32(paddingSize)
           + (withCrc ? BigEndian32(crc) : Bytes{});
}

}  // namespace

TEST(ReadID3v2Tag, ReadsTheHeader)
{
    const Bytes content = TextFrame("TIT2", "Song") + Bytes(257 - 15, 0);
    // The size bytes 00 00 02 01 carry seven bits each: 2 * 128 + 1 = 257.
    const ID3v2Tag tag = Read(Hex("49 44 33 03 00 00 00 00 02 01") + content + audio);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Revision, 0);
    EXPECT_FALSE(tag.Unsynchronisation || tag.ExtendedHeader || tag.Experimental || tag.CrcPresent);
    EXPECT_EQ(tag.TagSize, 257);
    EXPECT_EQ(tag.Title, u"Song");

    EXPECT_EQ(Read(Hex("49 44 33 03 01 00 80 80 82 81") + content).TagSize, 257);  // bit 7 ignored
    // 0xE0 sets all three header flags. The file ends with its tag header, so the flags must be
    // reported even though no extended header follows.
    const ID3v2Tag flagged = Read(Hex("49 44 33 04 02 e0 00 00 00 00"));
    EXPECT_EQ(flagged.Revision, 2);
    EXPECT_TRUE(flagged.Unsynchronisation && flagged.ExtendedHeader && flagged.Experimental);
    // 0xC0 leaves bit 5 clear, which shows that the experimental flag is read from its own bit.
    const ID3v2Tag c0 = Read(Hex("49 44 33 03 00 c0 00 00 00 00"));
    EXPECT_TRUE(c0.Unsynchronisation && c0.ExtendedHeader);
    EXPECT_FALSE(c0.Experimental);
}

// Each value differs from the others, so a frame filed under the wrong field fails the test.
TEST(ReadID3v2Tag, FillsEveryKnownFrame)
{
    const Bytes frames =
        TextFrame("TIT1", "Series") + TextFrame("TIT2", "Title") + TextFrame("TIT3", "Sub")
        + TextFrame("TPE1", "Performer") + TextFrame("TPE2", "Band") + TextFrame("TPE3", "Cond")
        + TextFrame("TPE4", "Remix") + TextFrame("TALB", "Album") + TextFrame("TYER", "2003")
        + TextFrame("TRCK", "5/12") + TextFrame("TCON", "(17)Rock")
        + Frame("COMM", Hex("00") + Ascii("jpn") + Ascii("desc") + Bytes{0} + Ascii("text") + Bytes{0});
    const ID3v2Tag tag = Read(Tag(3, 0, frames + Bytes(64, 0)) + audio);
    EXPECT_EQ(tag.Series, u"Series");
    EXPECT_EQ(tag.Title, u"Title");
    EXPECT_EQ(tag.Subtitle, u"Sub");
    EXPECT_EQ(tag.Performer, u"Performer");
    EXPECT_EQ(tag.Band, u"Band");
    EXPECT_EQ(tag.Conductor, u"Cond");
    EXPECT_EQ(tag.Remix, u"Remix");
    EXPECT_EQ(tag.Album, u"Album");
    EXPECT_EQ(tag.Year, 2003);
    // The number ends at the slash; the total behind it is dropped.
    EXPECT_EQ(tag.Track, 5);
    // The genre stays text as stored, with its number in brackets not looked up.
    EXPECT_EQ(tag.Genre, u"(17)Rock");
    // The zero byte between the two texts ends the description and starts the comment.
    EXPECT_EQ(tag.CommentDescription, u"desc");
    EXPECT_EQ(tag.Comment, u"text");
}

TEST(ReadID3v2Tag, DecodesJapaneseTextInBothEncodings)
{
    // The first body byte picks the encoding: 00 for Shift-JIS, 01 for UTF-16, where the mark then
    // sets the byte order. Behind FF FE, e5 65 is U+65E5; behind FE FF, 30 a2 is U+30A2.
    const Bytes frames = Frame("TIT2", Hex("00 83 8d 83 62 83 4e"))                 // ロック in Shift-JIS
                         + Frame("TPE1", Hex("01 ff fe e5 65 2c 67 9e 8a"))         // 日本語, UTF-16LE
                         + Frame("TALB", Hex("01 fe ff 30 a2 30 eb 30 d0 30 e0"));  // アルバム, UTF-16BE
    const ID3v2Tag tag = Read(Tag(3, 0, frames));
    EXPECT_EQ(tag.Title, u"ロック");
    EXPECT_EQ(tag.Performer, u"日本語");
    EXPECT_EQ(tag.Album, u"アルバム");
}

TEST(ReadID3v2Tag, WalksTheExtendedHeader)
{
    const Bytes title = TextFrame("TIT2", "x");
    const ID3v2Tag plain = Read(Tag(3, 0x40, ExtendedHeader(0, false) + title));
    EXPECT_TRUE(plain.ExtendedHeader);
    EXPECT_FALSE(plain.CrcPresent);
    EXPECT_EQ(plain.Title, u"x");  // the first frame stood at position 21

    // 256 is stored as 00 00 01 00, so reading the bytes in reverse order would give 65536
    // instead.
    const ID3v2Tag withCrc = Read(Tag(3, 0x40, ExtendedHeader(0, true, 256) + title));
    EXPECT_TRUE(withCrc.CrcPresent);
    EXPECT_EQ(withCrc.Crc, 256u);
    EXPECT_EQ(withCrc.Title, u"x");  // at position 25

    // Major version 4 is walked the same way; 2 never has an extended header.
    EXPECT_EQ(Read(Tag(4, 0x40, ExtendedHeader(0, true, 1) + title)).Title, u"x");
    // The flag is reported, yet the title stands right behind the tag header. Skipping ten bytes
    // for an extended header would lose it.
    const ID3v2Tag two = Read(Tag(2, 0x40, title));
    EXPECT_TRUE(two.ExtendedHeader);
    EXPECT_EQ(two.Title, u"x");
}

TEST(ReadID3v2Tag, DeclaredPaddingEndsTheFrameArea)
{
    // TagSize 2048, padding 1024: the area ends before position 1035.
    const Bytes filler = Frame("PRIV", Bytes(991, 0x33));  // behind TALB, up to 1035
    const Bytes hidden = TextFrame("TIT2", "hidden");
    Bytes content = ExtendedHeader(1024, false) + TextFrame("TALB", "a") + filler;
    content = content + hidden;
    // Zeros fill the content up to the 2048 bytes the sums rest on. The hidden frame is whole and
    // well formed, so nothing but the declared padding keeps it out of Title.
    content.resize(2048, 0);
    const ID3v2Tag tag = Read(Tag(3, 0x40, content));
    EXPECT_EQ(tag.TagSize, 2048);
    EXPECT_EQ(tag.Album, u"a");
    EXPECT_EQ(tag.Title, u"") << "a frame inside the declared padding was read";
}

TEST(ReadID3v2Tag, FrameOrderAndFlags)
{
    // `title` and `album` are what the tag must hold after the walk; an empty one means that no
    // frame filled it or that a later frame emptied it.
    struct Case {
        const char* name;
        Bytes frames;
        std::u16string title, album;
    };
    // 0xE0 puts 4 + 1 + 1 extra bytes in front of the body, while 0x1F sets none of the three bits
    // that do. In the last case 25 zeros make two empty frames and leave five over, so the next
    // header is read out of step: its size comes from 00 and the letters TAL, 0x0054414C or
    // 5,521,740 bytes, which cannot fit.
    const Case cases[] = {
        {"last of two wins", TextFrame("TIT2", "one") + TextFrame("TIT2", "two"), u"two", u""},
        {"unknown frame between", TextFrame("TIT2", "t") + Frame("XXXX", Ascii("12345")) + TextFrame("TALB", "a"), u"t",
         u"a"},
        {"case-sensitive ID", TextFrame("tit2", "no") + TextFrame("TALB", "a"), u"", u"a"},
        {"six extra bytes", Frame("TIT2", Hex("00 61 62 00"), 0xE0, Hex("00 00 00 04 01 02")), u"ab", u""},
        {"no extra bytes", Frame("TIT2", Hex("00 61 62 00"), 0x1F) + TextFrame("TALB", "a"), u"ab", u"a"},
        {"encoding 3 empties the field", TextFrame("TIT2", "t") + Frame("TIT2", Hex("03 41 00")), u"", u""},
        {"undeclared padding", TextFrame("TIT2", "t") + Bytes(20, 0), u"t", u""},
        // Ten zero bytes are an empty frame of no known ID, and the walk goes on behind it.
        {"zeros in front of a frame", Bytes(20, 0) + TextFrame("TALB", "a"), u"", u"a"},
        {"zeros short of a whole header", TextFrame("TIT2", "t") + Bytes(25, 0) + TextFrame("TALB", "a"), u"t", u""},
    };
    for (const auto& c : cases) {
        // A frame behind the tag's end is audio, never read.
        const ID3v2Tag tag = Read(Tag(3, 0, c.frames) + TextFrame("TALB", "behind") + audio);
        EXPECT_EQ(tag.Title, c.title) << c.name;
        EXPECT_EQ(tag.Album, c.album) << c.name;
    }
}

TEST(ReadID3v2Tag, UndoesUnsynchronisationAcrossHeadersAndBodies)
{
    // A 511-byte unknown frame: its size byte 0xFF carries an inserted zero,
    // and so does every 0xFF of its body.
    Bytes body;
    // Every third byte is FF, 171 in all, and the last one is among them. Its inserted zero
    // belongs to this body; left behind, it would shift the header of TPE1 by one byte.
    for (int i = 0; i < 511; ++i) body.push_back(i % 3 == 0 ? 0xFF : 0x20);
    Bytes storedBody;
    for (std::uint8_t b : body) {
        storedBody.push_back(b);
        if (b == 0xFF) storedBody.push_back(0);
    }
    // The size is 00 00 01 ff, or 511, with a zero inserted before the two flag bytes. TPE1
    // declares 7 bytes but stores 8, because the FF of its byte-order mark carries a zero as well.
    // Sizes count delivered bytes, not stored ones.
    const Bytes frames = Ascii("PRIV") + Hex("00 00 01 ff 00 00 00") + storedBody + Ascii("TPE1")
                         + Hex("00 00 00 07 00 00") + Hex("01 ff 00 fe 41 00 00 00") + TextFrame("TIT2", "after");
    const ID3v2Tag tag = Read(Tag(3, 0x80, frames) + audio);
    EXPECT_TRUE(tag.Unsynchronisation);
    EXPECT_EQ(tag.Performer, u"A");
    EXPECT_EQ(tag.Title, u"after");
}

TEST(ReadID3v2Tag, FramesAroundAPictureLargerThanTheBufferAreRead)
{
    // The picture moves the file's buffer on several times; the frame behind
    // it starts wherever the picture left the buffer, and a large title
    // straddles buffer edges.
    Bytes picture(200'000);
    // An FF at every seventh byte gives the unsynchronised round plenty of inserted zeros to step
    // over.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = i % 7 == 0 ? 0xFF : static_cast<std::uint8_t>(i);
    const std::string longTitle(100'000, 'x');
    const Bytes frames = TextFrame("TALB", "before") + Frame("APIC", picture) + TextFrame("TIT2", longTitle)
                         + TextFrame("TPE1", "after");
    // The flag and the inserted zeros go together, and both forms must give the same fields.
    for (const bool unsynchronised : {false, true}) {
        const ID3v2Tag tag =
            Read(Tag(3, unsynchronised ? 0x80 : 0, unsynchronised ? Unsynchronise(frames) : frames) + audio);
        EXPECT_EQ(tag.Album, u"before") << unsynchronised;
        EXPECT_EQ(tag.Title, std::u16string(longTitle.begin(), longTitle.end())) << unsynchronised;
        EXPECT_EQ(tag.Performer, u"after") << unsynchronised;
    }
}

TEST(ReadID3v2Tag, ValuesWithoutTerminatorAreRead)
{
    // Each text runs to the end of its body. In COMM the zero behind the language ends an empty
    // description, and "hi" is the comment.
    const Bytes frames = Frame("TIT2", Hex("00 41 42")) + Frame("TPE1", Hex("01 ff fe 41 00 42 00"))
                         + Frame("TRCK", Bytes{0, '7'}) + Frame("COMM", Hex("00 65 6e 67 00 68 69"));
    const ID3v2Tag tag = Read(Tag(3, 0, frames));
    EXPECT_EQ(tag.Title, u"AB");
    EXPECT_EQ(tag.Performer, u"AB");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Comment, u"hi");
}

TEST(ReadID3v2Tag, ABodyTooShortForItsLayoutIsPassedOver)
{
    // A title needs its encoding byte, and a comment four bytes for encoding and language. The
    // short ones must leave the earlier "kept" and "first" alone, unlike a text of unknown
    // encoding, which empties its field.
    const Bytes frames = TextFrame("TIT2", "kept") + Frame("TIT2", {})
                         + Frame("COMM", Hex("00") + Ascii("eng") + Bytes{0} + Ascii("first") + Bytes{0})
                         + Frame("COMM", Hex("00 65")) + Frame("TYER", {}) + TextFrame("TALB", "next");
    const ID3v2Tag tag = Read(Tag(3, 0, frames));
    EXPECT_EQ(tag.Title, u"kept");
    EXPECT_EQ(tag.Comment, u"first");
    // No frame filled the year, so it keeps its starting value.
    EXPECT_EQ(tag.Year, 0);
    EXPECT_EQ(tag.Album, u"next");
}

TEST(ReadID3v2Tag, ACommentWithAnUnknownEncodingIsEmpty)
{
    // Fills the comment first, so that the empty strings below can only come from the second frame
    // overwriting it.
    const Bytes earlier = Frame("COMM", Hex("00") + Ascii("eng") + Bytes{0} + Ascii("old") + Bytes{0});
    for (const char* encoding : {"02", "03", "ff"}) {
        // Read with 255 passed on, the UTF-16 text would run to the body's end.
        const Bytes unknown = Frame("COMM", Hex(encoding) + Ascii("jpn") + Hex("01 ff fe 41 00"));
        // The title behind the comment shows that an unknown encoding does not end the walk.
        const ID3v2Tag tag = Read(Tag(3, 0, earlier + unknown + TextFrame("TIT2", "after")));
        EXPECT_EQ(tag.CommentDescription, u"") << encoding;
        EXPECT_EQ(tag.Comment, u"") << encoding;
        EXPECT_EQ(tag.Title, u"after") << encoding;
    }
}

TEST(ReadID3v2Tag, TheWalkEndsAtAFrameThatDoesNotFit)
{
    const Bytes title = TextFrame("TIT2", "t");
    // The size bytes 7f 7f stand for 127 * 128 + 127 = 16383, far more than those files hold.
    // Fifteen zeros are one empty frame and five bytes too few for another header. The ID3v2.2
    // frames have shorter headers: read as ten bytes, the first one declares 0x00050053, or
    // 327,763 bytes, and ends the walk.
    struct Case {
        const char* name;
        // The whole file with its tag header, not just the frames, because several cases declare a
        // size that does not match what follows.
        Bytes content;
        std::u16string title;
    };
    // clang-format off
    const Case cases[] = {
        {"4 GB declared in a small file", Tag(3, 0, title + Ascii("TALB") + Hex("ff ff ff ff 00 00") + Bytes(50)),
         u"t"},
        {"body past the tag's end", Tag(3, 0, title + Ascii("TALB") + Hex("00 00 01 00 00 00 00 41")) + audio, u"t"},
        {"header past the tag's end", Tag(3, 0, title + Bytes(15)) + TextFrame("TALB", "no") + audio, u"t"},
        {"tag size too small for a frame", Ascii("ID3") + Hex("03 00 00 00 00 00 05") + title + audio, u""},
        {"body past the file's end", Ascii("ID3") + Hex("03 00 00 00 00 7f 7f") + Frame("TIT2", Hex("00 41 42"))
                                        + Ascii("TALB") + Hex("00 01 00 00 00 00 00"), u"AB"},
        {"file ends inside a frame header", Tag(3, 0, title) + Ascii("TA"), u"t"},
        {"tag header only", Ascii("ID3") + Hex("03 00 00 00 00 7f 7f"), u""},
        {"padding larger than the tag", Ascii("ID3") + Hex("03 00 40 00 00 00 30") + ExtendedHeader(0xFFFFFFFF, false)
                                            + title + Bytes(20), u""},
        {"ID3v2.2 layout", Tag(2, 0, Ascii("TT2") + Hex("00 00 05 00") + Ascii("Song") + Ascii("TP1") + Hex("00 00 03 00")
                                         + Ascii("Me") + Bytes(30)), u""},
    };
    // clang-format on
    for (const auto& c : cases) {
        const ID3v2Tag tag = Read(c.content);
        EXPECT_EQ(tag.Title, c.title) << c.name;
        // Wherever a TALB frame appears it is the one that must not be read, so an album in any
        // case means the walk went too far.
        EXPECT_EQ(tag.Album, u"") << c.name;
    }
}

TEST(ReadID3v2Tag, AFileShorterThanAHeaderGivesWhatItHolds)
{
    // Header bytes the file does not have come out as 0, and a short file is not an error.
    const ID3v2Tag bare = Read(Ascii("ID3"));
    EXPECT_EQ(bare.MajorVersion, 0);
    EXPECT_EQ(bare.TagSize, 0);
    const ID3v2Tag partial = Read(Ascii("ID3") + Hex("03 01"));
    EXPECT_EQ(partial.MajorVersion, 3);
    EXPECT_EQ(partial.Revision, 1);
    EXPECT_EQ(partial.Title, u"");
}

TEST(ReadID3v2Tag, FailuresReachTheCallerAndTheFileIsClosed)
{
    TempFolder folder;
    EXPECT_THROW(ReadID3v2Tag(folder.Path() / "missing"), FileError);
    // Trying to open a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
    EXPECT_THROW(ReadID3v2Tag(folder.Path()), FileError);

    const auto good = folder.Write("good", Tag(3, 0, TextFrame("TIT2", "t")));
    // Track and year are 16-bit, so 99999 is beyond their largest value, 32767.
    const auto track = folder.Write("track", Tag(3, 0, TextFrame("TRCK", "99999")));
    // The E counts as an exponent, which makes the number far too large; stopping at the letter
    // would give 4 and no error.
    const auto year = folder.Write("year", Tag(3, 0, TextFrame("TYER", "4E99")));
    // Taken after the files are written, so that only the three reads can change the count. Two of
    // them leave by an exception and must still close their file.
    const int before = OpenDescriptorCount();
    EXPECT_EQ(ReadID3v2Tag(good).Title, u"t");
    EXPECT_THROW(ReadID3v2Tag(track), OverflowError);
    EXPECT_THROW(ReadID3v2Tag(year), OverflowError);
    EXPECT_EQ(OpenDescriptorCount(), before);
}
