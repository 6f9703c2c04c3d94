// The converter against a model, in every locale code page: random runs of
// good and bad sequences, where the model converts each good stretch with a
// fresh iconv descriptor and puts one U+FFFD for each bad sequence.
#include "CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// What a fresh descriptor makes of some bytes on their own.
struct Conversion {
    int error = 0;          // 0 when all of them went through, flush included
    bool stoppedOn = true;  // on an error: iconv left the input at the first byte
    std::u16string text;
};

Conversion Fresh(int codePage, std::span<const std::uint8_t> bytes)
{
    const iconv_t descriptor = ::iconv_open(std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE",
                                            ("CP" + std::to_string(codePage)).c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no iconv for " + std::to_string(codePage));
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(units.data());
    std::size_t outLeft = units.size() * sizeof(char16_t);
    Conversion result;
    if (::iconv(descriptor, &in, &inLeft, &out, &outLeft) == failed) {
        result.error = errno;
        result.stoppedOn = inLeft == bytes.size();
    } else if (::iconv(descriptor, nullptr, nullptr, &out, &outLeft) == failed) {
        result.error = errno;
    }
    ::iconv_close(descriptor);
    units.resize(units.size() - outLeft / sizeof(char16_t));
    result.text = std::move(units);
    return result;
}

// One piece of a run: a good character or a bad sequence.
struct Piece {
    std::span<const std::uint8_t> bytes;  // in the pieces a code page offers
    bool good;
};

// The pieces a code page offers, as iconv classifies each byte and each
// lead byte's pair on a fresh descriptor. Bad ones are kept apart by how
// iconv reports them (stopping on them or behind them), and each such
// group is drawn as often as the others, however small.
struct Pieces {
    std::vector<Bytes> goodSingles, goodPairs, leads, lowBytes;
    std::vector<std::vector<Bytes>> badSingles, badPairs;  // by way of report

    explicit Pieces(int codePage)
    {
        std::vector<Bytes> badSinglesOn, badSinglesBehind, badPairsOn, badPairsBehind;
        for (int byte = 0; byte <= 0xFF; ++byte) {
            const Bytes single{std::uint8_t(byte)};
            const Conversion alone = Fresh(codePage, single);
            if (alone.error == 0)
                goodSingles.push_back(single);
            else if (alone.error == EINVAL)
                leads.push_back(single);
            else
                (alone.stoppedOn ? badSinglesOn : badSinglesBehind).push_back(single);
            if (byte < 0x40 && alone.error == 0) lowBytes.push_back(single);
        }
        for (const Bytes& lead : leads) {
            for (int trail = 0; trail <= 0xFF; ++trail) {
                const Bytes pair{lead[0], std::uint8_t(trail)};
                const Conversion both = Fresh(codePage, pair);
                // A byte below 0x40 is never a trail byte: the lead stands
                // alone before it (a lead followed by a low byte).
                if (trail < 0x40)
                    EXPECT_NE(both.error, 0) << codePage << ": a pair that ends below 0x40";
                else if (both.error == 0)
                    goodPairs.push_back(pair);
                else
                    (both.stoppedOn ? badPairsOn : badPairsBehind).push_back(pair);
            }
        }
        for (auto* group : {&badSinglesOn, &badSinglesBehind})
            if (!group->empty()) badSingles.push_back(std::move(*group));
        for (auto* group : {&badPairsOn, &badPairsBehind})
            if (!group->empty()) badPairs.push_back(std::move(*group));
    }
};

class RunMaker {
public:
    RunMaker(const Pieces& pieces, std::uint32_t seed) : pieces_(pieces), random_(seed) {}

    // Up to eight pieces; a lone lead byte only at the end, where no trail
    // byte can follow it.
    std::vector<Piece> Next()
    {
        std::vector<Piece> run;
        for (std::size_t count = 1 + Pick(8); count > 0; --count) {
            switch (Pick(6)) {
            case 0:
            case 1:
                Add(run, pieces_.goodSingles, true);
                break;
            case 2:
                Add(run, pieces_.goodPairs, true);
                break;
            case 3:
                AddOneOf(run, pieces_.badSingles);
                break;
            case 4:
                AddOneOf(run, pieces_.badPairs);
                break;
            case 5:
                if (Add(run, pieces_.leads, false)) Add(run, pieces_.lowBytes, true);
                break;
            }
        }
        if (Pick(4) == 0) Add(run, pieces_.leads, false);
        return run;
    }

private:
    // std::mt19937 gives the same numbers everywhere; its distributions do not.
    std::size_t Pick(std::size_t count) { return random_() % count; }

    bool Add(std::vector<Piece>& run, const std::vector<Bytes>& from, bool good)
    {
        if (from.empty()) return false;
        run.push_back({from[Pick(from.size())], good});
        return true;
    }

    void AddOneOf(std::vector<Piece>& run, const std::vector<std::vector<Bytes>>& groups)
    {
        if (!groups.empty()) Add(run, groups[Pick(groups.size())], false);
    }

    const Pieces& pieces_;
    std::mt19937 random_;
};

std::u16string ModelText(int codePage, const std::vector<Piece>& run)
{
    std::u16string text;
    Bytes stretch;
    const auto endStretch = [&] {
        if (stretch.empty()) return;
        const Conversion converted = Fresh(codePage, stretch);
        EXPECT_EQ(converted.error, 0) << codePage << ": a good stretch that iconv does not convert";
        text += converted.text;
        stretch.clear();
    };
    for (const Piece& piece : run) {
        if (piece.good) {
            stretch.insert(stretch.end(), piece.bytes.begin(), piece.bytes.end());
        } else {
            endStretch();
            text += u'\uFFFD';
        }
    }
    endStretch();
    return text;
}

std::string Describe(const Bytes& bytes, const std::u16string& text)
{
    std::ostringstream out;
    out << std::hex;
    for (const std::uint8_t byte : bytes) out << ' ' << int(byte);
    out << " ->";
    for (const char16_t unit : text) out << ' ' << int(unit);
    return out.str();
}

TEST(CodePageModel, EveryLocaleCodePageConvertsGoodStretchesAsIconvAndEachBadSequenceAsOneReplacement)
{
    constexpr int runsPerCodePage = 3000;
    for (const int codePage : ID3Module::localeCodePages) {
        const Pieces pieces(codePage);
        ASSERT_FALSE(pieces.goodSingles.empty()) << codePage;
        RunMaker runs(pieces, static_cast<std::uint32_t>(codePage));
        // One converter for all runs: a bad sequence leaves nothing behind.
        ID3Module::CodePageConverter toText(codePage);
        int mismatches = 0;
        for (int i = 0; i < runsPerCodePage; ++i) {
            const std::vector<Piece> run = runs.Next();
            Bytes bytes;
            for (const Piece& piece : run) bytes.insert(bytes.end(), piece.bytes.begin(), piece.bytes.end());
            const std::u16string expected = ModelText(codePage, run);
            const std::u16string converted = toText(bytes);
            if (converted != expected && ++mismatches <= 3)
                ADD_FAILURE() << codePage << ", run " << i << ":" << Describe(bytes, converted)
                              << ", model:" << Describe({}, expected);
        }
        EXPECT_EQ(mismatches, 0) << codePage;
    }
}

}  // namespace
