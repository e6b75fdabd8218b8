/*
 * Checks that the Windows-1252 conversion maps each of the 256 bytes to one character and back,
 * and turns characters outside it into question marks.
 */
#include "platform/Ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, RoundTripsAllBytesAndReplacesTheUnrepresentable)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<char>(i);
    }
    const QString text = Ansi::ToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80].unicode(), 0x20AC); // euro sign
    EXPECT_EQ(text[0xE4].unicode(), 0x00E4); // a umlaut
    EXPECT_EQ(Ansi::FromUnicode(text), all);
    // Outside Windows-1252: replaced, not dropped.
    EXPECT_EQ(Ansi::FromUnicode(u"a\u03A9b\u4E2D"), QByteArray("a?b?"));
}
