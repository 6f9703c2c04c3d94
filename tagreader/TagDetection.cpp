/*
 * Tells a file's tag kind from a three-byte marker, looking at the front before the trailer, so a
 * file with both counts as ID3v2.
 */
#include "ID3Module.h"

#include <algorithm>
#include <array>

namespace ID3Module {

namespace {

constexpr std::int64_t trailerSize = 128;

bool HasMarker(FileHandle& file, std::int64_t position, std::string_view marker)
{
    std::array<std::uint8_t, 3> bytes{};
    file.Read(position, bytes);
    return std::equal(bytes.begin(), bytes.end(), marker.begin(), marker.end());
}

}  // namespace

TagKind DetectTagKind(const std::filesystem::path& path)
{
    FileHandle file(path, FileHandle::IfMissing::ReadAsEmpty);
    if (HasMarker(file, 1, "ID3")) return TagKind::ID3v2Header;
    const std::int64_t length = file.Length();
    // Positions start at 1: 128 bytes put the marker at 1, and anything shorter would put it
    // before the file.
    if (length >= trailerSize && HasMarker(file, length - trailerSize + 1, "TAG")) return TagKind::ID3v1Trailer;
    return TagKind::NoTag;
}

}  // namespace ID3Module
