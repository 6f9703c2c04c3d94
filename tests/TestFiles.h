// Small files for the tests, written into a fresh folder per test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

using Bytes = std::vector<std::uint8_t>;

// "00 41 ff" -> {0x00, 0x41, 0xFF}
Bytes Hex(std::string_view hex);
Bytes Ascii(std::string_view text);
Bytes operator+(Bytes a, const Bytes& b);

// The number of descriptors this process has open; a reader that leaks one
// shows up as a change.
int OpenDescriptorCount();

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(std::string_view name, const Bytes& content) const;

private:
    std::filesystem::path path_;
};

// An ID3v1 trailer: each text padded with zeros to its field; `comment`
// is the whole 30-byte field (track byte included) as given, zero padded.
Bytes Trailer(std::string_view title, std::string_view artist, std::string_view album, const Bytes& year,
              const Bytes& comment, std::uint8_t genre);

// ID3v2 pieces, written as a tagging tool would.
Bytes Synchsafe(std::uint32_t value);
Bytes BigEndian32(std::uint32_t value);
Bytes Frame(std::string_view id, const Bytes& body, std::uint8_t formatFlags = 0, const Bytes& extras = {});
Bytes TextFrame(std::string_view id, std::string_view latinText);  // encoding 0, terminated
// The 10-byte header with `content`'s length as size, then `content`.
Bytes Tag(std::uint8_t majorVersion, std::uint8_t flags, const Bytes& content);
// `bytes` unsynchronised as a tagging tool does it: a zero behind each FF
// that a zero or a byte from E0 on (a false sync) follows, or that ends them.
Bytes Unsynchronise(const Bytes& bytes);

}  // namespace testfiles
