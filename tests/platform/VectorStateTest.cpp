/*
 * Checks that CleanVectorState resets the processor's upper vector halves, both after a hash
 * insert and after wide instructions, and that calling it again on a clean state changes nothing;
 * VectorUpperInUse reads 1 for dirty, 0 for clean, and a negative value when the processor cannot
 * report.
 */
#include "platform/VectorState.h"

#include "tests/platform/DirtyVectorState.h"

#include <gtest/gtest.h>

TEST(VectorState, CleanAfterAHashInsertAndAfterWideInstructions)
{
    if (VectorUpperInUse() < 0) {
        GTEST_SKIP() << "this processor cannot report its vector state (xgetbv with ecx = 1)";
    }
    DirtyVectorState::AfterHashInsert();
    CleanVectorState();
    EXPECT_EQ(VectorUpperInUse(), 0);

    DirtyVectorState::UpperHalves();
    EXPECT_EQ(VectorUpperInUse(), 1) << "the reading of the state does not see a dirty one";
    CleanVectorState();
    EXPECT_EQ(VectorUpperInUse(), 0);
    CleanVectorState(); // a second call on a clean state is harmless
    EXPECT_EQ(VectorUpperInUse(), 0);
}
