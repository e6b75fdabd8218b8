/*
 * Tests the CDeviceDoc editors for a series' corrosion settings and its unit-system popup menu,
 * with dialogs and menus replaced through DocumentHooks. The createChangeValueDlg hook hands out a
 * ScriptedValueDlg. It records the caption, start value, allowed values and notification message
 * the document sets, then on DoModal replays a list of moves as live app messages to its owner
 * before returning the scripted button. The owner defaults to a RecordingWindow pane whose handler
 * applies each message to the series settings. This lets the tests check what Cancel restores and
 * when OK marks the project modified.
 */
#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/DeviceDoc.h"
#include "platform/UiHooks.h"

#include "tests/data/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What the document asked of the dialog.
struct TDialogRecord
{
    // Counts the dialogs the hook created. The other fields hold what the last dialog was given.
    int created = 0;
    int mode = -1;
    QObject *owner = nullptr;
    QString caption;
    double current = 0.0;
    std::vector<double> allowed;
    unsigned message = 0;
    int series = -2;
};

// Moves the value through a script, sending the live message for every
// move as the real dialog does, then ends with the scripted button.
class ScriptedValueDlg : public CChangeValueDlg
{
public:
    // moves is copied when the hook runs, so a test must set moves before calling an editor.
    ScriptedValueDlg(TDialogRecord &record, QObject *owner, std::vector<double> moves, int result)
        : m_record(record), m_owner(owner), m_moves(std::move(moves)), m_result(result)
    {
    }

    void SetNotify(unsigned messageId, int seriesIndex) override
    {
        m_record.message = messageId;
        m_record.series = seriesIndex;
    }

    // Rebuilds allowed as minimum, minimum + step and so on up to maximum, and a non-positive step
    // leaves it empty. The start value also becomes what GetValue returns if no move happens.
    void SetRangeValues(const QString &caption, double current, double minimum, double maximum, double step,
                        double factor, int digits) override
    {
        EXPECT_EQ(factor, 1.0);
        EXPECT_EQ(digits, 0);
        m_record.caption = caption;
        m_record.current = current;
        m_value = current;
        m_record.allowed.clear();
        for (int k = 0; step > 0 && minimum + k * step <= maximum; ++k) {
            m_record.allowed.push_back(factor * (minimum + k * step));
        }
    }

    int DoModal() override
    {
        // Each move becomes the current value and is sent to the owner, with the series index as
        // wParam and the value truncated toward zero as lParam, before the button result is
        // returned.
        for (const double value : m_moves) {
            m_value = value;
            SendAppMessage(m_owner, m_record.message, static_cast<WParam>(m_record.series),
                           static_cast<LParam>(std::trunc(value)));
        }
        return m_result;
    }

    double GetValue() const override { return m_value; }

private:
    TDialogRecord &m_record;
    QObject *m_owner;
    std::vector<double> m_moves;
    int m_result;
    double m_value = 0.0;
};

// Describes one editor: how to open it, what the dialog should show (caption, start value, first
// and last allowed value and their count), the message it should announce, the settings field it
// edits and the scripted move. The field is null for the coarse grid factor.
struct TRow
{
    const char *name;
    std::function<bool(CDeviceDoc &)> edit;
    QString caption;
    double current;
    double first;
    double last;
    std::size_t count;
    unsigned message;
    double TCorrosionParams::*field;
    double move;
};

class CorrosionEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Series 0 is a cover-meter series and series 1 a corrosion series, and the editors are
        // opened on series 1.
        auto folder = std::make_unique<CDeviceData>();
        folder->AppendSeries(std::make_unique<TMeasSeries>(1));
        folder->AppendSeries(std::make_unique<TMeasSeries>(2));
        CDeviceData *raw = folder.get();
        ASSERT_TRUE(doc.AddFolder(QStringLiteral("\\"), folder));
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
        // Cleared after the folder is made current, because SetCurrentFolder marks the project
        // modified.
        doc.ClearModified();
        store = doc.GetSeries(1)->corrosion.get();

        // The list pane's handlers of the live messages.
        pane.onAppMessage = [this](const AppMessageEvent &m) {
            // wParam carries the series index and lParam the integer value. The resolution goes
            // through its own setter, the other fields through a read-modify-write of the
            // settings, and unknown messages change nothing.
            CCorrosionData *target = doc.GetSeries(static_cast<int>(m.wParam()))->corrosion.get();
            TCorrosionParams p;
            target->GetSettings(&p);
            const auto v = static_cast<double>(m.lParam());
            switch (m.id()) {
            case UM_DIST_RESOLUTION: target->SetDistributionResolution(static_cast<int>(m.lParam())); return;
            case UM_POTENTIAL_MIN: p.lowestThreshold = v; break;
            case UM_POTENTIAL_MAX: p.highestThreshold = v; break;
            case UM_MAX_ACTIVE_LIMIT: p.maxActiveLimit = v; break;
            case UM_MIN_PASSIVE_LIMIT: p.minPassiveLimit = v; break;
            case UM_COARSE_GRID: p.coarseGridFactor = static_cast<std::uint8_t>(v); break;
            default: return;
            }
            target->SetSettings(p);
        };

        DocumentHooks hooks;
        // Records each creation and returns a dialog bound to the current moves and result.
        hooks.createChangeValueDlg = [this](int mode, QObject *owner) {
            ++record.created;
            record.mode = mode;
            record.owner = owner;
            return std::make_unique<ScriptedValueDlg>(record, owner, moves, result);
        };
        // The editors are called with a null owner, so this fallback makes the pane receive the
        // live messages.
        hooks.defaultEditorOwner = [this] { return &pane; };
        // Keeps the hooks installed for the fixture's lifetime. Declared as the last member, it is
        // destroyed before the record, moves and pane that the hooks refer to.
        scopedHooks = std::make_unique<ScopedDocumentHooks>(std::move(hooks));
    }

    double Value(double TCorrosionParams::*field) const
    {
        TCorrosionParams p;
        store->GetSettings(&p);
        return p.*field;
    }

    static std::vector<TRow> Rows()
    {
        // Allowed counts follow from the range and a step of 1 or 10. Minimum passive runs from
        // -390 to 1000 in steps of 10, giving (1000 + 390) / 10 + 1 = 140 values, and starts 10
        // above the default maximum active limit of -400. Maximum active ends at -110, 10 below
        // the default minimum passive limit of -100.
        return {
            {"coarse grid", [](CDeviceDoc &d) { return d.EditCoarseGridFactor(nullptr, 1); },
             u"Coarse Grid Factor (x)"_s, 5, 1, 20, 20, 0x400 + 126, nullptr, 12},
            {"highest threshold", [](CDeviceDoc &d) { return d.EditPotentialThreshold(nullptr, 1, true); },
             u"Potential Max Threshold (Highest) (mV)"_s, 100, -599, 1000, 1600, 0x400 + 122,
             &TCorrosionParams::highestThreshold, 300},
            {"lowest threshold", [](CDeviceDoc &d) { return d.EditPotentialThreshold(nullptr, 1, false); },
             u"Potential Min Threshold (Lowest) (mV)"_s, -600, -1000, 99, 1100, 0x400 + 121,
             &TCorrosionParams::lowestThreshold, -500},
            {"minimum passive", [](CDeviceDoc &d) { return d.EditCorrosionLimit(nullptr, 1, 2); },
             u"Minimum Passive Limit (mV)"_s, -100, -390, 1000, 140, 0x47D, &TCorrosionParams::minPassiveLimit, 0},
            {"maximum active", [](CDeviceDoc &d) { return d.EditCorrosionLimit(nullptr, 1, 0); },
             u"Maximum Active Limit (mV)"_s, -400, -1000, -110, 90, 0x47B, &TCorrosionParams::maxActiveLimit, -300},
            {"resolution", [](CDeviceDoc &d) { return d.EditDistributionResolution(nullptr, 1); },
             u"Distribution Resolution (mV)"_s, 10, 1, 20, 20, 0x400 + 120, &TCorrosionParams::distributionResolution,
             5},
        };
    }

    // The coarse grid factor is a byte; the others are doubles.
    double Current(const TRow &row) const
    {
        if (row.field == nullptr) {
            TCorrosionParams p;
            store->GetSettings(&p);
            return p.coarseGridFactor;
        }
        return Value(row.field);
    }

    // Restores default settings and clears the flag, record and log. moves and result stay as each
    // test sets them.
    void Reset()
    {
        store->SetSettings(TCorrosionParams());
        doc.ClearModified();
        record = {};
        log.clear();
    }

    CDeviceDoc doc;
    CCorrosionData *store = nullptr;
    std::vector<QString> log;
    // Logs each message it receives as its name, the message id and the series index.
    RecordingWindow pane{QStringLiteral("pane"), &log};
    TDialogRecord record;
    std::vector<double> moves;
    int result = IDCANCEL;
    std::unique_ptr<ScopedDocumentHooks> scopedHooks;
};

TEST_F(CorrosionEditors, DialogShowsTheSettingAndCancelRestoresTheStartValue)
{
    result = IDCANCEL;
    for (const TRow &row : Rows()) {
        SCOPED_TRACE(row.name);
        // Reset before each row, so one editor's expectations do not see the dialog or log of the
        // previous one.
        Reset();
        moves = {row.move};
        EXPECT_FALSE(row.edit(doc));
        ASSERT_EQ(record.created, 1);
        EXPECT_EQ(record.mode, 6);
        EXPECT_EQ(record.owner, &pane);
        EXPECT_EQ(record.caption, row.caption);
        EXPECT_EQ(record.current, row.current);
        ASSERT_EQ(record.allowed.size(), row.count);
        EXPECT_DOUBLE_EQ(record.allowed.front(), row.first);
        EXPECT_DOUBLE_EQ(record.allowed.back(), row.last);
        EXPECT_EQ(record.message, row.message);
        EXPECT_EQ(record.series, 1);
        // The pane saw the move, and Cancel undid it.
        EXPECT_EQ(log, std::vector<QString>{QStringLiteral("pane %1 1").arg(row.message)});
        // The restore on Cancel sends no further message, since the log holds only the move.
        EXPECT_EQ(Current(row), row.current);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(CorrosionEditors, OkWithAChangedValueMarksTheProjectModified)
{
    result = IDOK;
    for (const TRow &row : Rows()) {
        SCOPED_TRACE(row.name);
        Reset();
        moves = {row.move};
        EXPECT_TRUE(row.edit(doc));
        EXPECT_EQ(Current(row), row.move);
        EXPECT_TRUE(doc.IsModified());

        // Moved and back again: nothing changed, nothing to save.
        Reset();
        // Moving away and back ends on the start value, so OK still returns true yet leaves the
        // project unmodified.
        moves = {row.move, row.current};
        EXPECT_TRUE(row.edit(doc));
        EXPECT_EQ(Current(row), row.current);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(CorrosionEditors, CancelWritesTheResolutionBackRoundedHalfAwayFromZero)
{
    TCorrosionParams p;
    // The live message can carry only whole numbers, but the dialog starts from the stored 10.5.
    // After the move to 3, Cancel writes back 11.
    p.distributionResolution = 10.5;
    store->SetSettings(p);
    moves = {3};
    result = IDCANCEL;
    EXPECT_FALSE(doc.EditDistributionResolution(nullptr, 1));
    EXPECT_EQ(record.current, 10.5);
    EXPECT_EQ(store->GetDistributionResolution(), 11);
}

TEST_F(CorrosionEditors, LimitsMoveOnTheResolutionGridBetweenEachOther)
{
    TCorrosionParams p;
    p.distributionResolution = 20;
    p.minPassiveLimit = -95; // off the grid
    p.maxActiveLimit = -405;
    store->SetSettings(p);
    moves = {};
    EXPECT_FALSE(doc.EditCorrosionLimit(nullptr, 1, 0));
    // -1000, -980, ... up to the last value below -95.
    ASSERT_EQ(record.allowed.size(), 46u);
    EXPECT_EQ(record.allowed.back(), -100);
    EXPECT_FALSE(doc.EditCorrosionLimit(nullptr, 1, 2));
    // The minimum passive limit starts one step above the maximum active limit, -405 + 20 = -385,
    // and its last value on that grid is -385 + 69 * 20 = 995.
    EXPECT_EQ(record.allowed.front(), -385);
    EXPECT_EQ(record.allowed.back(), 995);
}

TEST_F(CorrosionEditors, OnlyACorrosionSeriesOpensTheDialog)
{
    // Each call fails before any dialog opens: series 0 is not a corrosion series, 2 is past the
    // two series, -1 is negative and limit 1 is not an editable limit.
    EXPECT_FALSE(doc.EditCoarseGridFactor(nullptr, 0)) << "a cover-meter series";
    EXPECT_FALSE(doc.EditDistributionResolution(nullptr, 2));
    EXPECT_FALSE(doc.EditPotentialThreshold(nullptr, -1, true));
    EXPECT_FALSE(doc.EditCorrosionLimit(nullptr, 1, 1)) << "no such limit";
    EXPECT_EQ(record.created, 0);
}

TEST(UnitSystemPopup, OffersTheUnitSystemsAndReturnsTheChoice)
{
    std::vector<std::pair<int, QString>> offered;
    int x = 0;
    bool centred = false;
    int answer = 0;
    DocumentHooks hooks;
    // Captures the offered items and the position and returns the scripted menu id.
    hooks.popupMenu = [&](QObject *, const std::vector<std::pair<int, QString>> &items, int atX, int, bool centre) {
        offered = items;
        x = atX;
        centred = centre;
        return answer;
    };
    ScopedDocumentHooks scoped(std::move(hooks));
    CDeviceDoc doc;
    int unit = -1;

    // Menu id 3 yields unit system 2. The unrestricted menu offers four entries, with id 2
    // labelled Metric Japanese, and with these arguments it is centred at x 175.
    answer = 3;
    EXPECT_TRUE(doc.ChooseUnitSystem(nullptr, 500, 100, 250, 40, &unit, false));
    EXPECT_EQ(unit, 2);
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[1], (std::pair<int, QString>{2, QStringLiteral("Metric Japanese")}));
    EXPECT_TRUE(centred);
    EXPECT_EQ(x, 175);

    // With the fourth argument at 251 and the menu restricted, centring is dropped, the menu sits
    // at x 500 and only ids 1 and 3 are offered.
    EXPECT_TRUE(doc.ChooseUnitSystem(nullptr, 500, 100, 251, 40, &unit, true));
    EXPECT_FALSE(centred);
    EXPECT_EQ(x, 500);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].first, 1);
    EXPECT_EQ(offered[1].first, 3);

    unit = -1;
    answer = 2; // not offered when restricted
    EXPECT_FALSE(doc.ChooseUnitSystem(nullptr, 0, 0, 10, 0, &unit, true));
    // A failed choice, whether an id not offered or 0, leaves unit untouched.
    answer = 0;
    EXPECT_FALSE(doc.ChooseUnitSystem(nullptr, 0, 0, 10, 0, &unit, false));
    EXPECT_EQ(unit, -1);
}

} // namespace
