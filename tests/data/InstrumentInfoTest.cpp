/*
 * Checks that an instrument info with all texts cleared differs from a fresh one, that Reset makes
 * it equal again, and three default texts.
 */
#include "data/InstrumentInfo.h"

#include <gtest/gtest.h>

TEST(InstrumentInfo, DefaultsAndResetAfterChange)
{
    CInstrumentInfo info;
    const CInstrumentInfo fresh;
    for (auto &t : info.texts) {
        t.clear();
    }
    EXPECT_NE(info, fresh);
    info.Reset();
    EXPECT_EQ(info, fresh);
    EXPECT_EQ(fresh.Text(4), QStringLiteral("RA-6VA"));
    EXPECT_EQ(fresh.Text(5), QStringLiteral("PX"));
    EXPECT_EQ(fresh.Text(0), QStringLiteral("0.0.0.0"));
}
