#include "platform/CheckedFormat.h"

#include <gtest/gtest.h>

// Texts of the string table or of a language pack: what printf would give
// when every conversion can be filled, the text as written otherwise.
TEST(FormatIntegers, FillsOnlyTextsWhoseConversionsItCanFill)
{
    const struct
    {
        const char16_t *text;
        std::initializer_list<long long> values;
        const char16_t *expected;
    } cases[] = {
        {u"Kardometer Vada Version %d.%d.%d.%d", {1, 2, 3, 4}, u"Kardometer Vada Version 1.2.3.4"},
        {u"Page %d of %d", {3, 12}, u"Page 3 of 12"},
        {u"%i%% done, %u left", {50, 7}, u"50% done, 7 left"},
        {u"[%5d|%-4d|%03d|%+d|% d]", {42, 7, 5, 9, -3}, u"[   42|7   |005|+9|-3]"},
        {u"%d", {-9223372036854775807LL - 1}, u"-9223372036854775808"},
        {u"no conversion", {}, u"no conversion"},
        // Anything else is data, printed as written.
        {u"%s%s%n%d", {1, 2, 3, 4}, u"%s%s%n%d"},
        {u"Version %d.%d", {1, 2, 3, 4}, u"Version %d.%d"},   // too few conversions
        {u"%d.%d.%d.%d.%d", {1, 2, 3, 4}, u"%d.%d.%d.%d.%d"}, // too many
        {u"%*d %d %d %d", {1, 2, 3, 4}, u"%*d %d %d %d"},     // a width from the arguments
        {u"%lld", {1}, u"%lld"},                              // a length modifier
        {u"%99999999999d", {1}, u"%99999999999d"},            // an absurd width
        {u"50%", {}, u"50%"},                                 // a lone percent at the end
        {u"%1 and %2", {}, u"%1 and %2"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(FormatIntegers(text, c.values), QString::fromUtf16(c.expected)) << text.toStdString();
    }
}
