// The tag reader: detects and reads the ID3v1/ID3v1.1 trailer and the ID3v2
// tag of an MP3 file. Free procedures over plain records; nothing of a file
// is kept between calls (each thread keeps only its last code-page
// conversion, which is costly to open) and no file is ever written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ID3Module {

// A file that exists but cannot be opened or read.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read outside a frame body, or a tag position in front of the file.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A number that does not fit 16 bits.
class OverflowError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

enum class TagKind : std::uint8_t { ID3v1Trailer = 0, ID3v2Header = 2, NoTag = 9 };

struct ID3v1Tag {
    std::int16_t Version = 0;
    std::u16string Title, Artist, Album;
    std::int16_t Year = 0;
    std::u16string Comment;
    std::int16_t Track = 0;
    std::int16_t Genre = 0;
};

struct ID3v2Tag {
    std::int16_t MajorVersion = 0, Revision = 0;
    bool Unsynchronisation = false, ExtendedHeader = false, Experimental = false, CrcPresent = false;
    std::int32_t TagSize = 0;
    std::uint32_t Crc = 0;
    std::u16string Series, Title, Subtitle, Performer, Band, Conductor, Remix, Album;
    std::int16_t Year = 0;
    std::u16string CommentDescription, Comment;
    std::int16_t Track = 0;
    std::u16string Genre;
};

using ByteRun = std::vector<std::uint8_t>;

// A regular file opened read-only by path and closed by the destructor.
// Positions are 1-based and 64-bit; a byte past the end of the file reads
// as 0. Reads go through a buffer, so single-byte reads are cheap.
class FileHandle {
public:
    enum class IfMissing : std::uint8_t { Fail, ReadAsEmpty };

    // Throws FileError when the file cannot be opened or is not a regular
    // file (a FIFO, device or directory is refused without blocking). A
    // missing file is never created; with ReadAsEmpty it reads as empty.
    explicit FileHandle(const std::filesystem::path& path, IfMissing ifMissing = IfMissing::Fail);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    std::int64_t Length() const { return length_; }

    std::uint8_t ByteAt(std::int64_t position)
    {
        const auto window = Window(position);
        return window.empty() ? 0 : window.front();
    }
    // Fills `out` with the bytes from `position` on.
    void Read(std::int64_t position, std::span<std::uint8_t> out)
    {
        if (out.empty()) return;
        // memcpy, which compilers inline for a small fixed size; the walk
        // reads each frame header so.
        if (const auto buffered = Buffered(position); out.size() <= buffered.size())
            std::memcpy(out.data(), buffered.data(), out.size());
        else
            ReadPastBuffer(position, out);
    }
    // The buffered bytes from `position` up to at most the end of the file;
    // empty at or past the end. Valid until the next read.
    std::span<const std::uint8_t> Window(std::int64_t position)
    {
        const auto buffered = Buffered(position);
        return buffered.empty() ? Refill(position) : buffered;
    }

private:
    std::span<const std::uint8_t> Buffered(std::int64_t position) const
    {
        // Unsigned, so that a position in front of the buffer is far behind it.
        const auto offset = static_cast<std::uint64_t>(position - bufferStart_);
        if (offset >= bufferSize_) return {};
        return {buffer_.get() + offset, bufferSize_ - static_cast<std::size_t>(offset)};
    }
    std::span<const std::uint8_t> Refill(std::int64_t position);
    void ReadPastBuffer(std::int64_t position, std::span<std::uint8_t> out);
    void ReadFromDisk(std::int64_t position, std::span<std::uint8_t> out);

    std::string path_;  // for messages; a path's copy would split it into its parts again
    int descriptor_ = -1;
    std::int64_t length_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t bufferRoom_ = 0;    // bytes allocated
    std::size_t bufferSize_ = 0;    // bytes held
    std::size_t fillSize_ = 0;      // bytes asked for by the last fill
    std::int64_t bufferStart_ = 0;  // position of buffer_[0]
};

// --- File text reading ---------------------------------------------------

// The run of at most `maxLength` bytes from `start`, ended before the first
// zero byte when `stopAtZero` is set. Not converted.
ByteRun ReadFileRun(FileHandle& fileNo, std::int64_t start, std::int32_t maxLength, bool stopAtZero);
// The same run, converted through the system code page.
std::u16string ReadFileText(FileHandle& fileNo, std::int64_t start, std::int32_t maxLength, bool stopAtZero);

// Stored tag bytes to text through the system's ANSI code page.
std::u16string BytesToText(std::span<const std::uint8_t> bytes);

// --- Detection and ID3v1 -------------------------------------------------

// A missing file is NoTag.
TagKind DetectTagKind(const std::filesystem::path& path);
ID3v1Tag ReadID3v1Tag(const std::filesystem::path& path);
// The leading number of a text, rounded half to even into 16 bits.
std::int16_t TextToInteger(std::u16string_view text);

// --- ID3v2 byte stream ---------------------------------------------------

// Exactly `count` tag bytes from `position`, which moves past every byte
// consumed; with `removeUnsync`, a zero directly behind a delivered 0xFF is
// consumed and not delivered. A position below 1 is a RangeError.
ByteRun ReadTagBytes(FileHandle& fileNo, std::int64_t& position, std::int64_t count, bool removeUnsync);
constexpr bool IsBitSet(std::uint8_t value, int bitNumber)
{
    return bitNumber >= 0 && bitNumber <= 7 && ((value >> bitNumber) & 1) != 0;
}

// --- ID3v2 frame text ----------------------------------------------------

// `frameCursor` is a 1-based index into the frame body; both advance it.
ByteRun TakeFrameBytes(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor, std::int32_t count);
// `encoding` 0 (code page), 1 (UTF-16, little-endian unless a byte-order
// mark says otherwise) or 255 (the body's own encoding byte comes first);
// any other gives the empty text. A value ends at its terminator or at the
// end of the body.
inline constexpr std::uint8_t encodingFromFrame = 255;
std::u16string DecodeFrameText(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                               std::uint8_t encoding);

// --- ID3v2 tag -----------------------------------------------------------

ID3v2Tag ReadID3v2Tag(const std::filesystem::path& path);

}  // namespace ID3Module
