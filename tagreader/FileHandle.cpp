#include "ID3Module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ID3Module {

namespace {

// Reads start small, since most calls want a few bytes at one place, and
// grow while the caller walks on through the file.
constexpr std::size_t firstFill = 4 * 1024;
constexpr std::size_t bufferCapacity = 64 * 1024;

[[noreturn]] void ThrowFileError(const std::string& path, const std::string& reason)
{
    throw FileError("\"" + path + "\": " + reason);
}

[[noreturn]] void ThrowSystemError(const std::string& path, int error)
{
    ThrowFileError(path, std::strerror(error));
}

}  // namespace

FileHandle::FileHandle(const std::filesystem::path& path, IfMissing ifMissing) : path_(path.native())
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. What is not a
    // regular file is refused before anything is read from it.
    do {
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor_ < 0 && errno == EINTR);
    if (descriptor_ < 0) {
        if (ifMissing == IfMissing::ReadAsEmpty && (errno == ENOENT || errno == ENOTDIR)) return;
        ThrowSystemError(path_, errno);
    }
    struct stat info = {};
    const int error = ::fstat(descriptor_, &info) != 0 ? errno : 0;
    if (error != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor_);
        if (error != 0) ThrowSystemError(path_, error);
        if (S_ISDIR(info.st_mode)) ThrowSystemError(path_, EISDIR);
        ThrowFileError(path_, "not a regular file");
    }
    length_ = info.st_size;
}

FileHandle::~FileHandle()
{
    if (descriptor_ >= 0) ::close(descriptor_);
}

void FileHandle::ReadFromDisk(std::int64_t position, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    // Bytes past the end of the file (or before its start) read as 0.
    const std::int64_t available = position < 1 ? 0 : std::max<std::int64_t>(0, length_ - (position - 1));
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(available, out.size()));
    while (done < wanted) {
        const ssize_t got =
            ::pread(descriptor_, out.data() + done, wanted - done, static_cast<off_t>(position - 1 + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(path_, errno);
        }
        if (got == 0) break;  // the file shrank while open
        done += static_cast<std::size_t>(got);
    }
    std::fill(out.begin() + done, out.end(), std::uint8_t{0});
}

std::span<const std::uint8_t> FileHandle::Refill(std::int64_t position)
{
    if (position < 1 || position > length_) return {};
    fillSize_ = fillSize_ == 0 ? firstFill : std::min(bufferCapacity, fillSize_ * 2);
    if (bufferRoom_ < fillSize_) {
        // Grown as the walk goes on, so that a small tag never pays for a large buffer.
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(fillSize_);
        bufferRoom_ = fillSize_;
    }
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(fillSize_, length_ - position + 1));
    bufferSize_ = 0;  // stays empty if the read fails
    ReadFromDisk(position, {buffer_.get(), size});
    bufferStart_ = position;
    bufferSize_ = size;
    return {buffer_.get(), bufferSize_};
}

void FileHandle::ReadPastBuffer(std::int64_t position, std::span<std::uint8_t> out)
{
    if (out.size() >= firstFill) {  // large enough to go straight to the file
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
