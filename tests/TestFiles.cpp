/*
 * Builds tag bytes in memory and puts them on disk for the tests. The small builders return Bytes
 * that operator+ joins, so Tag wraps frames made by Frame or TextFrame, and Trailer makes the
 * fixed block for a file's end. TempFolder then writes the result and removes its folder when it
 * goes out of scope.
 */
#include "TestFiles.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testfiles {

Bytes Hex(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        // Takes two digits at a time, so spaces may stand only between pairs; text that does not
        // start with a hex digit makes stoi throw.
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

Bytes Ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The left side is taken by value, so a chain of sums keeps extending one temporary.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int OpenDescriptorCount()
{
    // The handle that lists the folder is itself among the entries, so only the difference between
    // two counts means anything.
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<int>(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X in place, which is why the pattern is a writable string and is
    // stored only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonabel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Gives back the rights a test may have taken from the folder, without which remove_all could
    // not empty it. Errors go to a code because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(std::string_view name, const Bytes& content) const
{
    const auto path = path_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

namespace {

Bytes Field(const Bytes& content, std::size_t length)
{
    Bytes field = content;
    // Cuts longer content as well as padding shorter, which keeps the trailer at 3 + 3 * 30 + 4 +
    // 30 + 1 = 128 bytes.
    field.resize(length, 0);
    return field;
}

}  // namespace

Bytes Trailer(std::string_view title, std::string_view artist, std::string_view album, const Bytes& year,
              const Bytes& comment, std::uint8_t genre)
{
    return Ascii("TAG") + Field(Ascii(title), 30) + Field(Ascii(artist), 30) + Field(Ascii(album), 30) + Field(year, 4)
           + Field(comment, 30) + Bytes{genre};
}

Bytes Synchsafe(std::uint32_t value)
{
    // Seven bits go into each byte, so the top bit stays clear: 300 becomes 00 00 02 2C, where
    // BigEndian32 gives 00 00 01 2C. Bits from 28 up are dropped.
    return {static_cast<std::uint8_t>(value >> 21 & 0x7F), static_cast<std::uint8_t>(value >> 14 & 0x7F),
            static_cast<std::uint8_t>(value >> 7 & 0x7F), static_cast<std::uint8_t>(value & 0x7F)};
}

Bytes BigEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Frame(std::string_view id, const Bytes& body, std::uint8_t formatFlags, const Bytes& extras)
{
    return Ascii(id) + BigEndian32(static_cast<std::uint32_t>(body.size())) + Bytes{0, formatFlags} + extras + body;
}

Bytes TextFrame(std::string_view id, std::string_view latinText)
{
    return Frame(id, Bytes{0} + Ascii(latinText) + Bytes{0});
}

Bytes Tag(std::uint8_t majorVersion, std::uint8_t flags, const Bytes& content)
{
    return Ascii("ID3") + Bytes{majorVersion, 0, flags} + Synchsafe(static_cast<std::uint32_t>(content.size()))
           + content;
}

}  // namespace testfiles
