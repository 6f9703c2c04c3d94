/*
 * Writes small files into a TempFolder, passes each path to DetectTagKind and compares the answer.
 * ID3 at the start wins over a TAG trailer at the end, a path that leads nowhere is NoTag, and one
 * that exists but cannot be read as a file throws FileError.
 */
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

using namespace ID3Module;
using namespace testfiles;

TEST(DetectTagKind, LooksAtTheTwoMarkersOnly)
{
    const Bytes mpegFrame = Hex("ff fb 90 64") + Bytes(400, 0x55);
    const Bytes trailer = Trailer("t", "a", "b", Ascii("1999"), {}, 17);
    struct Case {
        const char* name;
        Bytes content;
        TagKind kind;
    };
    // A trailer is 128 bytes long, so TAG counts only at exactly that distance from the end: with
    // 126 zeros behind it, it starts 129 bytes before the end and is passed over.
    const Case cases[] = {
        {"empty", {}, TagKind::NoTag},
        {"two bytes", Ascii("ID"), TagKind::NoTag},
        {"bare ID3", Ascii("ID3"), TagKind::ID3v2Header},  // shorter than a header
        {"trailer alone", trailer, TagKind::ID3v1Trailer},
        {"127 bytes", Bytes(trailer.begin(), trailer.end() - 1), TagKind::NoTag},
        {"both tags", Tag(3, 0, TextFrame("TIT2", "x")) + mpegFrame + trailer, TagKind::ID3v2Header},
        {"lower case id3", Ascii("id3") + mpegFrame + trailer, TagKind::ID3v1Trailer},
        {"audio then trailer", mpegFrame + trailer, TagKind::ID3v1Trailer},
        {"TAG elsewhere", mpegFrame + Ascii("TAG") + Bytes(200, 0), TagKind::NoTag},
        {"TAG one byte off", mpegFrame + Ascii("TAG") + Bytes(126, 0), TagKind::NoTag},
        {"lower case tag", mpegFrame + Ascii("tag") + Bytes(125, 0), TagKind::NoTag},
    };
    TempFolder folder;
    for (const auto& c : cases) EXPECT_EQ(DetectTagKind(folder.Write(c.name, c.content)), c.kind) << c.name;
}

TEST(DetectTagKind, AMissingFileIsNoTagAndIsNotCreated)
{
    TempFolder folder;
    const auto missing = folder.Path() / "missing.mp3";
    EXPECT_EQ(DetectTagKind(missing), TagKind::NoTag);
    // The parent is a regular file, so nothing can exist below it; that counts as missing, not as
    // an error.
    EXPECT_EQ(DetectTagKind(folder.Write("file", Ascii("x")) / "below"), TagKind::NoTag);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(DetectTagKind, AFileThatCannotBeOpenedIsAFileError)
{
    TempFolder folder;
    EXPECT_THROW(DetectTagKind(folder.Path()), FileError);
    const auto loop = folder.Path() / "loop";
    // A link to itself never resolves, so opening it fails although the link exists.
    std::filesystem::create_symlink(loop, loop);
    EXPECT_THROW(DetectTagKind(loop), FileError);
}

TEST(DetectTagKind, ClosesTheFile)
{
    TempFolder folder;
    const auto path = folder.Write("t", Bytes(10) + Trailer("", "", "", {}, {}, 0));
    // Counted after Write has closed its own stream, so only a descriptor kept by DetectTagKind
    // would change the second count.
    const int before = OpenDescriptorCount();
    EXPECT_EQ(DetectTagKind(path), TagKind::ID3v1Trailer);
    EXPECT_EQ(OpenDescriptorCount(), before);
}
