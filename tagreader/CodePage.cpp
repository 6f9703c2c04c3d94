#include "CodePage.h"

#include "ID3Module.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <clocale>
#include <stdexcept>

namespace ID3Module {

namespace {

struct LanguageCodePage {
    std::string_view language;
    int codePage;
};

// Windows' "language for non-Unicode programs" table, by ISO 639 code.
// clang-format off
constexpr std::array languageCodePages{
    LanguageCodePage{"ja", 932},   LanguageCodePage{"ko", 949},   LanguageCodePage{"th", 874},
    LanguageCodePage{"cs", 1250},  LanguageCodePage{"hu", 1250},  LanguageCodePage{"pl", 1250},
    LanguageCodePage{"ro", 1250},  LanguageCodePage{"hr", 1250},  LanguageCodePage{"sk", 1250},
    LanguageCodePage{"sl", 1250},  LanguageCodePage{"sq", 1250},  LanguageCodePage{"bs", 1250},
    LanguageCodePage{"ru", 1251},  LanguageCodePage{"uk", 1251},  LanguageCodePage{"be", 1251},
    LanguageCodePage{"bg", 1251},  LanguageCodePage{"mk", 1251},  LanguageCodePage{"sr", 1251},
    LanguageCodePage{"kk", 1251},  LanguageCodePage{"ky", 1251},  LanguageCodePage{"tt", 1251},
    LanguageCodePage{"mn", 1251},  LanguageCodePage{"tg", 1251},  LanguageCodePage{"ba", 1251},
    LanguageCodePage{"el", 1253},  LanguageCodePage{"tr", 1254},  LanguageCodePage{"az", 1254},
    LanguageCodePage{"uz", 1254},  LanguageCodePage{"he", 1255},  LanguageCodePage{"iw", 1255},
    LanguageCodePage{"yi", 1255},  LanguageCodePage{"ar", 1256},  LanguageCodePage{"fa", 1256},
    LanguageCodePage{"ur", 1256},  LanguageCodePage{"ps", 1256},  LanguageCodePage{"et", 1257},
    LanguageCodePage{"lv", 1257},  LanguageCodePage{"lt", 1257},  LanguageCodePage{"vi", 1258},
};
// clang-format on

constexpr bool IsLocaleCodePage(int codePage)
{
    return std::ranges::find(localeCodePages, codePage) != localeCodePages.end();
}
static_assert(std::ranges::all_of(languageCodePages, IsLocaleCodePage, &LanguageCodePage::codePage)
              && IsLocaleCodePage(932) && IsLocaleCodePage(936) && IsLocaleCodePage(950) && IsLocaleCodePage(1252));

// Traditional Chinese regions; every other Chinese locale is Simplified.
constexpr std::array traditionalChineseRegions{std::string_view{"TW"}, std::string_view{"HK"}, std::string_view{"MO"}};

std::string IconvName(int codePage)
{
    return "CP" + std::to_string(codePage);
}

// Lead bytes of the double-byte code pages are never followed by a trail
// byte below 0x40, so such a byte stands on its own after an invalid lead.
constexpr std::uint8_t lowestTrailByte = 0x40;

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// Converted units and how many of them are written.
struct Output {
    std::u16string units;
    std::size_t used = 0;
};

}  // namespace

class Converter {
public:
    explicit Converter(int codePage)
        : descriptor_(::iconv_open(std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE",
                                   IconvName(codePage).c_str())),
          holdsBack_(codePage == 1255 || codePage == 1258)
    {
        if (descriptor_ == reinterpret_cast<iconv_t>(-1))
            throw std::invalid_argument("code page " + std::to_string(codePage) + " is not available");
    }
    ~Converter() { ::iconv_close(descriptor_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::u16string Convert(std::span<const std::uint8_t> bytes)
    {
        // Every code page here gives at most one unit per byte, save a few
        // pairs outside the BMP; E2BIG below grows the room if needed.
        Output text{std::u16string(bytes.size() + 2, u'\0')};
        const auto* in = bytes.data();
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            const auto* stepStart = in;
            const int error = Step(&in, &inLeft, text);
            if (error == 0 || error == E2BIG) continue;
            // EILSEQ (undefined) or EINVAL (cut off at the end of the run).
            Flush(text);
            const bool stillAhead = in == stepStart || FailsAtOnce(in, inLeft, error);
            const std::size_t skip = stillAhead ? BadSequenceLength(in, inLeft, error) : 0;
            Append(text, u'\uFFFD');
            in += skip;
            inLeft -= skip;
        }
        // Combining code pages hold back their last character; the others
        // end every run with nothing held and need no flush.
        if (holdsBack_) Flush(text);
        text.units.resize(text.used);
        return std::move(text.units);
    }

private:
    // One iconv call into the free room: 0 when it went through, else the
    // error; on E2BIG the room has been grown for the next call. Null input
    // flushes.
    int Step(const std::uint8_t** in, std::size_t* inLeft, Output& text)
    {
        char* out = reinterpret_cast<char*>(text.units.data() + text.used);
        std::size_t outLeft = (text.units.size() - text.used) * sizeof(char16_t);
        const std::size_t result =
            ::iconv(descriptor_, reinterpret_cast<char**>(const_cast<std::uint8_t**>(in)), inLeft, &out, &outLeft);
        const int error = errno;
        text.used = text.units.size() - outLeft / sizeof(char16_t);
        if (result != failed) return 0;
        if (error == E2BIG) text.units.resize(text.units.size() * 2);
        return error;
    }

    // Writes out what a combining code page holds back and resets the state.
    void Flush(Output& text)
    {
        while (Step(nullptr, nullptr, text) == E2BIG) {}
        Reset();
    }

    void Reset() { ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr); }

    static void Append(Output& text, char16_t unit)
    {
        if (text.used == text.units.size()) text.units.resize(text.units.size() * 2 + 1);
        text.units[text.used++] = unit;
    }

    // Whether converting from `at` fails on its first bytes with `error`.
    // glibc's converters differ in where they leave the input after a bad
    // sequence: most stop on it, CP949 stops behind it. Asking again from
    // there tells which, so nothing good is skipped and nothing is read
    // past the run.
    bool FailsAtOnce(const std::uint8_t* at, std::size_t left, int error)
    {
        if (left == 0) return false;
        char* in = const_cast<char*>(reinterpret_cast<const char*>(at));
        char16_t units[2];
        char* out = reinterpret_cast<char*>(units);
        std::size_t outLeft = sizeof units;
        const bool fails = ::iconv(descriptor_, &in, &left, &out, &outLeft) == failed && errno == error
                           && in == reinterpret_cast<const char*>(at);
        Reset();
        return fails;
    }

    // The bytes of a bad sequence at `at`, never more than are left: an
    // undefined pair of lead and trail byte is one character, else one byte.
    std::size_t BadSequenceLength(const std::uint8_t* at, std::size_t left, int error)
    {
        if (error == EILSEQ && left >= 2 && at[1] >= lowestTrailByte && IsLeadByte(at[0])) return 2;
        return std::min<std::size_t>(left, 1);
    }

    // A lead byte alone is an incomplete sequence to iconv.
    bool IsLeadByte(std::uint8_t byte) { return FailsAtOnce(&byte, 1, EINVAL); }

    iconv_t descriptor_;
    bool holdsBack_;  // 1255 and 1258 combine letters with the marks that follow
};

int CodePageForLocale(std::string_view localeName)
{
    // language[_REGION][.charset][@modifier]
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") return 932;
    if (language == "zh") {
        const auto regionStart = localeName.find('_');
        const std::string_view region =
            regionStart == std::string_view::npos ? std::string_view{} : localeName.substr(regionStart + 1, 2);
        const bool traditional =
            std::ranges::find(traditionalChineseRegions, region) != traditionalChineseRegions.end();
        return traditional ? 950 : 936;
    }
    // Serbian written in Latin script uses the Central European page.
    if (language == "sr" && localeName.find("@latin") != std::string_view::npos) return 1250;
    const auto match = std::ranges::find(languageCodePages, language, &LanguageCodePage::language);
    return match == languageCodePages.end() ? 1252 : match->codePage;
}

int SystemCodePage()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return CodePageForLocale(name == nullptr ? std::string_view{} : std::string_view{name});
}

namespace {

// 0x00 to 0x7F are themselves in every supported code page; most tag text
// and every frame ID takes this path, without iconv or a locale look-up.
bool IsAscii(std::span<const std::uint8_t> bytes)
{
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b < 0x80; });
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage) : codePage_(codePage) {}

CodePageConverter::~CodePageConverter() = default;

std::u16string CodePageConverter::operator()(std::span<const std::uint8_t> bytes)
{
    if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    if (converter_ == nullptr)
        converter_ = std::make_unique<Converter>(codePage_ == systemCodePage ? SystemCodePage() : codePage_);
    return converter_->Convert(bytes);
}

std::u16string BytesToText(std::span<const std::uint8_t> bytes, int codePage)
{
    return CodePageConverter(codePage)(bytes);
}

std::u16string BytesToText(std::span<const std::uint8_t> bytes)
{
    return CodePageConverter()(bytes);
}

}  // namespace ID3Module
