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

// Stored bytes handed out as a FileHandle hands them out, in windows that
// end at the next of `edges` (sorted 0-based offsets), counting every byte
// it hands out: what a walk over it can look at.
class CountingStoredBytes {
public:
    CountingStoredBytes(const Bytes& stored, std::vector<std::int64_t> edges)
        : stored_(stored), edges_(std::move(edges))
    {
    }

    std::span<const std::uint8_t> Window(std::int64_t position)
    {
        const std::int64_t size = std::ssize(stored_);
        if (position < 1 || position > size) return {};
        const auto edge = std::upper_bound(edges_.begin(), edges_.end(), position - 1);
        const std::int64_t end = edge == edges_.end() ? size : std::min(size, *edge);
        handedOut += end - (position - 1);
        return std::span(stored_).subspan(static_cast<std::size_t>(position - 1),
                                          static_cast<std::size_t>(end - (position - 1)));
    }
    std::uint8_t ByteAt(std::int64_t position)
    {
        ++handedOut;
        return position >= 1 && position <= std::ssize(stored_) ? stored_[position - 1] : 0;
    }

    std::int64_t handedOut = 0;

private:
    const Bytes& stored_;
    std::vector<std::int64_t> edges_;
};

// Windows of `size` bytes, as a FileHandle's full buffer.
std::vector<std::int64_t> EvenEdges(std::int64_t storedSize, std::int64_t size)
{
    std::vector<std::int64_t> edges;
    for (std::int64_t edge = size; edge < storedSize; edge += size) edges.push_back(edge);
    return edges;
}

// Random stored bytes in one of three shapes: dense FF and 00, long FF
// runs, picture-like data with an FF in about seventeen; in some, an FF is
// the last byte.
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

// Window edges at random, many of them right behind an FF or behind the
// zero after one.
std::vector<std::int64_t> RandomEdges(const Bytes& stored, std::mt19937& random)
{
    std::vector<std::int64_t> edges;
    for (std::int64_t edge = 0; edge < std::ssize(stored);) {
        edge += 1 + random() % 9'000;
        const auto ff = std::find(stored.begin() + std::min(edge, std::ssize(stored)), stored.end(), 0xFF);
        if (random() % 2 == 0 && ff != stored.end()) edge = ff - stored.begin() + 1 + random() % 2;
        edges.push_back(edge);
    }
    return edges;
}

}  // namespace

TEST(SkipUnsynchronised, MatchesThePlainRule)
{
    // Each skip may end a window right behind an FF or behind the zero after
    // one, may run past the end of the stored bytes, and chains on from
    // where the plain rule left off.
    std::mt19937 random(20261221);
    for (int round = 0; round < 60; ++round) {
        const Bytes stored = RandomStoredBytes(random);
        const std::vector<std::int64_t> edges = RandomEdges(stored, random);
        CountingStoredBytes skipped(stored, edges), walked(stored, edges);
        const std::int64_t size = std::ssize(stored);
        std::int64_t position = 1 + random() % 3;
        while (position <= size + 1) {
            const std::int64_t count = random() % 3 == 0 ? random() % 70 : random() % 60'000;
            const unsigned pickLimit = random() % 3;
            const std::int64_t limit = pickLimit == 0   ? noLimit
                                       : pickLimit == 1 ? size + 1
                                                        : position + random() % 70'000;
            std::int64_t expected = position, moved = position;
            const std::int64_t delivered = ConsumeByteByByte(walked, expected, count, limit, nullptr);
            ASSERT_EQ(SkipUnsynchronised(skipped, moved, count, limit), delivered)
                << "round " << round << " at " << position << " count " << count;
            ASSERT_EQ(moved, expected) << "round " << round << " at " << position << " count " << count;
            position = std::max(expected, position + 1);
        }
    }
}

TEST(SkipUnsynchronised, LooksAtEachStoredByteOnceOnLongRuns)
{
    // Runs several buffers long, passed over whole: the skip may look at
    // each stored byte once, as the plain rule does, and at one more per
    // window for the zero behind a last FF; never at a stretch again.
    constexpr std::int64_t window = 64 * 1024;
    struct Case {
        const char* name;
        Bytes unit;
    };
    const Case cases[] = {{"FF", Hex("ff")},
                          {"FF 00", Hex("ff 00")},
                          {"FF FF 00", Hex("ff ff 00")},
                          {"00", Hex("00")},
                          {"FF 41", Hex("ff 41")}};
    for (const auto& [name, unit] : cases) {
        Bytes stored;
        while (std::ssize(stored) < 3 * window + 5) stored.insert(stored.end(), unit.begin(), unit.end());
        const std::int64_t size = std::ssize(stored);
        for (const std::int64_t start : {std::int64_t{1}, std::int64_t{2}, window - 1}) {
            if (stored[start - 1] == 0 && start > 1 && stored[start - 2] == 0xFF) continue;  // not a delivered byte
            CountingStoredBytes skipped(stored, EvenEdges(size, window)), walked(stored, EvenEdges(size, window));
            std::int64_t moved = start, expected = start;
            const std::int64_t delivered = ConsumeByteByByte(walked, expected, noLimit, size + 1, nullptr);
            ASSERT_EQ(SkipUnsynchronised(skipped, moved, noLimit, size + 1), delivered) << name << " from " << start;
            ASSERT_EQ(moved, expected) << name << " from " << start;
            const std::int64_t storedBytes = size + 1 - start, windows = size / window + 2;
            EXPECT_LE(skipped.handedOut, storedBytes + windows) << name << " from " << start;
            EXPECT_GE(walked.handedOut, storedBytes) << name << " from " << start;
        }
    }
}
