/*
 * Tests how CWindowPos reads and writes a window rectangle in the registry, using a fake window
 * whose rectangle, minimised flag and 1920 x 1080 screen reach it through hooks. Load starts from
 * built-in defaults and takes each side it finds under the name prefix. It returns true only when
 * all four sides are stored. Save writes the four sides as DWORDs after moving the top-left corner
 * onto the screen, and writes nothing for a minimised window. Each test uses its own fresh key, so
 * values from other tests cannot leak in.
 */
#include "platform/Registry.h"
#include "platform/WindowPos.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A fresh settings key per test, under the run's configuration folder.
QString FreshKey()
{
    // The counter makes every call a new key name (Settings1, Settings2, ...), so one run's tests
    // never share stored sides.
    static int n = 0;
    return QStringLiteral("Software\\Zevrak\\WindowPosTest\\Settings%1").arg(++n);
}

struct FakeWindow
{
    WindowRect rect;
    bool minimised = false;

    WindowPlacementHooks Hooks()
    {
        // The lambdas capture this, so the FakeWindow must outlive the CWindowPos holding these
        // hooks, and later changes to rect or minimised are seen.
        return {[this] { return rect; }, [this] { return minimised; }, [] { return QSize(1920, 1080); }};
    }
};

WindowRect Stored(const QString &key, const QString &name)
{
    const CRegistry registry(key);
    std::uint32_t l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(registry.ReadDword(name + QStringLiteral("Left"), l));
    EXPECT_TRUE(registry.ReadDword(name + QStringLiteral("Top"), t));
    EXPECT_TRUE(registry.ReadDword(name + QStringLiteral("Right"), r));
    EXPECT_TRUE(registry.ReadDword(name + QStringLiteral("Bottom"), b));
    // Each DWORD goes back through int, so a side stored as the bit pattern of -8 reads back as
    // -8.
    return {int(l), int(t), int(r), int(b)};
}

} // namespace

TEST(WindowPos, LoadStartsFromDefaultsAndTakesStoredSides)
{
    FakeWindow window;
    const QString key = FreshKey();
    CWindowPos pos(QStringLiteral("MainFrm"), window.Hooks());
    EXPECT_EQ(pos.Rect(), (WindowRect{2, 2, 100, 100}));
    EXPECT_FALSE(pos.Load(key));
    // A load from an empty key returns false and still replaces the constructor's rectangle with
    // the loaded defaults.
    EXPECT_EQ(pos.Rect(), (WindowRect{2, 2, 960, 972}));

    // Only the stored sides change; a negative side survives its DWORD.
    const CRegistry registry(key);
    registry.WriteDword(QStringLiteral("MainFrmLeft"), static_cast<std::uint32_t>(-8));
    registry.WriteDword(QStringLiteral("MainFrmBottom"), 700);
    EXPECT_FALSE(pos.Load(key)) << "two sides are not a stored rectangle";
    EXPECT_EQ(pos.Rect(), (WindowRect{-8, 2, 960, 700}));
    registry.WriteDword(QStringLiteral("MainFrmTop"), 40);
    registry.WriteDword(QStringLiteral("MainFrmRight"), 900);
    EXPECT_TRUE(pos.Load(key));
    EXPECT_EQ(pos.Rect(), (WindowRect{-8, 40, 900, 700}));
}

TEST(WindowPos, SaveMovesTheTopLeftCornerOntoTheScreen)
{
    // Only the top-left corner is forced onto the screen and the size is kept: left -50 becomes 1
    // and right 750 becomes 801; left 2000 on a 1920 wide screen becomes 1920 and right 2400
    // becomes 2320; INT_MIN moves to 1 with its width of 300 intact.
    const struct
    {
        WindowRect window;
        WindowRect stored;
    } cases[] = {
        {{-50, 10, 750, 610}, {1, 10, 801, 610}},
        {{100, -20, 900, 580}, {100, 1, 900, 601}},
        {{2000, 1200, 2400, 1500}, {1920, 1080, 2320, 1380}},
        {{1500, 900, 2500, 1300}, {1500, 900, 2500, 1300}}, // partly off right and bottom: kept
        {{INT_MIN, 0, INT_MIN + 300, 200}, {1, 1, 301, 201}},
    };
    for (const auto &c : cases) {
        FakeWindow window{c.window};
        const QString key = FreshKey();
        CWindowPos pos(QStringLiteral("CorrMergeDlg"), window.Hooks());
        pos.Save(key);
        EXPECT_EQ(Stored(key, QStringLiteral("CorrMergeDlg")), c.stored) << c.window.left;
        EXPECT_EQ(pos.Rect(), c.stored);
    }
}

TEST(WindowPos, SaveSkipsAMinimisedWindow)
{
    FakeWindow window{{10, 10, 500, 400}, true};
    const QString key = FreshKey();
    CWindowPos pos(QStringLiteral("MainFrm"), window.Hooks());
    pos.Save(key);
    std::uint32_t value = 0;
    // A minimised window stores nothing, so not even the left side can be read back.
    EXPECT_FALSE(CRegistry(key).ReadDword(QStringLiteral("MainFrmLeft"), value));
}
