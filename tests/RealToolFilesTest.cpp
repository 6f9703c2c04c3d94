// Files written by real tagging tools; tests/fixtures/make-fixtures.sh has
// the commands that made them.
#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

using namespace ID3Module;

namespace {

std::filesystem::path Fixture(const char* name)
{
    return std::filesystem::path(SONABEL_FIXTURES) / name;
}

}  // namespace

TEST(RealToolFiles, FfmpegID3v23WithTrailer)
{
    const auto path = Fixture("ffmpeg-v23-v1.mp3");
    ASSERT_EQ(DetectTagKind(path), TagKind::ID3v2Header);
    const ID3v2Tag tag = ReadID3v2Tag(path);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Title, u"夜明けのうた");
    EXPECT_EQ(tag.Performer, u"Sonabel Quartet");
    EXPECT_EQ(tag.Album, u"First Light");
    EXPECT_EQ(tag.Year, 2004);
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Genre, u"Rock");

    // The trailer behind the audio is there too.
    const ID3v1Tag trailer = ReadID3v1Tag(path);
    EXPECT_EQ(trailer.Version, 1);
    EXPECT_EQ(trailer.Artist, u"Sonabel Quartet");
    EXPECT_EQ(trailer.Album, u"First Light");
    EXPECT_EQ(trailer.Year, 2004);
    EXPECT_EQ(trailer.Comment, u"made by ffmpeg");
    EXPECT_EQ(trailer.Track, 7);
    EXPECT_EQ(trailer.Genre, 17);
}

TEST(RealToolFiles, FfmpegID3v24)
{
    const auto path = Fixture("ffmpeg-v24.mp3");
    ASSERT_EQ(DetectTagKind(path), TagKind::ID3v2Header);
    const ID3v2Tag tag = ReadID3v2Tag(path);
    EXPECT_EQ(tag.MajorVersion, 4);
    // Its frames are UTF-8 (encoding 3), which is read as no text.
    EXPECT_EQ(tag.Title, u"");
    EXPECT_EQ(tag.Performer, u"");
}

TEST(RealToolFiles, MutagenID3v23WithShiftJISAndUTF16)
{
    const auto path = Fixture("mutagen-v23.mp3");
    ASSERT_EQ(DetectTagKind(path), TagKind::ID3v2Header);
    const ID3v2Tag tag = ReadID3v2Tag(path);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Series, u"シリーズ");
    EXPECT_EQ(tag.Title, u"ロック・ソング");
    EXPECT_EQ(tag.Performer, u"山田太郎");
    EXPECT_EQ(tag.Band, u"Band");
    EXPECT_EQ(tag.Album, u"東京");
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.Year, 1998);
    EXPECT_EQ(tag.Genre, u"(17)");
    EXPECT_EQ(tag.CommentDescription, u"説明");
    EXPECT_EQ(tag.Comment, u"コメントです");
}

TEST(RealToolFiles, MutagenID3v11Trailer)
{
    const auto path = Fixture("mutagen-v1.mp3");
    ASSERT_EQ(DetectTagKind(path), TagKind::ID3v1Trailer);
    const ID3v1Tag tag = ReadID3v1Tag(path);
    EXPECT_EQ(tag.Version, 1);
    EXPECT_EQ(tag.Title, u"夜明けのうた");
    EXPECT_EQ(tag.Artist, u"山田太郎");
    EXPECT_EQ(tag.Album, u"Tokyo");
    EXPECT_EQ(tag.Year, 1999);
    EXPECT_EQ(tag.Comment, u"");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Genre, 17);
}

// LAME and id3lib write a comment's empty description as a bare UTF-16
// terminator; the comment that follows it must stay whole in its field.
TEST(RealToolFiles, UTF16CommentsWithAnEmptyDescription)
{
    struct Case {
        const char* file;
        std::u16string title, performer, comment;
    };
    const Case cases[] = {
        {"lame-ascii.mp3", u"Dawn", u"Quartet", u"ASCII comment"},
        {"lame-ja.mp3", u"夜明け", u"山田", u"日本語のコメント"},
        // id3lib keeps only the low seven bits of each character it writes
        // into a comment; what it stored is shown as stored.
        {"id3v2-ja.mp3", u"夜明け", u"山田", u"e,\u001en3asH"},
    };
    for (const auto& c : cases) {
        const auto path = Fixture(c.file);
        ASSERT_EQ(DetectTagKind(path), TagKind::ID3v2Header) << c.file;
        const ID3v2Tag tag = ReadID3v2Tag(path);
        EXPECT_EQ(tag.MajorVersion, 3) << c.file;
        EXPECT_EQ(tag.Title, c.title) << c.file;
        EXPECT_EQ(tag.Performer, c.performer) << c.file;
        EXPECT_EQ(tag.CommentDescription, u"") << c.file;
        EXPECT_EQ(tag.Comment, c.comment) << c.file;
    }
}

// libavformat 54 wrote UTF-16 text without a byte-order mark; its first
// character is text like the rest, as mutagen reads it.
TEST(RealToolFiles, UTF16WithoutAByteOrderMarkKeepsItsFirstCharacter)
{
    const auto path = Fixture("lavf54-no-mark.mp3");
    ASSERT_EQ(DetectTagKind(path), TagKind::ID3v2Header);
    const ID3v2Tag tag = ReadID3v2Tag(path);
    EXPECT_EQ(tag.MajorVersion, 3);
    EXPECT_EQ(tag.Title, u"Tony Hawk VS Wayne Gretzky");
    EXPECT_EQ(tag.Performer, u"Epic Rap Battles Of History");
    EXPECT_EQ(tag.Album, u"XII");
    EXPECT_EQ(tag.Genre, u"Comedy");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.CommentDescription, u"");
    EXPECT_EQ(tag.Comment, u"夜明けのうた");
}
