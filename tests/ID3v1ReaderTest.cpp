/*
 * Checks ReadID3v1Tag on files that end in a 128-byte trailer. Most tests build the trailer with
 * Trailer, and Read writes it behind filler bytes and returns the tag. The cases cover where each
 * field ends, how the year and the version are derived, and what reaches the caller on failure.
 * The expected Japanese texts depend on the process staying in the "C" locale, so the one test
 * that changes it has to set it back.
 */
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include <gtest/gtest.h>

using namespace ID3Module;
using namespace testfiles;

namespace {

// The filler moves the trailer away from the start, so the reader has to find it from the end of
// the file; 0 audio bytes leave the trailer alone.
ID3v1Tag Read(const Bytes& trailer, std::size_t audioBytes = 500)
{
    TempFolder folder;
    return ReadID3v1Tag(folder.Write("song.mp3", Bytes(audioBytes, 0xAA) + trailer));
}

}  // namespace

TEST(ReadID3v1Tag, ReadsEveryField)
{
    const ID3v1Tag tag = Read(Trailer("Title", "Artist", "Album", Ascii("1999"), Ascii("Comment"), 17));
    EXPECT_EQ(tag.Title, u"Title");
    EXPECT_EQ(tag.Artist, u"Artist");
    EXPECT_EQ(tag.Album, u"Album");
    EXPECT_EQ(tag.Year, 1999);
    EXPECT_EQ(tag.Comment, u"Comment");
    EXPECT_EQ(tag.Genre, 17);
}

TEST(ReadID3v1Tag, TextFieldsEndAtTheirFirstZeroOrFillTheField)
{
    const std::string full(30, 'T');
    // Thirty characters leave no room for a zero, and the artist begins right behind them; none of
    // it may run into the title.
    EXPECT_EQ(Read(Trailer(full, "Next", "", {}, {}, 0)).Title, std::u16string(30, u'T'));
    EXPECT_EQ(Read(Trailer("Song", "", "", {}, {}, 0)).Title, u"Song");
    EXPECT_EQ(Read(Trailer(std::string("\0abc", 4), "", "", {}, {}, 0)).Title, u"");
    EXPECT_EQ(Read(Trailer("Padded" + std::string(24, ' '), "", "", {}, {}, 0)).Title,
              u"Padded" + std::u16string(24, u' '));
    // Shift-JIS, as Japanese systems wrote it: ロック
    const auto japanese = Read(Ascii("TAG") + Hex("83 8d 83 62 83 4e") + Bytes(24 + 60 + 4 + 30) + Bytes{17});
    // This trailer is put together by hand: 3 bytes of TAG, 6 of title and 24 of its padding, 60
    // for artist and album, 4 for the year, 30 for the comment and 1 for the genre make 128.
    EXPECT_EQ(japanese.Title, u"ロック");
}

// The four bytes are read as a number, not as four digits: blanks are skipped, so "1 99" is 199, a
// zero ends the text, and a half goes to the even neighbour, so 12.5 gives 12 and 13.5 gives 14.
// "4E99" is taken with its exponent and does not fit.
TEST(ReadID3v1Tag, YearGoesThroughTextToInteger)
{
    const std::pair<const char*, std::int16_t> cases[] = {
        {"31 39 39 39", 1999}, {"20 20 20 20", 0},  {"00 00 00 00", 0},  {"31 39 00 00", 19},
        {"31 20 39 39", 199},  {"31 32 2e 35", 12}, {"31 33 2e 35", 14},
    };
    for (const auto& [bytes, year] : cases) EXPECT_EQ(Read(Trailer("", "", "", Hex(bytes), {}, 0)).Year, year) << bytes;
    EXPECT_THROW(Read(Trailer("", "", "", Hex("34 45 39 39"), {}, 0)), OverflowError);
}

// In these cases byte 29 of the comment field decides. When it is zero the version is 1 and byte
// 30 is the track, even a track of 0. When it is not, version and track are 0 and the text may use
// the whole field, as with 29 letters and a final zero.
TEST(ReadID3v1Tag, TheVersionFollowsWhereTheCommentEnds)
{
    struct Case {
        const char* name;
        Bytes comment;
        std::int16_t version, track;
        std::u16string text;
    };
    // Fourteen characters of two bytes each fill exactly the 28 bytes that a comment with a track
    // can have.
    const std::u16string kana14 = u"あいうえおかきくけこさしすせ";
    const Case cases[] = {
        {"28 bytes, zero, track 7", Bytes(28, 'c') + Bytes{0, 7}, 1, 7, std::u16string(28, u'c')},
        {"20 bytes, track 3", Bytes(20, 'c') + Bytes(9, 0) + Bytes{3}, 1, 3, std::u16string(20, u'c')},
        {"14 double-byte characters, track 12",
         Hex("82a0 82a2 82a4 82a6 82a8 82a9 82ab 82ad 82af 82b1 82b3 82b5 82b7 82b9 00 0c"), 1, 12, kana14},
        {"30 bytes", Bytes(30, 'c'), 0, 0, std::u16string(30, u'c')},
        {"29 bytes, zero at L-1", Bytes(29, 'c') + Bytes{0}, 0, 0, std::u16string(29, u'c')},
        {"all zeros", Bytes(30, 0), 1, 0, u""},
        {"short comment, track 0", Ascii("hi"), 1, 0, u"hi"},
        {"track 255", Ascii("x") + Bytes(27, 0) + Bytes{0, 255}, 1, 255, u"x"},
    };
    for (const auto& c : cases) {
        const ID3v1Tag tag = Read(Trailer("", "", "", {}, c.comment, 0));
        EXPECT_EQ(tag.Version, c.version) << c.name;
        EXPECT_EQ(tag.Track, c.track) << c.name;
        EXPECT_EQ(tag.Comment, c.text) << c.name;
    }
}

// 255 would come out as -1 if the byte were read as a signed char.
TEST(ReadID3v1Tag, GenreIsTheUnsignedByte)
{
    EXPECT_EQ(Read(Trailer("", "", "", {}, {}, 17)).Genre, 17);
    EXPECT_EQ(Read(Trailer("", "", "", {}, {}, 255)).Genre, 255);
}

// The file is exactly 128 bytes long, so the trailer starts at its very first byte.
TEST(ReadID3v1Tag, AFileOfTheTrailerAloneIsReadLikeAnyOther)
{
    const ID3v1Tag tag =
        Read(Trailer("Only", "Tag", "Here", Ascii("2001"), Ascii("c") + Bytes(27) + Bytes{0, 4}, 8), 0);
    EXPECT_EQ(tag.Title, u"Only");
    EXPECT_EQ(tag.Year, 2001);
    EXPECT_EQ(tag.Track, 4);
    EXPECT_EQ(tag.Genre, 8);
}

TEST(ReadID3v1Tag, FailuresReachTheCallerAndTheFileIsClosed)
{
    TempFolder folder;
    EXPECT_THROW(ReadID3v1Tag(folder.Path() / "missing"), FileError);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
    EXPECT_THROW(ReadID3v1Tag(folder.Path()), FileError);
    // Opening this file succeeds and the failure comes later, from the year, so the unchanged
    // count shows that the file is closed while the exception passes through.
    const auto overflow = folder.Write("o", Trailer("", "", "", Ascii("4E99"), {}, 0));
    const int before = OpenDescriptorCount();
    EXPECT_THROW(ReadID3v1Tag(overflow), OverflowError);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(ReadID3v1Tag, FindsTheTrailerOfAFileOver4GiB)
{
    TempFolder folder;
    const auto path = folder.Path() / "sparse.mp3";
    const Bytes trailer = Trailer("Far", "Away", "", Ascii("2024"), Ascii("end") + Bytes(25) + Bytes{0, 9}, 12);
    // Cut to 32 bits, the offset of the trailer would be 4096, where the file holds only zeros.
    const off_t length = (off_t{1} << 32) + 4096 + 128;  // past both the 2 and 4 GiB marks
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, so on a file system with sparse files the test
        // needs hardly any disk space.
        ASSERT_EQ(::ftruncate(fd, length), 0);
        ASSERT_EQ(::pwrite(fd, trailer.data(), trailer.size(), length - 128), 128);
        ::close(fd);
    }
    EXPECT_EQ(DetectTagKind(path), TagKind::ID3v1Trailer);
    const ID3v1Tag tag = ReadID3v1Tag(path);
    EXPECT_EQ(tag.Title, u"Far");
    EXPECT_EQ(tag.Artist, u"Away");
    EXPECT_EQ(tag.Year, 2024);
    EXPECT_EQ(tag.Track, 9);
    EXPECT_EQ(tag.Genre, 12);
}

TEST(ReadID3v1Tag, AKoreanLocaleReadsItsOwnCodePage)
{
    // The window takes the locale from the environment; the tests do not.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_CTYPE, "ko_KR.UTF-8") == nullptr) GTEST_SKIP() << "ko_KR.UTF-8 is not generated";
    // A2 E8 is undefined in CP949, and glibc consumes it before saying so.
    const ID3v1Tag tag = Read(Trailer("\xb0\xa1\xa2\xe8", "\xa2\xe8", "", {}, {}, 0));
    // Set back before the checks, because the locale belongs to the whole process. The name was
    // copied into a string, since later setlocale calls may overwrite the one they return.
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(tag.Title, u"가\uFFFD");
    EXPECT_EQ(tag.Artist, u"\uFFFD");
}
