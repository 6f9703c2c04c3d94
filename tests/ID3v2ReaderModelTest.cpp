// The reader against the eager walk it replaced (EagerID3v2Walk.cpp), on
// generated tags: the same record, or the same error, on every one.
#include "EagerID3v2Walk.h"
#include "TestFiles.h"

#include <tagreader/ID3Module.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>

using namespace ID3Module;
using namespace testfiles;

namespace {

// The tuple holds references into the tag, so it must not outlive it. A field left out here is not
// compared by the test below, so a new member of ID3v2Tag belongs in this list.
auto Fields(const ID3v2Tag& tag)
{
    return std::tie(tag.MajorVersion, tag.Revision, tag.Unsynchronisation, tag.ExtendedHeader, tag.Experimental,
                    tag.CrcPresent, tag.TagSize, tag.Crc, tag.Series, tag.Title, tag.Subtitle, tag.Performer, tag.Band,
                    tag.Conductor, tag.Remix, tag.Album, tag.Year, tag.CommentDescription, tag.Comment, tag.Track,
                    tag.Genre);
}

// A record, or the kind and message of the error that ended the read.
struct Outcome {
    std::optional<ID3v2Tag> tag;
    // Empty when a record was read; OutcomeOf puts a kind in front of each message, so a failed
    // read never leaves it empty.
    std::string error;
};

// Turns a read into a value, so that two reads can be compared even when both throw. Handlers are
// tried in order, so std::exception has to stay last. The prefix tells apart two kinds of error
// with the same text.
template <typename Read>
Outcome OutcomeOf(Read read, const std::filesystem::path& path)
{
    try {
        return {read(path), {}};
    } catch (const OverflowError& error) {
        return {std::nullopt, std::string("overflow: ") + error.what()};
    } catch (const RangeError& error) {
        return {std::nullopt, std::string("range: ") + error.what()};
    } catch (const std::exception& error) {
        return {std::nullopt, std::string("other: ") + error.what()};
    }
}

// Builds one random file per call of File(). Every choice draws from the one generator, so each
// file depends on all draws before it, and a draw added anywhere changes the files that follow.
class TagMaker {
public:
    explicit TagMaker(std::uint32_t seed) : random_(seed) {}

    Bytes File()
    {
        Bytes content;
        const bool extended = Chance(4);
        if (extended) {
            // Ten bytes, or fourteen with the CRC: size, two flag bytes, padding length, CRC. The
            // padding length is drawn apart from the zeros added below, so the two need not agree.
            const bool crc = Chance(2);
            content = content + Hex("00 00 00 06") + Bytes{static_cast<std::uint8_t>(crc ? 0x80 : 0), 0}
                      + BigEndian32(Chance(3) ? Below(40) : 0) + (crc ? BigEndian32(random_()) : Bytes{});
        }
        const int frames = static_cast<int>(Below(Chance(10) ? 300 : 24));
        // In some, a picture long enough to move the file's buffer on.
        const int pictureAt = Chance(8) ? static_cast<int>(Below(frames + 1)) : -1;
        // Runs one step past the last frame, so a picture can also stand behind it: with 5 frames
        // pictureAt is 0 to 5, and -1 matches no step.
        for (int i = 0; i <= frames; ++i) {
            if (i == pictureAt) content = content + Picture();
            if (i < frames) content = content + Frame();
        }
        if (Chance(3)) content.resize(content.size() + Below(40), 0);  // padding
        const bool unsynchronised = Chance(3);
        // Comes after the padding and before Tag(), so that the whole content is covered and the
        // tag's size counts the inserted zeros too.
        if (unsynchronised) content = Unsynchronise(content);
        const std::uint8_t major = Chance(8) ? static_cast<std::uint8_t>(Below(6)) : 3;
        const std::uint8_t flags =
            static_cast<std::uint8_t>((unsynchronised ? 0x80 : 0) | (extended ? 0x40 : 0) | (Chance(6) ? 0x20 : 0));
        Bytes file = Tag(major, flags, content);
        if (Chance(6)) {  // a size that says more or less than is there
            // Moves the size by -100 to +99. The sum is signed because it can fall below zero: 30
            // bytes of content and a draw of 20 give -50, which becomes 0.
            const auto size = static_cast<std::uint32_t>(std::max<std::int64_t>(
                0, static_cast<std::int64_t>(content.size()) + static_cast<std::int64_t>(Below(200)) - 100));
            const Bytes synchsafe = Synchsafe(size);
            std::copy(synchsafe.begin(), synchsafe.end(), file.begin() + 6);
        }
        // The + 1 lets the cut fall anywhere from an empty file to the full length, also inside
        // the ten-byte header.
        if (Chance(5))
            file.resize(Below(static_cast<std::uint32_t>(file.size()) + 1));  // cut off
        else if (Chance(2))
            file = file + Bytes(Below(300), 0x55);  // audio
        return file;
    }

private:
    bool Chance(std::uint32_t oneIn) { return random_() % oneIn == 0; }
    std::uint32_t Below(std::uint32_t bound) { return bound == 0 ? 0 : random_() % bound; }

    template <typename T, std::size_t N>
    const T& Pick(const T (&choices)[N])
    {
        return choices[Below(N)];
    }

    // Mostly the shown IDs, so that each comes again and again.
    Bytes Frame()
    {
        static const char* const ids[] = {"TIT1", "TIT2", "TIT3", "TPE1", "TPE2", "TPE3", "TPE4", "TALB",
                                          "TCON", "TRCK", "TYER", "COMM", "TRCK", "TYER", "TXXX", "APIC"};
        const std::string id = Chance(20) ? std::string(4, static_cast<char>(Below(256))) : Pick(ids);
        Bytes body = id == "COMM" ? Comment() : id == "TRCK" || id == "TYER" ? Number() : Text();

        if (Chance(8)) body.resize(Below(5));  // too short for its layout, or empty
        const std::uint8_t formatFlags = Chance(8) ? static_cast<std::uint8_t>(random_()) : 0;
        // Extra bytes stand between header and body and are not counted in the frame's size: flags
        // 0xE0 give 4 + 1 + 1 = 6.
        const std::size_t extras =
            (formatFlags & 0x80 ? 4 : 0) + (formatFlags & 0x40 ? 1 : 0) + (formatFlags & 0x20 ? 1 : 0);
        Bytes frame = Ascii(id) + BigEndian32(static_cast<std::uint32_t>(body.size())) + Bytes{0, formatFlags}
                      + Bytes(extras, 0xFF) + body;
        // Behind such a frame the walk may look for the next header in the middle of a body, or
        // pass over whole frames.
        if (Chance(30)) frame = Ascii(id) + BigEndian32(random_() % 400) + Bytes{0, 0} + body;  // a size that lies
        return frame;
    }

    Bytes Picture()
    {
        // Unsynchronised, a run of FFs doubles, which carries the picture past
        // the buffer that held the frames in front of it.
        if (Chance(2)) return Ascii("APIC") + BigEndian32(3'000) + Bytes{0, 0} + Bytes(3'000, 0xFF);
        Bytes body(40'000 + Below(100'000));
        // One draw seeds a small generator for the whole body. Its top three bits decide on an FF,
        // and the byte otherwise comes from bits 21 to 28, just below them.
        std::uint32_t state = random_();
        for (auto& byte : body) {
            state = state * 1664525 + 1013904223;
            byte = state >> 29 == 0 ? 0xFF : static_cast<std::uint8_t>(state >> 21);  // an FF in eight
        }
        return Ascii("APIC") + BigEndian32(static_cast<std::uint32_t>(body.size())) + Bytes{0, 0} + body;
    }

    Bytes Characters()
    {
        static const Bytes pieces[] = {Ascii("Song"), Ascii("a b"), Hex("83 8d 83 62 83 4e"),
                                       Hex("ff"),     Hex("ff 00"), Hex("ff ff"),
                                       Hex("e0"),     Hex("80"),    Ascii("2004")};
        Bytes text;
        for (std::uint32_t n = Below(4); n > 0; --n) text = text + Pick(pieces);
        return text;
    }

    Bytes Text()
    {
        switch (Below(5)) {
        case 0:
            return Bytes{1} + Hex("ff fe") + Characters() + (Chance(2) ? Hex("00 00") : Bytes{});
        case 1:
            return Bytes{static_cast<std::uint8_t>(Below(256))} + Characters();
        default:
            return Bytes{0} + Characters() + (Chance(2) ? Bytes{0} : Bytes{});
        }
    }

    // Years and track numbers, some of which do not fit 16 bits.
    Bytes Number()
    {
        static const char* const numbers[] = {
            "2004", "5/12", "12",   "0007",  "9999",         "32767",     "32768",      "99999",  "-32769",  "40000",
            "1e3",  "1E9",  "12.5", "2.5",   " 12",          "1 2 3 4 5", "12\t345",    "&H7FFF", "&H12345", "&O777777",
            "+3",   "",     "x",    "1234E", "123456789012", ".5",        "0.00001e99", "3\n2767"};
        const std::string number = Pick(numbers);
        const std::uint8_t encoding = Chance(5) ? 1 : 0;
        Bytes body{encoding};
        if (encoding == 1) {
            body = body + Hex("ff fe");
            for (char c : number) body = body + Bytes{static_cast<std::uint8_t>(c), 0};
        } else {
            // Without the zero, the characters run on from the number: 12 followed by 2004 reads
            // as 122004.
            body = body + Ascii(number) + (Chance(2) ? Bytes{0} : Bytes{}) + (Chance(3) ? Characters() : Bytes{});
        }
        return body;
    }

    Bytes Comment()
    {
        const std::uint8_t encoding =
            Chance(4) ? static_cast<std::uint8_t>(Below(256)) : static_cast<std::uint8_t>(Below(2));
        // One zero byte parts description and text whatever the encoding; under encoding 1 that is
        // half a UTF-16 terminator.
        return Bytes{encoding} + Ascii("jpn") + Characters() + Bytes{0} + Characters();
    }

    static Bytes Unsynchronise(const Bytes& bytes)
    {
        Bytes stored;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            stored.push_back(bytes[i]);
            // The reader drops one zero behind each FF, so a real FF 00 has to be stored as FF 00
            // 00. An FF at the very end gets its zero too, since the byte behind it belongs to
            // whatever follows the content. The end is tested first to keep bytes[i + 1] in range.
            if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0))
                stored.push_back(0);
        }
        return stored;
    }

    std::mt19937 random_;
};

}  // namespace

TEST(ReadID3v2Tag, GivesTheEagerWalksRecordOrError)
{
    TempFolder folder;
    TagMaker maker(20261221);
    int errors = 0;
    for (int i = 0; i < 3000; ++i) {
        // A new file each time: rewriting one in place makes the file system flush it.
        const auto path = folder.Write("tag" + std::to_string(i) + ".mp3", maker.File());
        const Outcome want = OutcomeOf(eagermodel::ReadID3v2TagEagerly, path);
        const Outcome got = OutcomeOf([](const auto& p) { return ReadID3v2Tag(p); }, path);
        // Equal errors also mean that both reads failed or both gave a record, since only a record
        // leaves the text empty.
        ASSERT_EQ(got.error, want.error) << "file " << i;
        if (want.tag) {
            ASSERT_TRUE(got.tag.has_value()) << "file " << i;
            ASSERT_TRUE(Fields(*got.tag) == Fields(*want.tag)) << "file " << i;
        }
        errors += want.tag ? 0 : 1;
        std::filesystem::remove(path);
    }
    // The generator must reach both ends: reads that fail and reads that fill.
    EXPECT_GT(errors, 100) << errors;
    EXPECT_LT(errors, 2900) << errors;
}
