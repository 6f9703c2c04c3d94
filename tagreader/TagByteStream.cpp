#include "TagByteStream.h"

#include <algorithm>
#include <cstring>

namespace ID3Module {

std::int64_t ConsumeTagBytes(FileHandle& file, std::int64_t& position, std::int64_t count, bool removeUnsync,
                             std::int64_t limit, std::uint8_t* out)
{
    std::int64_t delivered = 0;
    while (delivered < count && position < limit) {
        const std::int64_t wanted = std::min(count - delivered, limit - position);
        const auto window = removeUnsync ? file.Window(position) : std::span<const std::uint8_t>{};
        if (window.empty()) {
            // No unsynchronisation to undo (or only the zeros past the end
            // of the file): the bytes are taken as they stand.
            if (out != nullptr) file.Read(position, {out + delivered, static_cast<std::size_t>(wanted)});
            position += wanted;
            delivered += wanted;
            break;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(wanted, window.size()));
        const auto* marker = static_cast<const std::uint8_t*>(std::memchr(window.data(), 0xFF, n));
        const std::size_t taken = marker == nullptr ? n : static_cast<std::size_t>(marker - window.data()) + 1;
        if (out != nullptr) std::copy_n(window.data(), taken, out + delivered);
        position += static_cast<std::int64_t>(taken);
        delivered += static_cast<std::int64_t>(taken);
        if (marker != nullptr && file.ByteAt(position) == 0) ++position;
    }
    return delivered;
}

ByteRun ReadTagBytes(FileHandle& fileNo, std::int64_t& position, std::int64_t count, bool removeUnsync)
{
    ByteRun run(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    ConsumeTagBytes(fileNo, position, count, removeUnsync, noLimit, run.data());
    return run;
}

bool IsBitSet(std::uint8_t value, int bitNumber)
{
    return bitNumber >= 0 && bitNumber <= 7 && ((value >> bitNumber) & 1) != 0;
}

}  // namespace ID3Module
