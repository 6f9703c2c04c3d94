#include "TagByteStream.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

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
    // clang-format off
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
    // clang-format on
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

namespace {

// The rule one byte at a time: deliver the byte, and step over a zero that
// follows a delivered 0xFF. Bytes outside the file read as 0.
std::int64_t ByteByByte(const Bytes& stored, std::int64_t& position, std::int64_t count, std::int64_t limit, Bytes& out)
{
    const auto at = [&](std::int64_t p) { return p >= 1 && p <= std::ssize(stored) ? stored[p - 1] : 0; };
    std::int64_t delivered = 0;
    for (; delivered < count && position < limit; ++delivered) {
        const std::uint8_t byte = at(position);
        out.push_back(byte);
        position += byte == 0xFF && at(position + 1) == 0 ? 2 : 1;
    }
    return delivered;
}

}  // namespace

TEST(ConsumeTagBytes, MatchesTheByteByByteRuleOnDenseMarkers)
{
    // Mostly FF and 00, so that pairs, FF FF 00 and FF 00 00 meet every
    // block and buffer edge; long enough for several refills.
    std::mt19937 random(20261220);
    Bytes stored(300'000);
    for (auto& byte : stored) {
        const unsigned pick = random() % 8;
        byte = pick < 3 ? 0xFF : pick < 6 ? 0 : static_cast<std::uint8_t>(random());
    }
    TempFolder folder;
    FileHandle file(folder.Write("dense", stored));
    std::int64_t position = 1, expected = 1;
    while (expected <= std::ssize(stored) + 10) {
        const std::int64_t count = random() % 4 == 0 ? random() % 3 : random() % 20'000;
        const std::int64_t limit = random() % 3 == 0 ? expected + random() % 9'000 : noLimit;
        const bool skip = random() % 2 == 0;
        Bytes want;
        const std::int64_t wantDelivered = ByteByByte(stored, expected, count, limit, want);
        Bytes got(static_cast<std::size_t>(count));
        ASSERT_EQ(ConsumeTagBytes(file, position, count, true, limit, skip ? nullptr : got.data()), wantDelivered)
            << "at " << position;
        ASSERT_EQ(position, expected);
        if (!skip) {
            got.resize(static_cast<std::size_t>(wantDelivered));
            ASSERT_EQ(got, want) << "at " << position;
        }
    }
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

TEST(ReadTagBytes, APositionInFrontOfTheFileIsARangeError)
{
    TempFolder folder;
    FileHandle file(folder.Write("stream", Hex("ff 00 41")));
    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        for (const bool removeUnsync : {false, true}) {
            std::int64_t position = start;
            EXPECT_THROW(ReadTagBytes(file, position, 2, removeUnsync), RangeError) << start;
            EXPECT_EQ(position, start);
        }
    }
}

namespace {

// Random stored bytes in one of four shapes: dense FF and 00, long FF runs,
// picture-like data with an FF in about seventeen, and any of these with
// an FF as the file's last byte.
Bytes RandomStoredBytes(std::mt19937& random)
{
    Bytes stored(1 + random() % 150'000);
    const unsigned shape = random() % 3;
    for (std::size_t at = 0; at < stored.size();) {
        if (shape == 0) {
            const unsigned pick = random() % 8;
            stored[at++] = pick < 3 ? 0xFF : pick < 6 ? 0 : static_cast<std::uint8_t>(random());
        } else if (shape == 1) {
            for (std::size_t run = 1 + random() % 300; run > 0 && at < stored.size(); --run) stored[at++] = 0xFF;
            if (at < stored.size()) stored[at++] = random() % 2 == 0 ? 0 : static_cast<std::uint8_t>(random());
        } else {
            stored[at++] = random() % 17 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
        }
    }
    if (random() % 3 == 0) stored.back() = 0xFF;
    return stored;
}

}  // namespace

TEST(ConsumeTagBytes, TheCountedSkipMatchesThePlainLoop)
{
    // Each call may end the file's buffer right behind an FF or behind the
    // zero after one, and may run past the end of the file; skips and
    // reads, short and long, chain from where the plain loop left off.
    std::mt19937 random(20261221);
    TempFolder folder;
    for (int round = 0; round < 60; ++round) {
        const Bytes stored = RandomStoredBytes(random);
        const auto path = folder.Write("stored" + std::to_string(round), stored);
        FileHandle file(path), reference(path);
        const std::int64_t size = std::ssize(stored);
        std::int64_t position = 1 + random() % 3;
        while (position <= size + 1) {
            if (random() % 2 == 0) {
                // The next fill ends behind an FF from here on, or behind its zero.
                const std::int64_t from = std::min<std::int64_t>(size, position - 1 + random() % 5'000);
                const auto ff = std::find(stored.begin() + from, stored.end(), std::uint8_t{0xFF});
                if (ff != stored.end()) file.PlanReads(ff - stored.begin() + 2 + random() % 2);
            }
            const std::int64_t count = random() % 3 == 0 ? random() % 70 : random() % 60'000;
            const unsigned pickLimit = random() % 3;
            const std::int64_t limit = pickLimit == 0   ? noLimit
                                       : pickLimit == 1 ? size + 1
                                                        : position + random() % 70'000;
            const bool skip = random() % 4 != 0;
            Bytes want(static_cast<std::size_t>(count)), got(static_cast<std::size_t>(count));
            const Consumed expected =
                ConsumeByteByByte(reference, position, count, limit, skip ? nullptr : want.data());
            std::int64_t moved = position;
            ASSERT_EQ(ConsumeTagBytes(file, moved, count, true, limit, skip ? nullptr : got.data()), expected.delivered)
                << "round " << round << " at " << position << " count " << count;
            ASSERT_EQ(moved, expected.position) << "round " << round << " at " << position << " count " << count;
            if (!skip) {
                ASSERT_EQ(got, want) << "round " << round << " at " << position;
            }
            position = std::max(expected.position, position + 1);
        }
    }
}
