/*
 * Checks the pure wizard rules with no window involved: which pages each start mode shows, how the
 * device-type list is built, and when the result page goes on instead of finishing. ModePages maps
 * a mode to its page list. DeviceTypeEntries filters and sorts the named types. DeviceTypeIndex
 * finds a type's position in a list that DeviceTypeEntries built.
 */
#include "device/DeviceTypeTable.h"
#include "device/ui/DevSelectLogic.h"

#include <gtest/gtest.h>

using namespace ConnWizard;
using namespace Device;

TEST(DevSelectLogic, EachModeShowsItsLastPages)
{
    // Mode 0 shows all four pages, and each higher mode drops one from the front, so mode 2 starts
    // at the port page.
    EXPECT_EQ(ModePages(0), (std::vector<EPage>{PageWelcome, PageDevType, PagePort, PageFound}));
    EXPECT_EQ(ModePages(1), (std::vector<EPage>{PageDevType, PagePort, PageFound}));
    EXPECT_EQ(ModePages(2), (std::vector<EPage>{PagePort, PageFound}));
    // Modes past either end are expected to behave like the nearest end: 7 like 2, and -1 like 0.
    EXPECT_EQ(ModePages(7), ModePages(2));
    EXPECT_EQ(ModePages(-1), ModePages(0));
}

TEST(DevSelectLogic, EveryNamedTypeIsOfferedSortedByNameCaseIgnored)
{
    // An empty allowed list is expected to offer every row of the type table.
    const std::vector<SDeviceTypeEntry> entries = DeviceTypeEntries({});
    ASSERT_EQ(entries.size(), DeviceTypeRows.size());
    for (std::size_t i = 1; i < entries.size(); ++i) {
        // Strictly less than zero, so two equal names next to each other would also fail.
        EXPECT_LT(entries[i - 1].name.compare(entries[i].name, Qt::CaseInsensitive), 0) << i;
    }
    const int paper = DeviceTypeIndex(entries, DevPaperRikosch);
    const int pw2 = DeviceTypeIndex(entries, DevPullmax);
    ASSERT_GE(paper, 0);
    // Ignoring case, "paperrikosch" beats "pw-2" because 'a' comes before 'w'. A case-sensitive
    // comparison would put "PW-2" first, since 'W' (87) is below 'a' (97).
    EXPECT_LT(paper, pw2) << "\"PaperRikosch\" before \"PW-2\" when case is ignored";
    EXPECT_EQ(entries[std::size_t(DeviceTypeIndex(entries, DevPlatform))].name, QStringLiteral("Raveruda"));
}

TEST(DevSelectLogic, AllowedTypesWithoutANameOrRepeatedAreLeftOut)
{
    // NTypes(11) and DevNone are expected to have no name, and the second DevPlatform repeats the
    // first. That leaves two entries, ordered by name rather than by the order given.
    const std::vector<SDeviceTypeEntry> entries =
        DeviceTypeEntries({DevPlatform, NTypes(11), DevHarvolt3Se, DevNone, DevPlatform});
    const std::vector<SDeviceTypeEntry> expected{{DevHarvolt3Se, QStringLiteral("Harvolt 3")},
                                                 {DevPlatform, QStringLiteral("Raveruda")}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(DeviceTypeIndex(entries, DevPlatform), 1);
    // A type that is not in the list gives -1.
    EXPECT_EQ(DeviceTypeIndex(entries, DevSpinett), -1);
}

TEST(DevSelectLogic, ResultPageGoesOnOnlyForExpressWithExtraPagesOrWhenTold)
{
    struct Case
    {
        bool express;
        int pageCount;
        int mode;
        bool finishFromResult;
        bool goesOn;
    };
    // Each row holds express, page count, mode, finishFromResult and the expected result. With
    // express, the page goes on only when the count exceeds the mode's own pages: {true,5,0} goes
    // on because mode 0 has four pages, {true,4,1} goes on because mode 1 has three, and
    // {true,2,2} stops. Without express, only finishFromResult makes it go on.
    const Case cases[] = {
        {true, 4, 0, false, false}, {true, 5, 0, false, true}, {false, 5, 0, false, false}, {true, 3, 1, false, false},
        {true, 4, 1, false, true},  {true, 3, 2, false, true}, {true, 2, 2, false, false},  {false, 2, 2, true, true},
    };
    for (const Case &c : cases) {
        // Names the failing row's inputs in the failure message.
        SCOPED_TRACE(testing::Message() << c.express << ' ' << c.pageCount << ' ' << c.mode << ' '
                                        << c.finishFromResult);
        EXPECT_EQ(ResultPageGoesOn(c.express, c.pageCount, c.mode, c.finishFromResult), c.goesOn);
    }
}
