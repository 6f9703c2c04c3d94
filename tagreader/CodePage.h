// The ANSI code page of the user's locale and conversion from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ID3Module {

// Every code page that CodePageForLocale can answer.
inline constexpr std::array localeCodePages{874,  932,  936,  949,  950,  1250, 1251,
                                            1252, 1253, 1254, 1255, 1256, 1257, 1258};

// The ANSI code page Windows assigns to the language of a locale name such
// as "ja_JP.UTF-8"; a locale that names no language gives 932.
int CodePageForLocale(std::string_view localeName);

// The code page of the process's current character-type locale.
int SystemCodePage();

class Converter;

// Bytes to text through one code page, for all the texts of one read:
// opening a conversion costs more than converting a field, so it is opened
// once, on the first run that is not ASCII. A byte or pair the code page does not
// define, and a lead byte cut off by the end of the run, become one U+FFFD
// each; the rest converts as iconv converts it.
class CodePageConverter {
public:
    static constexpr int systemCodePage = 0;
    explicit CodePageConverter(int codePage = systemCodePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    std::u16string operator()(std::span<const std::uint8_t> bytes);

private:
    int codePage_;
    std::unique_ptr<Converter> converter_;
};

// Converts `bytes` from `codePage` to UTF-16, as CodePageConverter does.
std::u16string BytesToText(std::span<const std::uint8_t> bytes, int codePage);

}  // namespace ID3Module
