// The ANSI code page of the user's locale and conversion from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ID3Module {

// The ANSI code page Windows assigns to the language of a locale name such
// as "ja_JP.UTF-8"; a locale that names no language gives 932.
int CodePageForLocale(std::string_view localeName);

// The code page of the process's current character-type locale.
int SystemCodePage();

// Converts `bytes` from `codePage` to UTF-16. A byte or pair the code page
// does not define, and a lead byte cut off by the end of the run, become
// U+FFFD; the rest converts normally.
std::u16string BytesToText(std::span<const std::uint8_t> bytes, int codePage);

}  // namespace ID3Module
