#include "ID3Module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ID3Module {

namespace {

constexpr std::size_t bufferCapacity = 64 * 1024;

[[noreturn]] void ThrowFileError(const std::filesystem::path& path, const std::string& reason)
{
    throw FileError("\"" + path.string() + "\": " + reason);
}

[[noreturn]] void ThrowSystemError(const std::filesystem::path& path, int error)
{
    ThrowFileError(path, std::strerror(error));
}

void RefuseIrregular(const std::filesystem::path& path, mode_t mode)
{
    if (S_ISDIR(mode)) ThrowSystemError(path, EISDIR);
    if (!S_ISREG(mode)) ThrowFileError(path, "not a regular file");
}

}  // namespace

FileHandle::FileHandle(const std::filesystem::path& path) : path_(path)
{
    // Checked before opening: opening a FIFO would block, and opening a
    // device can have side effects.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) ThrowSystemError(path, errno);
    RefuseIrregular(path, info.st_mode);

    // O_NONBLOCK guards against the path being swapped for a FIFO in between.
    do {
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) ThrowSystemError(path, errno);

    try {
        if (::fstat(descriptor_, &info) != 0) ThrowSystemError(path, errno);
        RefuseIrregular(path, info.st_mode);
    } catch (...) {
        ::close(descriptor_);
        throw;
    }
    length_ = info.st_size;
}

FileHandle::~FileHandle()
{
    ::close(descriptor_);
}

void FileHandle::ReadFromDisk(std::int64_t position, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    // Bytes past the end of the file (or before its start) read as 0.
    const std::int64_t available = position < 1 ? 0 : std::max<std::int64_t>(0, length_ - (position - 1));
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(available, out.size()));
    while (done < wanted) {
        const ssize_t got = ::pread(descriptor_, out.data() + done, wanted - done,
                                    static_cast<off_t>(position - 1 + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(path_, errno);
        }
        if (got == 0) break;  // the file shrank while open
        done += static_cast<std::size_t>(got);
    }
    std::fill(out.begin() + done, out.end(), std::uint8_t{0});
}

std::span<const std::uint8_t> FileHandle::Window(std::int64_t position)
{
    if (position < 1 || position > length_) return {};
    const std::int64_t end = bufferStart_ + static_cast<std::int64_t>(buffer_.size());
    if (buffer_.empty() || position < bufferStart_ || position >= end) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(bufferCapacity, length_ - position + 1));
        buffer_.resize(size);
        bufferStart_ = position;
        try {
            ReadFromDisk(position, buffer_);
        } catch (...) {
            buffer_.clear();
            throw;
        }
    }
    const auto offset = static_cast<std::size_t>(position - bufferStart_);
    return std::span<const std::uint8_t>(buffer_).subspan(offset);
}

std::uint8_t FileHandle::ByteAt(std::int64_t position)
{
    const auto window = Window(position);
    return window.empty() ? 0 : window.front();
}

void FileHandle::Read(std::int64_t position, std::span<std::uint8_t> out)
{
    if (out.size() >= bufferCapacity) {
        ReadFromDisk(position, out);
        return;
    }
    while (!out.empty()) {
        const auto window = Window(position);
        if (window.empty()) {
            std::fill(out.begin(), out.end(), std::uint8_t{0});
            return;
        }
        const std::size_t n = std::min(window.size(), out.size());
        std::copy_n(window.begin(), n, out.begin());
        out = out.subspan(n);
        position += static_cast<std::int64_t>(n);
    }
}

}  // namespace ID3Module
