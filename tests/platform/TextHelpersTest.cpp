/*
 * Checks three text helpers: IsNumberText for plain decimal text, ParseHexBytes for hex digits
 * into a fixed byte array, and ToStdString for conversion to a single-byte code page.
 */
#include "platform/TextHelpers.h"

#include <gtest/gtest.h>

#include <array>

TEST(IsNumberText, AcceptsPlainDecimalsOnly)
{
    const struct
    {
        const char16_t *text;
        bool number;
    } cases[] = {
        {u"-1.5", true}, {u"12", true},  {u"0", true},    {u"-", true},      {u".", true},    {u"-.5", true},
        {u"1.", true},   {u"", false},   {u"1-2", false}, {u"1.2.3", false}, {u"--1", false}, {u"+1", false},
        {u"1e5", false}, {u" 1", false}, {u"1,5", false}, {u"١", false}, // an Arabic-Indic digit is no digit here
    };
    // Accepted are an optional leading minus, ASCII digits and at most one dot, even with no digit
    // at all, as "-" and "." show; signs elsewhere, exponents, blanks and commas are refused.
    for (const auto &c : cases) {
        EXPECT_EQ(IsNumberText(QString::fromUtf16(c.text)), c.number) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ParseHexBytes, ReadsPairsAfterAnOddLeadingDigit)
{
    std::array<std::uint8_t, 4> out{};
    // An odd count makes the first digit a byte by itself: "abc" gives 0x0A, 0xBC.
    EXPECT_EQ(ParseHexBytes("abc", 3, out), 2);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xBC);
    // The count limits the digits read: 8 of the 10 digits give 4 bytes, and the trailing FF is
    // ignored.
    EXPECT_EQ(ParseHexBytes("DEADbeefFF", 8, out), 4); // only the digits counted
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(ParseHexBytes("", 0, out), 0);

    // Each failing call below returns -1 and leaves out exactly as it was.
    const std::array<std::uint8_t, 4> before = out;
    EXPECT_EQ(ParseHexBytes("zz", 2, out), -1);
    EXPECT_EQ(ParseHexBytes("12z4", 4, out), -1);        // a bad digit in a later pair
    EXPECT_EQ(ParseHexBytes("0x12", 4, out), -1);        // no prefixes, no signs
    EXPECT_EQ(ParseHexBytes("1234567890", 10, out), -1); // 5 bytes do not fit in 4
    EXPECT_EQ(ParseHexBytes("12", 4, out), -1);          // fewer digits than counted
    EXPECT_EQ(ParseHexBytes("12", -1, out), -1);
    EXPECT_EQ(out, before);
}

TEST(ToStdString, UsesTheFixedCodePage)
{
    // ö, ß and € become F6, DF and 80; € at 0x80 shows the code page is not Latin-1.
    EXPECT_EQ(ToStdString(QStringLiteral("Größe €")), std::string("Gr\xF6\xDF"
                                                                  "e \x80"));
    // Characters the code page lacks become '?'.
    EXPECT_EQ(ToStdString(QStringLiteral("Ω中")), std::string("??"));
    EXPECT_EQ(ToStdString(QString()), std::string());
}
