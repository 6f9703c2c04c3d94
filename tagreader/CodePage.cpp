#include "CodePage.h"

#include "ID3Module.h"

#include <iconv.h>

#include <algorithm>
#include <array>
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
    LanguageCodePage{"ja", 932},  LanguageCodePage{"ko", 949},  LanguageCodePage{"th", 874},
    LanguageCodePage{"cs", 1250}, LanguageCodePage{"hu", 1250}, LanguageCodePage{"pl", 1250},
    LanguageCodePage{"ro", 1250}, LanguageCodePage{"hr", 1250}, LanguageCodePage{"sk", 1250},
    LanguageCodePage{"sl", 1250}, LanguageCodePage{"sq", 1250}, LanguageCodePage{"bs", 1250},
    LanguageCodePage{"ru", 1251}, LanguageCodePage{"uk", 1251}, LanguageCodePage{"be", 1251},
    LanguageCodePage{"bg", 1251}, LanguageCodePage{"mk", 1251}, LanguageCodePage{"sr", 1251},
    LanguageCodePage{"kk", 1251}, LanguageCodePage{"ky", 1251}, LanguageCodePage{"tt", 1251},
    LanguageCodePage{"mn", 1251}, LanguageCodePage{"tg", 1251}, LanguageCodePage{"ba", 1251},
    LanguageCodePage{"el", 1253}, LanguageCodePage{"tr", 1254}, LanguageCodePage{"az", 1254},
    LanguageCodePage{"uz", 1254}, LanguageCodePage{"he", 1255}, LanguageCodePage{"iw", 1255},
    LanguageCodePage{"yi", 1255}, LanguageCodePage{"ar", 1256}, LanguageCodePage{"fa", 1256},
    LanguageCodePage{"ur", 1256}, LanguageCodePage{"ps", 1256}, LanguageCodePage{"et", 1257},
    LanguageCodePage{"lv", 1257}, LanguageCodePage{"lt", 1257}, LanguageCodePage{"vi", 1258},
};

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

// Lead bytes are never followed by a trail byte below 0x40, so such a byte
// stands on its own after a lead.
constexpr std::uint8_t lowestTrailByte = 0x40;

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// glibc converts a code page to its own UCS-4, WCHAR_T, in one step, and
// to UTF-16 only through it, in a second step that takes longer than the
// first and opens with 32 KB of its own: characters are converted to
// UCS-4 and written as UTF-16 here.
static_assert(sizeof(wchar_t) == sizeof(char32_t));
constexpr const char* iconvCharacters = "WCHAR_T";

// Converted characters and how many of them are written.
struct Output {
    std::u32string units;
    std::size_t used = 0;
};

std::u16string ToUTF16(std::u32string_view characters)
{
    const auto beyondBMP = std::ranges::count_if(characters, [](char32_t c) { return c > 0xFFFF; });
    std::u16string text(characters.size() + static_cast<std::size_t>(beyondBMP), u'\0');
    auto out = text.begin();
    for (const char32_t c : characters) {
        if (c <= 0xFFFF) {
            *out++ = static_cast<char16_t>(c);
        } else {
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

}  // namespace

// A bad sequence is one character of the code page that iconv does not
// convert: a byte, or a lead byte and a trail byte. Each becomes one
// U+FFFD; the good stretches between them convert as iconv converts them.
class Converter {
public:
    explicit Converter(int codePage)
        : descriptor_(::iconv_open(iconvCharacters, IconvName(codePage).c_str())),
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
        // Every code page here gives at most one character per byte, and so
        // does a replacement; the room grows should that ever change. It is
        // kept for the next run.
        Output& text = output_;
        text.used = 0;
        if (text.units.size() < bytes.size()) text.units.resize(bytes.size());
        // iconv takes its input as non-const but only reads it.
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        char* const end = in + bytes.size();
        while (in != end) {
            char* const start = in;
            if (Step(in, end, text) == 0) break;
            // A letter a combining code page holds comes before the replacement.
            Flush(text);
            // iconv stops on the bad sequence or, in glibc's CP949 after some
            // undefined pairs, behind it: it stopped behind it when the
            // character that ends at the stop does not convert on its own.
            char* const last = LastCharacterStart(start, in, end);
            const bool stoppedBehind = last != in && Probe(last, in) != 0;
            if (!stoppedBehind) in += CharacterLength(in, end);
            Append(text, U'\uFFFD');
        }
        if (holdsBack_) Flush(text);
        return ToUTF16(std::u32string_view(text.units.data(), text.used));
    }

private:
    // Converts from `in` up to `end` into the free room, growing it as
    // needed: 0 when all of it went through, else EILSEQ or EINVAL, with
    // `in` where iconv stopped.
    int Step(char*& in, const char* end, Output& text)
    {
        std::size_t inLeft = static_cast<std::size_t>(end - in);
        return Iconv(&in, &inLeft, text);
    }

    // Writes out what a combining code page holds back; this also returns
    // the conversion to its initial state.
    void Flush(Output& text) { Iconv(nullptr, nullptr, text); }

    int Iconv(char** in, std::size_t* inLeft, Output& text)
    {
        for (;;) {
            char* out = reinterpret_cast<char*>(text.units.data() + text.used);
            std::size_t outLeft = (text.units.size() - text.used) * sizeof(char32_t);
            const std::size_t result = ::iconv(descriptor_, in, inLeft, &out, &outLeft);
            const int error = errno;
            text.used = text.units.size() - outLeft / sizeof(char32_t);
            if (result != failed) return 0;
            if (error != E2BIG) return error;
            text.units.resize(text.units.size() * 2 + 2);
        }
    }

    static void Append(Output& text, char32_t unit)
    {
        if (text.used == text.units.size()) text.units.resize(text.units.size() * 2 + 1);
        text.units[text.used++] = unit;
    }

    // What iconv makes of the bytes from `first` to `last` on their own: 0
    // when they convert, else the error. Asked in the initial state, which
    // it leaves as it was.
    int Probe(const char* first, const char* last)
    {
        Output scratch{std::u32string(2, U'\0')};
        char* in = const_cast<char*>(first);
        const int error = Step(in, last, scratch);
        ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        return error;
    }

    // The start of the character that ends at `stop` or reaches past it,
    // walking from `start`, a character's start; `start` if `stop` is.
    char* LastCharacterStart(char* start, const char* stop, const char* end)
    {
        for (char* at = start;;) {
            char* const next = at + CharacterLength(at, end);
            if (next >= stop) return at;
            at = next;
        }
    }

    // A lead byte and the trail byte behind it are one character, good or
    // bad; every other byte is one on its own.
    std::size_t CharacterLength(const char* at, const char* end)
    {
        const bool pair = end - at >= 2 && static_cast<std::uint8_t>(at[1]) >= lowestTrailByte && IsLeadByte(at[0]);
        return pair ? 2 : 1;
    }

    // A lead byte alone is an incomplete sequence to iconv; each byte value
    // is asked about once.
    bool IsLeadByte(const char& byte)
    {
        if (static_cast<std::uint8_t>(byte) < 0x80) return false;
        Lead& lead = leadBytes_[static_cast<std::uint8_t>(byte) - 0x80];
        if (lead == Lead::unknown) lead = Probe(&byte, &byte + 1) == EINVAL ? Lead::yes : Lead::no;
        return lead == Lead::yes;
    }

    iconv_t descriptor_;
    Output output_;
    bool holdsBack_;  // 1255 and 1258 combine letters with the marks that follow
    enum class Lead : std::uint8_t { unknown, no, yes };
    std::array<Lead, 0x80> leadBytes_{};  // for the bytes 0x80 to 0xFF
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
