#include "TagByteStream.h"

#include <string>

namespace ID3Module {

namespace {

// Below this many bytes still wanted, a skip walks byte by byte.
constexpr std::int64_t shortestCountedSkip = 64;

// The zeros inserted behind an FF among `stored`, whose first byte is none:
// the walk consumes such a zero together with its FF. Branch-free, so that
// compilers turn it into vector code; a byte-wide count keeps the vector
// lanes narrow, so it is summed every 240 bytes (whole vectors, below 256).
std::size_t CountInsertedZeros(std::span<const std::uint8_t> stored)
{
    std::size_t zeros = 0;
    for (std::size_t at = 1; at < stored.size();) {
        const std::size_t end = std::min(stored.size(), at + 240);
        std::uint8_t some = 0;
        // A zero (nothing set) behind an FF (nothing clear).
        for (; at < end; ++at) some += static_cast<std::uint8_t>((stored[at] | (stored[at - 1] ^ 0xFF)) == 0);
        zeros += some;
    }
    return zeros;
}

}  // namespace

Consumed ConsumeByteByByte(FileHandle& file, std::int64_t position, std::int64_t count, std::int64_t limit,
                           std::uint8_t* out)
{
    std::int64_t delivered = 0;
    for (; delivered < count && position < limit; ++delivered) {
        const std::uint8_t byte = file.ByteAt(position++);
        if (out != nullptr) out[delivered] = byte;
        if (byte == 0xFF && file.ByteAt(position) == 0) ++position;  // inserted by the writer
    }
    return {position, delivered};
}

Consumed ConsumeUnsynchronisedBytes(FileHandle& file, std::int64_t position, std::int64_t count, std::int64_t limit,
                                    std::uint8_t* out)
{
    std::int64_t delivered = 0;
    // A skip over no more stored bytes than are still wanted cannot deliver
    // too many, so such a stretch of the buffer is taken whole and its
    // inserted zeros only counted. It must not end in an FF, whose zero
    // would lie behind it; an FF there is walked.
    while (out == nullptr && count - delivered >= shortestCountedSkip && position < limit) {
        const auto window = file.Window(position);
        if (window.empty()) break;  // past the end of the file
        auto stretch = window.first(static_cast<std::size_t>(
            std::min({static_cast<std::int64_t>(window.size()), count - delivered, limit - position})));
        while (!stretch.empty() && stretch.back() == 0xFF) stretch = stretch.first(stretch.size() - 1);
        const Consumed step = stretch.empty()
                                  ? ConsumeByteByByte(file, position, 1, limit, nullptr)
                                  : Consumed{position + static_cast<std::int64_t>(stretch.size()),
                                             static_cast<std::int64_t>(stretch.size() - CountInsertedZeros(stretch))};
        position = step.position;
        delivered += step.delivered;
    }
    const Consumed rest = ConsumeByteByByte(file, position, count - delivered, limit, out);
    return {rest.position, delivered + rest.delivered};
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
