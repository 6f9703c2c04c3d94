#include "TagByteStream.h"

#include <string>

namespace ID3Module {

std::int64_t CountInsertedZeros(std::span<const std::uint8_t> stored)
{
    // Branch-free, so that compilers turn it into vector code; a byte-wide
    // count keeps the vector lanes narrow, so it is summed every 240 bytes.
    std::int64_t zeros = 0;
    for (std::size_t at = 1; at < stored.size();) {
        const std::size_t end = std::min(stored.size(), at + 240);
        std::uint8_t some = 0;
        // A zero (nothing set) behind an FF (nothing clear).
        for (; at < end; ++at) some += static_cast<std::uint8_t>((stored[at] | (stored[at - 1] ^ 0xFF)) == 0);
        zeros += some;
    }
    return zeros;
}

ByteRun ReadTagBytes(FileHandle& fileNo, std::int64_t& position, std::int64_t count, bool removeUnsync)
{
    // The walk measures room as limit - position, which a position far in
    // front of the file would overflow; and no tag byte lies there.
    if (position < 1) throw RangeError("tag position " + std::to_string(position) + " is in front of the file");
    ByteRun run(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    ConsumeTagBytes(fileNo, position, count, removeUnsync, noLimit, run.data());
    return run;
}

}  // namespace ID3Module
