// The items of the window's two drop-down lists.
#pragma once

#include <array>
#include <cstdint>

namespace Lists {

constexpr int genreCount = 126;
extern const std::array<const char16_t*, genreCount> genreNames;

struct VersionItem {
    const char16_t* text;
    std::int32_t code;
};
extern const std::array<VersionItem, 5> versionItems;

// The position in the version list that start-up and a file without a tag select.
constexpr int noTagPosition = 4;

}  // namespace Lists
