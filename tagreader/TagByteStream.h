// The one walk over stored ID3v2 tag bytes, shared by ReadTagBytes and the
// tag reader's bounded reads and skips.
#pragma once

#include "ID3Module.h"

#include <cstdint>
#include <limits>

namespace ID3Module {

constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

// Consumes stored bytes from `position` until `count` bytes are delivered
// or the next byte would lie at or behind `limit`; with `removeUnsync` a
// zero directly behind a delivered 0xFF is consumed and not delivered.
// Delivered bytes go to `out` (room for `count`) unless it is null: a skip
// without unsynchronisation reads nothing. Returns how many were delivered.
std::int64_t ConsumeTagBytes(FileHandle& file, std::int64_t& position, std::int64_t count, bool removeUnsync,
                             std::int64_t limit, std::uint8_t* out);

}  // namespace ID3Module
