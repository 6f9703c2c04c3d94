#include "TagByteStream.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace ID3Module;
using namespace testfiles;

TEST(ReadTagBytes, UndoesUnsynchronisationAsAsked)
{
    struct Case {
        const char* stored;
        std::int64_t count;
        bool removeUnsync;
        const char* delivered;
        std::int64_t advance;
    };
    const Case cases[] = {
        {"41 42", 0, true, "", 0},
        {"ff 00 41", 2, true, "ff 41", 3},
        {"ff 00 41", 2, false, "ff 00", 2},
        {"ff 00 00", 2, true, "ff 00", 3},       // one zero per 0xFF
        {"ff ff 00 42", 3, true, "ff ff 42", 4},
        {"ff 00", 1, true, "ff", 2},             // the zero goes with the 0xFF
        {"00 ff 41", 2, true, "00 ff", 2},
        {"ff", 1, true, "ff", 2},                // past the end reads zeros, the look-ahead too
        {"41", 3, true, "41 00 00", 3},          // past the end reads zeros
        {"41", 3, false, "41 00 00", 3},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // Two bytes in front put the run away from position 1.
        FileHandle file(folder.Write("stream", Ascii("ID") + Hex(c.stored)));
        std::int64_t position = 3;
        EXPECT_EQ(ReadTagBytes(file, position, c.count, c.removeUnsync), Hex(c.delivered)) << c.stored;
        EXPECT_EQ(position, 3 + c.advance) << c.stored;
    }
}

TEST(ReadTagBytes, ConsecutiveReadsChainAndMatchOneRead)
{
    // Markers right at the edges of the file's read buffer.
    Bytes stored(200'000, 0x11);
    for (std::size_t at : {0u, 65'534u, 65'537u, 131'071u, 150'000u, 150'002u}) {
        stored[at] = 0xFF;
        stored[at + 1] = 0;
    }
    TempFolder folder;
    FileHandle file(folder.Write("stream", stored));
    std::int64_t whole = 1;
    const Bytes once = ReadTagBytes(file, whole, 199'000, true);
    std::int64_t chained = 1;
    Bytes pieces;
    while (pieces.size() < once.size()) pieces.push_back(ReadTagBytes(file, chained, 1, true).at(0));
    EXPECT_EQ(pieces, once);
    EXPECT_EQ(chained, whole);
    EXPECT_EQ(whole, 1 + 199'000 + 6);
    EXPECT_EQ(std::count(once.begin(), once.end(), 0), 0);
}

TEST(ConsumeTagBytes, StopsAtTheLimitAndSkipsWithoutReading)
{
    TempFolder folder;
    FileHandle file(folder.Write("stream", Hex("41 ff 00 42 43 44")));
    std::int64_t position = 1;
    Bytes out(5);
    EXPECT_EQ(ConsumeTagBytes(file, position, 5, true, 5, out.data()), 3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), Hex("41 ff 42"));
    EXPECT_EQ(position, 5);

    std::int64_t skipped = 2;
    EXPECT_EQ(ConsumeTagBytes(file, skipped, 1'000'000, false, noLimit, nullptr), 1'000'000);
    EXPECT_EQ(skipped, 1'000'002);
    std::int64_t unsyncSkip = 1;
    EXPECT_EQ(ConsumeTagBytes(file, unsyncSkip, 4, true, noLimit, nullptr), 4);
    EXPECT_EQ(unsyncSkip, 6);
}

TEST(IsBitSet, TestsOneBit)
{
    EXPECT_TRUE(IsBitSet(0x80, 7));
    EXPECT_FALSE(IsBitSet(0x80, 6));
    EXPECT_TRUE(IsBitSet(0x01, 0));
    EXPECT_FALSE(IsBitSet(0xFF, 8));
    EXPECT_FALSE(IsBitSet(0xFF, -1));
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(IsBitSet(0x5A, bit), ((0x5A >> bit) & 1) == 1) << bit;
}
