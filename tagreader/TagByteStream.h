// The one walk over stored ID3v2 tag bytes, shared by ReadTagBytes and the
// tag reader's bounded reads and skips.
//
// The rule, byte by byte: take the stored byte at the position and deliver
// it; if it is 0xFF and unsynchronisation is undone, a 0x00 right behind it
// was inserted by the writer and is consumed with it, undelivered, even
// when it stands at the limit. Bytes past the end of the file read as 0.
// ConsumeByteByByte is that rule as written here; the faster skip is tested
// against it.
#pragma once

#include "ID3Module.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ID3Module {

constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

struct Consumed {
    std::int64_t position, delivered;
};

// The rule above, one stored byte at a time, with unsynchronisation undone:
// consumes from `position` until `count` bytes are delivered or the next
// byte would lie at or behind `limit`. Delivered bytes go to `out` (room
// for `count`) unless it is null.
Consumed ConsumeByteByByte(FileHandle& file, std::int64_t position, std::int64_t count, std::int64_t limit,
                           std::uint8_t* out);

// The same walk, but a skip (`out` null) of many bytes counts them a
// buffer at a time. It hands the position back rather than through a
// reference, so that callers keep their cursor in a register.
Consumed ConsumeUnsynchronisedBytes(FileHandle& file, std::int64_t position, std::int64_t count, std::int64_t limit,
                                    std::uint8_t* out);

// Consumes stored bytes from `position`, by the rule above, until `count`
// bytes are delivered or the next byte would lie at or behind `limit`.
// Delivered bytes go to `out` (room for `count`) unless it is null: a skip
// without unsynchronisation reads nothing. Returns how many were delivered.
inline std::int64_t ConsumeTagBytes(FileHandle& file, std::int64_t& position, std::int64_t count, bool removeUnsync,
                                    std::int64_t limit, std::uint8_t* out)
{
    if (removeUnsync) {
        const Consumed consumed = ConsumeUnsynchronisedBytes(file, position, count, limit, out);
        position = consumed.position;
        return consumed.delivered;
    }
    // Stored bytes are delivered bytes: nothing to walk.
    const std::int64_t taken = std::max<std::int64_t>(0, std::min(count, limit - position));
    if (out != nullptr) file.Read(position, {out, static_cast<std::size_t>(taken)});
    position += taken;
    return taken;
}

}  // namespace ID3Module
