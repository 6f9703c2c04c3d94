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

// Traditional Chinese regions; every other Chinese locale is Simplified.
constexpr std::array traditionalChineseRegions{std::string_view{"TW"}, std::string_view{"HK"},
                                               std::string_view{"MO"}};

std::string IconvName(int codePage)
{
    return "CP" + std::to_string(codePage);
}

// Lead bytes of the double-byte code pages are never followed by a trail
// byte below 0x40, so such a byte stands on its own after an invalid lead.
constexpr std::uint8_t lowestTrailByte = 0x40;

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
        text_.assign(bytes.size() + 2, u'\0');
        used_ = 0;
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            const int error = Step(&in, &inLeft);
            if (error == 0 || error == E2BIG) continue;
            // EILSEQ (undefined) or EINVAL (cut off at the end of the run).
            Flush();
            const auto* at = reinterpret_cast<const std::uint8_t*>(in);
            std::size_t skip = 1;
            if (error == EILSEQ && inLeft >= 2 && at[1] >= lowestTrailByte && IsLeadByte(at[0])) skip = 2;
            Append(u'\uFFFD');
            in += skip;
            inLeft -= skip;
        }
        // Combining code pages hold back their last character; the others
        // end every run with nothing held and need no flush.
        if (holdsBack_) Flush();
        text_.resize(used_);
        return std::move(text_);
    }

private:
    // One iconv call into the free room: 0 when it went through, else the
    // error; on E2BIG the room has been grown for the next call. Null input
    // flushes.
    int Step(char** in, std::size_t* inLeft)
    {
        char* out = reinterpret_cast<char*>(text_.data() + used_);
        std::size_t outLeft = (text_.size() - used_) * sizeof(char16_t);
        const std::size_t result = ::iconv(descriptor_, in, inLeft, &out, &outLeft);
        const int error = errno;
        used_ = text_.size() - outLeft / sizeof(char16_t);
        if (result != static_cast<std::size_t>(-1)) return 0;
        if (error == E2BIG) text_.resize(text_.size() * 2);
        return error;
    }

    // Writes out what a combining code page holds back and resets the state.
    void Flush()
    {
        while (Step(nullptr, nullptr) == E2BIG) {}
        ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    }

    void Append(char16_t unit)
    {
        if (used_ == text_.size()) text_.resize(text_.size() * 2 + 1);
        text_[used_++] = unit;
    }

    // A lead byte alone is an incomplete sequence to iconv.
    bool IsLeadByte(std::uint8_t byte)
    {
        char* in = reinterpret_cast<char*>(&byte);
        std::size_t inLeft = 1;
        char16_t unit[4];
        char* out = reinterpret_cast<char*>(unit);
        std::size_t outLeft = sizeof unit;
        const bool incomplete = ::iconv(descriptor_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)
                                && errno == EINVAL;
        ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        return incomplete;
    }

    std::u16string text_;
    std::size_t used_ = 0;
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
        const std::string_view region = regionStart == std::string_view::npos
                                            ? std::string_view{}
                                            : localeName.substr(regionStart + 1, 2);
        const bool traditional = std::ranges::find(traditionalChineseRegions, region)
                                 != traditionalChineseRegions.end();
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
