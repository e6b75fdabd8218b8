/*
 * Drives a series grid cell's setting editors on a cover or corrosion series. Project builds a
 * document whose current folder holds two series, binds a CGridCellSeries to the second, and
 * registers a window that logs each message it gets. ScriptedValueDlg and the popup hook supply
 * the user's answers through DocumentHooks from one shared ScriptedValue, and record the captions
 * and modes they are shown. Each test calls RunSettingEditor with a code, then checks the stored
 * settings, the cell's hot spots and the logged change messages.
 */
#include "SpyViews.h"

#include "../data/DocTestSupport.h"
#include "../support/MessageBoxRecorder.h"

#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/CoverSettings.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "platform/draw/RecordingDc.h"

#include <gtest/gtest.h>

namespace {

// A "Change Value" dialog that answers as told and notes what it was shown.
struct ScriptedValue
{
    // What DoModal returns; setting it to IDCANCEL is how the tests check that editors write
    // nothing.
    int answer = IDOK;
    double value = 0.0;
    int raw = 0;
    // Every dialog made from this script appends here, so back() is what the latest dialog was
    // shown.
    std::vector<QString> captions;
    std::vector<int> modes;
};

class ScriptedValueDlg : public CChangeValueDlg
{
public:
    ScriptedValueDlg(int mode, ScriptedValue &script) : m_script(script) { m_script.modes.push_back(mode); }
    void SetNotify(unsigned, int) override {}
    void SetRangeValues(const QString &caption, double, double, double, double, double, int) override
    {
        m_script.captions.push_back(caption);
    }
    void SetValues(double, int, const QString &caption) override { m_script.captions.push_back(caption); }
    int DoModal() override { return m_script.answer; }
    double GetValue() const override { return m_script.value; }
    int GetRawValue() const override { return m_script.raw; }

private:
    // Held by reference: every dialog the hook creates writes into the one script, which must
    // outlive them.
    ScriptedValue &m_script;
};

struct Project
{
    // The log is declared before the window that holds its address, and the factory before the
    // cell that uses it, so member order matters here.
    Project(std::unique_ptr<TMeasSeries> first) : window(QStringLiteral("list"), &log)
    {
        auto folder = std::make_unique<CDeviceData>();
        folder->AppendSeries(std::make_unique<TMeasSeries>(TMeasSeries::KindCover));
        folder->AppendSeries(std::move(first));
        CDeviceData *raw = folder.get();
        // raw is taken first so the folder can still be made current once the document has been
        // handed the owning pointer.
        doc.AddFolder(QStringLiteral("\\"), folder);
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
        doc.AddView(&window);
        // Index 1 is the series passed in; index 0 is the extra cover series added above.
        cell.SetSeries(&doc, 1);
    }
    TMeasSeries &Series() { return *doc.GetSeries(1); }
    CCovermeterData &Store() { return *Series().Cover(); }
    CCoverSettings Settings()
    {
        CCoverSettings settings(&Store(), false);
        settings.Update();
        return settings;
    }
    std::vector<QString> Changes()
    {
        // Swapping empties the log, so each call yields only the messages since the previous one;
        // a call whose result is ignored just clears it.
        std::vector<QString> changes;
        changes.swap(log);
        return changes;
    }
    std::vector<QString> log;
    RecordingWindow window;
    CDeviceDoc doc;
    SpyFactory factory;
    CGridCellSeries cell{nullptr, &factory};
};

std::unique_ptr<TMeasSeries> Cover(int mode)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    series->Cover()->SetMeasurementMode(mode);
    return series;
}

const QString kOneChange = QStringLiteral("list %1 1").arg(UM_DOC_CHANGED);

DocumentHooks Hooks(ScriptedValue &script, int menuAnswer = 0, std::vector<int> *menuAt = nullptr)
{
    DocumentHooks hooks;
    hooks.createChangeValueDlg = [&script](int mode, QObject *) {
        return std::make_unique<ScriptedValueDlg>(mode, script);
    };
    // When menuAt is given, each menu appends three numbers: its x, its item count and its centred
    // flag.
    hooks.popupMenu = [menuAnswer, menuAt](QObject *, const std::vector<std::pair<int, QString>> &items, int x, int,
                                           bool centred) {
        if (menuAt != nullptr) {
            menuAt->push_back(x);
            menuAt->push_back(static_cast<int>(items.size()));
            menuAt->push_back(centred);
        }
        return menuAnswer;
    };
    return hooks;
}

bool HasHotSpot(CGridCellSeries &cell, int code)
{
    RecordingDc dc;
    // Drawing is what registers the cell's hot spots, so it has to come before any hit test.
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    for (int y = 0; y < 900; ++y) {
        for (int x = 0; x < 1000; x += 3) {
            int first = 0;
            int second = 0;
            if (cell.HotSpots().HitTest(x, y, &first, &second) && second == code) {
                return true;
            }
        }
    }
    return false;
}

TEST(SettingEditors, MinimumAndMaximumChecks)
{
    ScriptedValue script;
    ScopedDocumentHooks hooks(Hooks(script));
    Project project(Cover(2));
    // In mode 2 the first run sets the minimum to 10 and draws hot spot 20; the second run sets it
    // back to 0.
    ASSERT_TRUE(project.cell.RunSettingEditor(19, 0, 0, 0, 0));
    EXPECT_EQ(project.Store().GetSettings().minLimit, 10);
    EXPECT_EQ(project.Changes(), std::vector<QString>{kOneChange});
    EXPECT_TRUE(HasHotSpot(project.cell, 20));
    project.cell.RunSettingEditor(19, 0, 0, 0, 0);
    EXPECT_EQ(project.Store().GetSettings().minLimit, 0);
    EXPECT_FALSE(HasHotSpot(project.cell, 20));

    // The maximum stays 10 above the minimum.
    project.Store().SetLowerLimit(15, false);
    project.Changes();
    project.cell.RunSettingEditor(21, 0, 0, 0, 0);
    QString shown;
    // With the minimum at 15 the maximum shows 25, which is 10 above it.
    project.Settings().GetMaxCoverValue(&shown);
    EXPECT_EQ(shown, QStringLiteral("25"));
    EXPECT_EQ(project.Changes(), std::vector<QString>{kOneChange});
    project.cell.RunSettingEditor(21, 0, 0, 0, 0);
    EXPECT_FALSE(project.Settings().IsMaxCoverOn());
}

TEST(SettingEditors, CorrectionAndCalibrationExcludeEachOther)
{
    ScriptedValue script;
    ScopedDocumentHooks hooks(Hooks(script));
    KvTest::MessageBoxRecorder boxes;
    Project project(Cover(2));
    project.Store().Settings().correctionAvailable = true;
    project.Store().SetMeasuredCover(30, false);
    project.Store().SetKnownCover(32, false);
    project.Store().SetEstimationDiameter(12, false);

    // Code 13 turns calibration on; code 12 then turns correction on and calibration off, with one
    // logged change each.
    project.cell.RunSettingEditor(13, 0, 0, 0, 0);
    QString check;
    EXPECT_TRUE(project.Settings().IsCoverCalibrationOn(&check));
    EXPECT_EQ(check, QStringLiteral("☑"));
    project.cell.RunSettingEditor(12, 0, 0, 0, 0);
    EXPECT_FALSE(project.Settings().IsCoverCalibrationOn());
    EXPECT_TRUE(project.Settings().IsRebarCorrectionOn());
    EXPECT_EQ(project.Changes(), (std::vector<QString>{kOneChange, kOneChange}));

    // Editing a calibration value turns the calibration on.
    project.cell.RunSettingEditor(12, 0, 0, 0, 0); // correction off again
    script.value = 28.7;
    project.cell.RunSettingEditor(14, 0, 0, 0, 0);
    // The entered 28.7 is stored as 28.
    EXPECT_EQ(project.Store().GetSettings().measuredCover, 28);
    EXPECT_TRUE(project.Settings().IsCoverCalibrationOn());
    EXPECT_EQ(script.modes.back(), CChangeValueDlg::ModeCorrosionValue);
    EXPECT_EQ(script.captions.back(), QStringLiteral("Measured Cover"));
}

TEST(SettingEditors, ValueDialogsWriteTheRawValueAndCancelChangesNothing)
{
    ScriptedValue script;
    ScopedDocumentHooks hooks(Hooks(script));
    Project project(Cover(2));
    // Diameter and spacing take GetRawValue, not GetValue; the dialog mode differs, 0 for code 10
    // and 2 for code 18.
    script.raw = 16;
    project.cell.RunSettingEditor(10, 0, 0, 0, 0);
    EXPECT_EQ(project.Store().GetSettings().diameterX, 16);
    EXPECT_EQ(script.modes.back(), 0);
    EXPECT_EQ(script.captions.back(), QStringLiteral("Rebar Diameter (mm)"));
    script.raw = 250;
    project.cell.RunSettingEditor(18, 0, 0, 0, 0);
    EXPECT_EQ(project.Store().GetSettings().spacingY, 250);
    EXPECT_EQ(script.modes.back(), 2);
    EXPECT_EQ(project.Changes(), (std::vector<QString>{kOneChange, kOneChange}));

    script.answer = IDCANCEL;
    const TCoverEvalSettings before = project.Store().GetSettings();
    // Value and raw are both 40, so any editor that wrote despite the cancel would change the
    // compared settings.
    for (int code : {10, 11, 14, 15, 16, 17, 18, 20, 22, 24}) {
        script.raw = 40;
        script.value = 40;
        project.cell.RunSettingEditor(code, 0, 0, 0, 0);
    }
    EXPECT_EQ(project.Store().GetSettings(), before);
    EXPECT_TRUE(project.Changes().empty());
}

TEST(SettingEditors, PaletteMenu)
{
    ScriptedValue script;
    std::vector<int> menuAt;
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    {
        // The inner scope ends these hooks before the second project installs its own.
        ScopedDocumentHooks hooks(Hooks(script, 3, &menuAt));
        Project project(std::move(series));
        // The menu's x, 430, lies halfway between the third and fourth arguments, 380 and 480;
        // menu answer 3 gives palette 2.
        ASSERT_TRUE(project.cell.RunSettingEditor(50, 400, 380, 480, 90));
        TCorrosionParams params;
        project.Series().Corrosion()->GetSettings(&params);
        EXPECT_EQ(params.palette, 2); // "Gray"
        EXPECT_EQ(menuAt, (std::vector<int>{430, 4, 1}));
        EXPECT_EQ(project.Changes(), std::vector<QString>{kOneChange});
    }
    ScopedDocumentHooks dismissed(Hooks(script, 0));
    Project project(std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion));
    // Answer 0 is a dismissed menu, which brings no palette change and no message.
    project.cell.RunSettingEditor(50, 400, 0, 800, 90);
    EXPECT_TRUE(project.Changes().empty());
}

} // namespace
