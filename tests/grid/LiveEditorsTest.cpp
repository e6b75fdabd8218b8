// The corrosion setting editors of a series cell, driven with the mouse and
// the keyboard as the user drives them: a click on the setting's link opens
// the "Change Value" dialog, arrow keys move its slider, Cancel or OK end it.
// Every live value belongs to the series of the cell that was clicked.

#include "ListFixture.h"
#include "MergeFixture.h"

#include "../data/DocTestSupport.h"
#include "data/CorrosionParams.h"
#include "data/DocumentHooks.h"
#include "grid/ChangeValueDialog.h"
#include "grid/CorrMergeDlg.h"
#include "grid/CorrMergeSession.h"
#include "grid/DlgCorrMergeSetting.h"
#include "grid/GridCellSeries.h"
#include "grid/GridDialogs.h"
#include "grid/RightView.h"
#include "grid/SeriesTransport.h"
#include "grid/TabGrid.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxThresholdLink = 41;

double HighestThreshold(const CDeviceDoc &doc, int index)
{
    TCorrosionParams params;
    doc.GetSeries(index)->Corrosion()->GetSettings(&params);
    return params.highestThreshold;
}

std::vector<QByteArray> SeriesBytes(CDeviceDoc &doc)
{
    std::vector<QByteArray> bytes;
    for (int i = 0; i < doc.GetSeriesCount(); ++i) {
        bytes.push_back(SeriesTransport::Write(doc, i).value_or(QByteArray()));
    }
    return bytes;
}

// A point of the cell's link `code`, in the cell's coordinates.
std::optional<QPoint> LinkPoint(const CGridCellSeries &cell, int code, QSize size)
{
    for (int y = 0; y < size.height(); y += 2) {
        for (int x = 0; x < size.width(); x += 2) {
            int found = 0;
            CRect area;
            if (cell.HotSpots().HitTest(x, y, nullptr, &found, nullptr, &area) && found == code) {
                return QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2);
            }
        }
    }
    return std::nullopt;
}

// Counts the document's change notes per series.
class ViewSpy : public QObject
{
public:
    std::vector<int> hints;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == AppMessageEvent::EventType()) {
            auto *message = static_cast<AppMessageEvent *>(event);
            if (message->id() == UM_DOC_CHANGED) {
                hints.push_back(static_cast<int>(static_cast<std::int64_t>(message->wParam())));
            }
            return true;
        }
        return QObject::event(event);
    }
};

// When the "Change Value" dialog shows: `steps` presses of the right arrow
// on its slider, then `during` (the dialog still open, its live values
// delivered), then a click on OK or Cancel.
void WhenTheDialogShows(int steps, std::function<void()> during, QDialogButtonBox::StandardButton end)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = dynamic_cast<CChangeValueDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *slider = dialog->findChild<QSlider *>();
        ASSERT_NE(slider, nullptr);
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(slider, Qt::Key_Right);
        }
        QCoreApplication::processEvents();
        during();
        QPushButton *button = dialog->findChild<QDialogButtonBox *>()->button(end);
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

// When the "Change Value" dialog shows: `keys` on its slider in one burst,
// with nothing delivered between them, as keys typed ahead arrive.
void WhenTheDialogShowsPress(std::vector<Qt::Key> keys)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = dynamic_cast<CChangeValueDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *slider = dialog->findChild<QSlider *>();
        ASSERT_NE(slider, nullptr);
        for (const Qt::Key key : keys) {
            QTest::keyClick(slider, key);
        }
    });
}

// The real dialogs; the right pane would take what no window of its own
// claims.
struct Editors
{
    ScopedDocumentHooks scoped{{}};
    Editors(QObject *rightPane)
    {
        InstallChangeValueDialog();
        DocumentHooks hooks = GetDocumentHooks();
        hooks.defaultEditorOwner = [rightPane] { return rightPane; };
        SetDocumentHooks(std::move(hooks));
    }
};

} // namespace

TEST(LiveEditors, TheMergeWindowsSliderChangesOnlyTheMergedSeries)
{
    CDeviceDoc project;
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(MergeSeries(u"North"_s, 3, 6, 3));
    series.push_back(MergeSeries(u"South"_s, 2, 6));
    FillDocument(project, std::move(series));
    CRightView pane;
    pane.SetDocument(&project);
    Editors editors(&pane);

    CCorrMergeSession session;
    ASSERT_TRUE(session.RunStep(project, 1, [](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
        CDlgCorrMergeSetting dialog(merged, source, first);
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    }));
    project.ClearModified();
    const std::vector<QByteArray> before = SeriesBytes(project);
    const double start = HighestThreshold(session.Current(), 0);

    CCorrMergeDlg window(session.CurrentPointer(), nullptr);
    window.resize(1100, 800);
    window.ShowWithTitle(u"merge"_s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    ASSERT_NE(window.Cell(), nullptr);
    const QSize cellSize(window.width(), window.height() - CCorrMergeDlg::BandHeight);
    const auto link = LinkPoint(*window.Cell(), kMaxThresholdLink, cellSize);
    ASSERT_TRUE(link.has_value());
    const QPoint at = *link + QPoint(0, CCorrMergeDlg::BandHeight);

    // Cancel: the merged series follows the slider while it moves and is put
    // back at the end; the project never changes.
    WhenTheDialogShows(
        5,
        [&] {
            EXPECT_EQ(HighestThreshold(session.Current(), 0), start + 5);
            EXPECT_EQ(SeriesBytes(project), before);
        },
        QDialogButtonBox::Cancel);
    QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    EXPECT_EQ(HighestThreshold(session.Current(), 0), start);
    EXPECT_EQ(SeriesBytes(project), before);
    EXPECT_FALSE(project.IsModified());

    // OK: only the merged series keeps the new value.
    window.repaint();
    WhenTheDialogShows(
        3, [] {}, QDialogButtonBox::Ok);
    QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    EXPECT_EQ(HighestThreshold(session.Current(), 0), start + 3);
    EXPECT_EQ(SeriesBytes(project), before);
    EXPECT_FALSE(project.IsModified());

    // Keys typed ahead of Escape: whatever they moved is put back too, also
    // after everything still queued was delivered.
    const std::vector<QByteArray> merged = SeriesBytes(session.Current());
    for (int round = 0; round < 2; ++round) {
        window.repaint();
        WhenTheDialogShowsPress({Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape});
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        EXPECT_EQ(SeriesBytes(session.Current()), merged) << round;
        EXPECT_EQ(SeriesBytes(project), before);
    }
}

TEST(LiveEditors, TheListsSliderChangesItsRowsSeriesLive)
{
    CDeviceDoc doc;
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(MergeSeries(u"North"_s, 3, 6));
    series.push_back(MergeSeries(u"South"_s, 2, 6));
    FillDocument(doc, std::move(series));
    CRightView pane;
    pane.SetDocument(&doc);
    doc.UpdateAllViews(nullptr, -1);
    Editors editors(&pane);
    ViewSpy spy;
    doc.AddView(&spy);
    pane.resize(1300, 1000);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::sendPostedEvents();
    GridCtrl *grid = pane.Page()->Grid();
    auto *cell = dynamic_cast<CGridCellSeries *>(grid->GetCell(4, 1));
    ASSERT_NE(cell, nullptr);
    // The second series' row opened with its gripper.
    CRect gripper;
    ASSERT_TRUE(grid->GetCellRect(3, 0, &gripper));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(gripper.left + 8, gripper.top + 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->IsExpanded(); }));
    grid->viewport()->repaint();
    CRect rect;
    ASSERT_TRUE(grid->GetCellRect(4, 1, &rect));
    const auto link = LinkPoint(*cell, kMaxThresholdLink, QSize(rect.Width(), rect.Height()));
    ASSERT_TRUE(link.has_value());
    const QPoint at = *link + QPoint(rect.left, rect.top);
    doc.ClearModified();
    const QByteArray north = SeriesBytes(doc)[0];
    const QByteArray south = SeriesBytes(doc)[1];
    const double start = HighestThreshold(doc, 1);

    WhenTheDialogShows(
        5,
        [&] {
            EXPECT_EQ(HighestThreshold(doc, 1), start + 5);
            EXPECT_EQ(SeriesBytes(doc)[0], north);
            // The views were told, series by series, as the slider moved.
            EXPECT_GE(std::count(spy.hints.begin(), spy.hints.end(), 1), 5);
        },
        QDialogButtonBox::Cancel);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(SeriesBytes(doc), (std::vector<QByteArray>{north, south}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(spy.hints.back(), 1); // the value put back is shown

    grid->viewport()->repaint();
    WhenTheDialogShows(
        2, [] {}, QDialogButtonBox::Ok);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(HighestThreshold(doc, 1), start + 2);
    EXPECT_EQ(SeriesBytes(doc)[0], north);
    EXPECT_TRUE(doc.IsModified());

    // Keys typed ahead of Escape: every series stays as it was, also after
    // everything still queued was delivered.
    doc.ClearModified();
    const std::vector<QByteArray> kept = SeriesBytes(doc);
    grid->viewport()->repaint();
    WhenTheDialogShowsPress({Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape});
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(SeriesBytes(doc), kept);
    EXPECT_EQ(HighestThreshold(doc, 1), start + 2);
    EXPECT_FALSE(doc.IsModified());
    doc.RemoveView(&spy);
}
