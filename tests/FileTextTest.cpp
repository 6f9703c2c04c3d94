/*
 * Checks how FileHandle reads a file by position and how ReadFileText turns a run of its bytes
 * into text. Each test writes its own files into a TempFolder. Positions count from 1, and
 * whatever lies outside the file reads as zero instead of failing. Failures belong to opening: a
 * path that is not a readable regular file gives a FileError, and no descriptor may stay open
 * after it.
 */
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ID3Module;
using namespace testfiles;

namespace {

// Opens a new handle for each call, so no case depends on what an earlier one left in the buffer.
std::u16string TextAt(const std::filesystem::path& path, std::int64_t start, std::int32_t maxLength, bool stopAtZero)
{
    FileHandle file(path);
    return ReadFileText(file, start, maxLength, stopAtZero);
}

}  // namespace

TEST(ReadFileText, ReadsARunAsTheCallerAsks)
{
    TempFolder folder;
    const Bytes thirty = Ascii("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    // 15 double-byte characters: あいうえおかきくけこさしすせそ
    const Bytes kana = Hex("82a0 82a2 82a4 82a6 82a8 82a9 82ab 82ad 82af 82b1 82b3 82b5 82b7 82b9 82bb");
    // Positions in this file: ABC at 1 to 3, a zero at 4, the thirty characters at 5 to 34, '!' at
    // 35, "19" and two zeros at 36 to 39, the kana at 40 to 69, "ab" and three blanks at 70 to 74,
    // a zero at 75.
    const auto path = folder.Write(
        "run", Ascii("ABC") + Bytes{0} + thirty + Ascii("!") + Hex("31 39 00 00") + kana + Ascii("ab   ") + Bytes{0});
    struct Case {
        std::int64_t start;
        std::int32_t maxLength;
        bool stopAtZero;
        std::u16string text;
    };
    // clang-format off
    const Case cases[] = {
        {1, 0, true, u""},
        {1, 0, false, u""},
        {4, 30, true, u""},                                   // a zero at start
        {1, 30, true, u"ABC"},
        {5, 30, true, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},     // not the '!' behind
        {36, 4, false, std::u16string(u"19\0\0", 4)},
        {40, 30, true, u"あいうえおかきくけこさしすせそ"},
        {70, 30, true, u"ab   "},                             // blanks are kept
        {70, 6, false, std::u16string(u"ab   \0", 6)},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TextAt(path, c.start, c.maxLength, c.stopAtZero), c.text) << "start " << c.start;
}

// The zeros read behind the end work like zeros in the file: they stop a text that ends at a zero,
// and fill one that does not. This is also why the largest possible length still gives just XY.
TEST(ReadFileText, ARunPastTheEndOfTheFileDoesNotFail)
{
    TempFolder folder;
    const auto path = folder.Write("short", Ascii("XY"));
    EXPECT_EQ(TextAt(path, 2, 30, true), u"Y");
    EXPECT_EQ(TextAt(path, 2, 3, false), std::u16string(u"Y\0\0", 3));
    EXPECT_EQ(TextAt(path, 100, 30, true), u"");
    EXPECT_EQ(TextAt(path, 1, std::numeric_limits<std::int32_t>::max(), true), u"XY");
}

TEST(FileHandle, ReadsAcrossItsBufferAndPastTheEnd)
{
    TempFolder folder;
    Bytes content(200'000);
    // i * 7 alone would repeat every 256 bytes, and a read from the wrong 64 KiB block would look
    // right. Over 65,536 bytes i / 251 grows by 261 or 262, which changes the byte by 5 or 6.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    FileHandle file(folder.Write("big", content));
    EXPECT_EQ(file.Length(), 200'000);
    // The first and last byte of the file, and positions on both sides of 64 KiB steps.
    for (std::int64_t position : {1, 65'536, 65'537, 131'073, 200'000})
        EXPECT_EQ(file.ByteAt(position), content[position - 1]) << position;
    EXPECT_EQ(file.ByteAt(200'001), 0);
    EXPECT_EQ(file.ByteAt(0), 0);

    Bytes across(1000);
    file.Read(65'000, across);
    EXPECT_TRUE(std::equal(across.begin(), across.end(), content.begin() + 64'999));
    // Filled with 0xEE so that the five zeros expected behind position 200,000 must have been
    // written by Read.
    Bytes tail(10, 0xEE);
    file.Read(199'996, tail);
    EXPECT_EQ(tail, Bytes(content.end() - 5, content.end()) + Bytes(5, 0));
    Bytes large(100'000);
    file.Read(150'001, large);
    EXPECT_EQ(large, Bytes(content.begin() + 150'000, content.end()) + Bytes(50'000, 0));
}

TEST(FileHandle, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    TempFolder folder;
    const auto fifo = folder.Path() / "fifo";
    // A plain open of a FIFO for reading waits until a writer comes, and none ever does here, so a
    // blocking open would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto loop = folder.Path() / "loop";
    std::filesystem::create_symlink(loop, loop);
    for (const auto& path :
         {folder.Path(), fifo, std::filesystem::path("/dev/zero"), loop, folder.Path() / "missing"}) {
        EXPECT_THROW(FileHandle{path}, FileError) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
}

TEST(FileHandle, ItsErrorNamesThePathAndTheReason)
{
    TempFolder folder;
    try {
        FileHandle file(folder.Path());
        FAIL() << "a directory was opened";
    } catch (const FileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(folder.Path().string()), std::string::npos) << message;
        EXPECT_NE(message.find("directory"), std::string::npos) << message;
    }
}

TEST(FileHandle, UnreadableFileIsAFileError)
{
    // Permission bits do not stop root, so the open below would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFolder folder;
    const auto path = folder.Write("locked", Ascii("ID3"));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_THROW(FileHandle{path}, FileError);
    EXPECT_THROW(DetectTagKind(path), FileError);
}

TEST(FileHandle, ClosesItsFileOnEveryPath)
{
    TempFolder folder;
    const auto path = folder.Write("f", Ascii("data"));
    const int before = OpenDescriptorCount();
    {
        FileHandle file(path);
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    // A constructor that throws gets no destructor call, so a descriptor opened before the
    // directory is refused has to be closed on the way out.
    EXPECT_THROW(FileHandle{folder.Path()}, FileError);
    EXPECT_EQ(OpenDescriptorCount(), before);
}
