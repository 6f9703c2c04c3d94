// Frame text decoding with a converter the caller keeps for all the texts
// of one tag.
#pragma once

#include "CodePage.h"
#include "ID3Module.h"

namespace ID3Module {

std::u16string DecodeFrameText(std::span<const std::uint8_t> frameData, std::int32_t& frameCursor,
                               std::uint8_t encoding, CodePageConverter& toText);

}  // namespace ID3Module
