#include "TagByteStream.h"

#include <cstring>
#include <string>

namespace ID3Module {

namespace {

// Whether stored[at] is a zero that unsynchronisation put behind an FF.
// The first byte of a span never is: the walk consumes such a zero
// together with its FF.
bool IsInsertedZero(std::span<const std::uint8_t> stored, std::size_t at)
{
    return at > 0 && stored[at] == 0 && stored[at - 1] == 0xFF;
}

// The inserted zeros among stored[from, to). Plain loops without branches,
// which compilers turn into vector code; a byte-wide count keeps the vector
// lanes narrow, so it is summed every 240 bytes (whole vectors, and below 256).
std::size_t CountInsertedZeros(std::span<const std::uint8_t> stored, std::size_t from, std::size_t to)
{
    std::size_t zeros = 0;
    for (std::size_t at = std::max<std::size_t>(from, 1); at < to;) {
        const std::size_t end = std::min(to, at + 240);
        std::uint8_t some = 0;
        for (; at < end; ++at) some += static_cast<std::uint8_t>((stored[at] == 0) & (stored[at - 1] == 0xFF));
        zeros += some;
    }
    return zeros;
}

struct Progress {
    std::size_t stored = 0, delivered = 0;
};

// The rule itself, one byte at a time: delivers the bytes of
// stored[done.stored, end) that are no inserted zero, until `wanted` are
// delivered.
void Walk(std::span<const std::uint8_t> stored, std::size_t end, std::size_t wanted, std::uint8_t* out, Progress& done)
{
    for (; done.stored < end && done.delivered < wanted; ++done.stored) {
        if (IsInsertedZero(stored, done.stored)) continue;
        if (out != nullptr) out[done.delivered] = stored[done.stored];
        ++done.delivered;
    }
}

// Undoes unsynchronisation over one span of stored bytes, delivering at
// most `wanted` bytes to `out` (unless null). Blocks are counted first, so a
// skip only counts, and a block without inserted zeros is copied whole; the
// last, partly wanted block is walked.
Progress Resynchronise(std::span<const std::uint8_t> stored, std::size_t wanted, std::uint8_t* out)
{
    constexpr std::size_t block = 4096;
    Progress done;
    while (done.stored < stored.size() && done.delivered < wanted) {
        const std::size_t end = std::min(stored.size(), done.stored + block);
        const std::size_t zeros = CountInsertedZeros(stored, done.stored, end);
        const std::size_t gives = end - done.stored - zeros;
        if (gives > wanted - done.delivered) {
            Walk(stored, end, wanted, out, done);
            break;
        }
        if (out != nullptr && zeros == 0) {
            std::memcpy(out + done.delivered, stored.data() + done.stored, gives);
        } else if (out != nullptr) {
            // Walk's own loop, without its bound: a whole block is wanted,
            // and this loop is the hot one on unsynchronised pictures.
            std::uint8_t* to = out + done.delivered;
            for (std::size_t at = done.stored; at < end; ++at)
                if (!IsInsertedZero(stored, at)) *to++ = stored[at];
        }
        done.stored = end;
        done.delivered += gives;
    }
    return done;
}

}  // namespace

Consumed ConsumeUnsynchronisedBytes(FileHandle& file, std::int64_t position, std::int64_t count, std::int64_t limit,
                                    std::uint8_t* out)
{
    std::int64_t delivered = 0;
    while (delivered < count && position < limit) {
        auto window = file.Window(position);
        if (window.empty()) {
            // Past the end of the file every byte reads as 0: no 0xFF, so
            // nothing to undo.
            const auto zeros = std::min(count - delivered, limit - position);
            if (out != nullptr) file.Read(position, {out + delivered, static_cast<std::size_t>(zeros)});
            position += zeros;
            delivered += zeros;
            break;
        }
        window = window.first(static_cast<std::size_t>(std::min<std::int64_t>(window.size(), limit - position)));
        const Progress done = Resynchronise(window, static_cast<std::size_t>(count - delivered),
                                            out == nullptr ? nullptr : out + delivered);
        position += static_cast<std::int64_t>(done.stored);
        delivered += static_cast<std::int64_t>(done.delivered);
        // The zero behind the last delivered 0xFF goes with it, whether it
        // stands in this window, in the next or at the limit.
        if (done.stored > 0 && window[done.stored - 1] == 0xFF && file.ByteAt(position) == 0) ++position;
    }
    return {position, delivered};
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
