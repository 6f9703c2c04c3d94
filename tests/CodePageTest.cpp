#include "CodePage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using ID3Module::BytesToText;
using ID3Module::CodePageForLocale;
using testfiles::Hex;

TEST(CodePageForLocale, FollowsTheLanguageOfTheLocale)
{
    // clang-format off
    const std::pair<const char*, int> cases[] = {
        {"ja_JP.UTF-8", 932},  {"ja_JP.eucJP", 932},  {"ja", 932},           {"ko_KR.UTF-8", 949},
        {"zh_CN.UTF-8", 936},  {"zh_SG.GBK", 936},    {"zh_TW.UTF-8", 950},  {"zh_HK.UTF-8", 950},
        {"th_TH.UTF-8", 874},  {"cs_CZ.UTF-8", 1250}, {"pl_PL", 1250},       {"ru_RU.UTF-8", 1251},
        {"sr_RS.UTF-8", 1251}, {"sr_RS@latin", 1250}, {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254},
        {"he_IL.UTF-8", 1255}, {"ar_EG.UTF-8", 1256}, {"lt_LT.UTF-8", 1257}, {"vi_VN", 1258},
        {"en_US.UTF-8", 1252}, {"de_DE@euro", 1252},  {"fr_FR", 1252},       {"C", 932},
        {"C.UTF-8", 932},      {"POSIX", 932},        {"", 932},
    };
    // clang-format on
    for (const auto& [locale, codePage] : cases) EXPECT_EQ(CodePageForLocale(locale), codePage) << locale;
}

TEST(CodePageForLocale, TheLibraryLeavesTheProcessLocaleAsItIs)
{
    // Nothing in the tests calls setlocale, so the process is in "C".
    EXPECT_EQ(ID3Module::SystemCodePage(), 932);
}

TEST(BytesToText, ConvertsThroughTheGivenCodePage)
{
    struct Case {
        const char* bytes;
        int codePage;
        std::u16string text;
    };
    // clang-format off
    const Case cases[] = {
        {"", 932, u""},
        {"41 42 00 43", 932, std::u16string(u"AB\0C", 4)},
        {"82 a0 82 a2", 932, u"あい"},
        {"5c 7e", 932, u"\\~"},              // CP932 keeps ASCII here, unlike Shift_JIS
        {"81 60", 932, u"\uFF5E"},           // the wave dash as Windows writes it
        {"87 40 ed 40", 932, u"①纊"},        // NEC and NEC-selected IBM rows
        {"b1 b2", 932, u"ｱｲ"},               // half-width katakana
        {"85 40 41", 932, u"\uFFFD" u"A"},   // an undefined pair is one character
        {"80 41 a0", 932, u"\uFFFD" u"A\uFFFD"},
        {"81 20", 932, u"\uFFFD "},          // no trail byte: the lead stands alone
        {"41 82", 932, u"A\uFFFD"},          // the trail byte lies outside the run
        {"e9 80 81", 1252, u"é€\uFFFD"},
        {"c0 e1", 1251, u"Аб"},
        {"b0 a1", 949, u"가"},
        {"c4 e3", 936, u"你"},
        {"a4 a4", 950, u"中"},
        {"f9 e1 e5", 1255, u"שבו"},          // a combining page must not hold back the last letter
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(BytesToText(Hex(c.bytes), c.codePage), c.text) << c.bytes << " in " << c.codePage;
}

TEST(BytesToText, EveryLocaleCodePageReplacesABadSequenceAndKeepsItsNeighbours)
{
    struct Case {
        int codePage;
        const char* bytes;
        std::u16string text;
    };
    // clang-format off
    const Case cases[] = {
        // glibc's CP949 reports this undefined pair only after consuming it.
        {949, "a2 e8", u"\uFFFD"},
        {949, "a2 e8 41 42", u"\uFFFD" u"AB"},
        {949, "a2 e8 80", u"\uFFFD\uFFFD"},  // ... and must not hide a bad byte behind it
        {949, "80 a2 e8", u"\uFFFD\uFFFD"},
        {949, "41 a2 e8 ff 42", u"A\uFFFD\uFFFD" u"B"},
        {949, "a2 e8 a2 e8 c9 b0 a1", u"\uFFFD\uFFFD\uFFFD가"},
        {949, "41 b0", u"A\uFFFD"},  // a lone lead byte at the end
        {932, "41 82", u"A\uFFFD"},
        {936, "41 81", u"A\uFFFD"},
        {950, "41 a4", u"A\uFFFD"},
        {1252, "81 41", u"\uFFFD" u"A"},  // undefined single bytes
        {1253, "aa 41", u"\uFFFD" u"A"},
        {874, "db 41", u"\uFFFD" u"A"},
        // A combining page gives out the letter it holds before the replacement.
        {1255, "f9 ff", u"ש\uFFFD"},
        {1255, "f9 d1 ff e1", u"\uFB2A\uFFFDב"},  // shin and shin dot combine
        {1258, "41 81", u"A\uFFFD"},
        {1258, "41 cc 81 42", u"À\uFFFD" u"B"},     // A and the combining grave combine
        {1258, "41 81 cc", u"A\uFFFD\u0300"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(BytesToText(Hex(c.bytes), c.codePage), c.text) << c.bytes << " in " << c.codePage;

    // Every pair that begins above ASCII, between digits (never trail
    // bytes), through one converter per code page, so a failure also
    // leaves no state behind for the next run.
    for (const int codePage : ID3Module::localeCodePages) {
        ID3Module::CodePageConverter toText(codePage);
        int mismatches = 0;
        for (int first = 0x80; first <= 0xFF; ++first) {
            for (int second = 0; second <= 0xFF; ++second) {
                const std::uint8_t pair[] = {std::uint8_t(first), std::uint8_t(second)};
                const std::uint8_t framed[] = {'0', pair[0], pair[1], '1', '2'};
                const std::u16string alone = toText(pair);
                const bool kept = toText(framed) == u"0" + alone + u"12";
                const bool sized = !alone.empty() && alone.size() <= 2;
                if ((!kept || !sized) && ++mismatches <= 3)
                    ADD_FAILURE() << std::hex << first << ' ' << second << " in " << std::dec << codePage;
            }
        }
        EXPECT_EQ(mismatches, 0) << codePage;
    }
}
