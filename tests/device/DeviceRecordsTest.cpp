/*
 * Tests three small pieces of the device records: CContents::FindEntry searching by kind from a
 * start index, TDeviceInfo copy assignment with equality, and the process-wide device-thread abort
 * flag raised and lowered while no worker runs.
 */
#include "device/DeviceRecords.h"
#include "device/DeviceThread.h"

#include <gtest/gtest.h>

using namespace Device;
using namespace Qt::StringLiterals;

namespace {

// Builds an entry in which only kind is set; every other field keeps its default.
SContentEntry Entry(int kind)
{
    SContentEntry e;
    e.kind = kind;
    return e;
}

} // namespace

TEST(DeviceRecords, FindEntrySearchesFromStartAndReportsMissingAsMinusOne)
{
    CContents contents;
    EXPECT_EQ(contents.FindEntry(1, 0), -1);

    contents.Add(Entry(2));
    contents.Add(Entry(1));
    contents.Add(Entry(2));
    EXPECT_EQ(contents.FindEntry(2, 0), 0);
    // The start index is inclusive: starting at 1 skips the match at 0 and finds the one at index
    // 2.
    EXPECT_EQ(contents.FindEntry(2, 1), 2);
    EXPECT_EQ(contents.FindEntry(8, 0), -1);
    EXPECT_EQ(contents.FindEntry(2, 3), -1); // start equal to the count
    EXPECT_EQ(contents.FindEntry(2, 99), -1);
}

TEST(DeviceRecords, CopyingDeviceInfoCopiesSignatureAndAllTexts)
{
    TDeviceInfo info;
    info.ident = {u"Raveruda"_s, u"2.3.0.0"_s, u"SN1"_s};
    info.hwRevision = u"A3"_s;
    info.signature = 0x0D020100;
    info.signatureText = u"0D020100"_s;
    info.osVersion = u"1.2.3"_s;
    info.bootloaderVersion = u"B1"_s;
    info.multimediaVersion = u"-"_s;
    info.localization = u"de"_s;
    info.timezoneId = u"CET"_s;

    TDeviceInfo copy;
    copy = info;
    EXPECT_EQ(copy, info);
    EXPECT_EQ(copy.signature, 0x0D020100u);
    EXPECT_EQ(copy.timezoneId, u"CET"_s);
}

TEST(DeviceThreadAbort, FlagIsRaisedAndLoweredWithoutAWorker)
{
    // The flag is shared process state that another test may have left raised, so it is lowered
    // before the first check.
    ClearDeviceThreadAbort();
    EXPECT_FALSE(IsDeviceThreadAborted(0));
    AbortDeviceThread(0);
    EXPECT_TRUE(IsDeviceThreadAborted(0));
    ClearDeviceThreadAbort();
    EXPECT_FALSE(IsDeviceThreadAborted(0));
}
