// The one walk over stored ID3v2 tag bytes, shared by ReadTagBytes and the
// tag reader's bounded reads and skips.
//
// The rule, byte by byte: take the stored byte at the position and deliver
// it; if it is 0xFF and unsynchronisation is undone, a 0x00 right behind it
// was inserted by the writer and is consumed with it, undelivered, even
// when it stands at the limit. Bytes past the end of the file read as 0.
// ConsumeByteByByte is that rule; SkipUnsynchronised passes over the same
// bytes faster, and is tested against it.
#pragma once

#include "ID3Module.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace ID3Module {

constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

// The zeros among `stored` that stand behind an FF, whose first byte is
// delivered: the rule consumes each such zero with its FF.
std::int64_t CountInsertedZeros(std::span<const std::uint8_t> stored);

// The stored bytes come from a FileHandle, or in tests from a stand-in
// that counts what it hands out.
template <typename StoredBytes>
std::int64_t ConsumeByteByByte(StoredBytes& file, std::int64_t& position, std::int64_t count, std::int64_t limit,
                               std::uint8_t* out)
{
    std::int64_t delivered = 0;
    for (; delivered < count && position < limit; ++delivered) {
        const std::uint8_t byte = file.ByteAt(position++);
        if (out != nullptr) out[delivered] = byte;
        if (byte == 0xFF && file.ByteAt(position) == 0) ++position;  // inserted by the writer
    }
    return delivered;
}

// A skip with unsynchronisation undone, a buffered stretch at a time: a
// stretch of no more stored bytes than are still wanted cannot deliver too
// many, so it is passed whole and its inserted zeros only counted; only the
// byte behind it is looked at again, for the zero of a last FF. Each stored
// byte is looked at once, as the rule looks at it.
template <typename StoredBytes>
std::int64_t SkipUnsynchronised(StoredBytes& file, std::int64_t& position, std::int64_t count, std::int64_t limit)
{
    std::int64_t delivered = 0;
    while (delivered < count && position < limit) {
        const auto window = file.Window(position);
        if (window.empty()) break;  // past the end of the file
        const auto stretch = window.first(static_cast<std::size_t>(
            std::min({static_cast<std::int64_t>(window.size()), count - delivered, limit - position})));
        position += static_cast<std::int64_t>(stretch.size());
        delivered += static_cast<std::int64_t>(stretch.size()) - CountInsertedZeros(stretch);
        if (stretch.back() == 0xFF && file.ByteAt(position) == 0) ++position;
    }
    return delivered + ConsumeByteByByte(file, position, count - delivered, limit, nullptr);
}

// Consumes stored bytes from `position`, by the rule above, until `count`
// bytes are delivered or the next byte would lie at or behind `limit`.
// Delivered bytes go to `out` (room for `count`) unless it is null: a skip
// without unsynchronisation reads nothing. Returns how many were delivered.
inline std::int64_t ConsumeTagBytes(FileHandle& file, std::int64_t& position, std::int64_t count, bool removeUnsync,
                                    std::int64_t limit, std::uint8_t* out)
{
    if (removeUnsync)
        return out == nullptr ? SkipUnsynchronised(file, position, count, limit)
                              : ConsumeByteByByte(file, position, count, limit, out);
    // Stored bytes are delivered bytes: nothing to walk.
    const std::int64_t taken = std::max<std::int64_t>(0, std::min(count, limit - position));
    if (out != nullptr) file.Read(position, {out, static_cast<std::size_t>(taken)});
    position += taken;
    return taken;
}

}  // namespace ID3Module
