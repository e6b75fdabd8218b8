/*
 * Tests the two progress windows. CProgressWnd blocks input to its parent while it exists, steps a
 * bar within a set range, and reports cancelling through a flag that PeekAndPump returns and
 * Cancelled reads; closing it or pressing Cancel raises the flag without hiding it. CProgressDlg
 * is modeless and shows itself; its SetPos and SetText repaint at once and skip the repaint when
 * nothing changed. PaintCounter counts paint events on a widget, so counts before and after a call
 * show whether it repainted.
 */
#include "app/ProgressDlg.h"
#include "app/ProgressWnd.h"
#include "tests/support/PaintCounter.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

TEST(ProgressWnd, StepsWithinItsRangeAndOnlyRaisesTheFlagWhenCancelled)
{
    QWidget frame;
    QPushButton *beneath = new QPushButton(QStringLiteral("Go"), &frame);
    int pressed = 0;
    // Counts clicks on the button beneath, to tell whether input reached the parent.
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++pressed; });
    frame.show();
    auto progress = std::make_unique<CProgressWnd>(&frame, QStringLiteral("Deleting..."), QStringLiteral("Cancel"));
    EXPECT_TRUE(progress->isVisible());
    // The window beneath takes no input while the progress window is up.
    QTest::mouseClick(beneath, Qt::LeftButton);
    QTest::keyClick(beneath, Qt::Key_Space);
    EXPECT_EQ(pressed, 0);
    // Destroying the progress window gives input back: the next click counts.
    progress.reset();
    QTest::mouseClick(beneath, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    progress = std::make_unique<CProgressWnd>(&frame, QStringLiteral("Deleting..."), QStringLiteral("Cancel"));
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Deleting..."));
    EXPECT_EQ(progress->CancelButton()->text(), QStringLiteral("Cancel"));

    // With range 0 to 2 and step 1, StepIt returns 0, 1 and 2, and the third step leaves the
    // position at 2 rather than 3.
    progress->SetRange(0, 2, 1);
    EXPECT_EQ(progress->StepIt(), 0);
    EXPECT_EQ(progress->StepIt(), 1);
    EXPECT_EQ(progress->StepIt(), 2);
    EXPECT_EQ(progress->GetPos(), 2) << "never beyond the upper end";

    // Escape cancels only while the pump is asked to take it so.
    EXPECT_TRUE(progress->PeekAndPump(false));
    QTest::keyClick(progress.get(), Qt::Key_Escape);
    EXPECT_TRUE(progress->PeekAndPump(false));
    EXPECT_TRUE(progress->isVisible());
    // With true, the next Escape raises the flag and the following pump returns false.
    EXPECT_TRUE(progress->PeekAndPump(true));
    QTest::keyClick(progress.get(), Qt::Key_Escape);
    EXPECT_FALSE(progress->PeekAndPump());
    EXPECT_TRUE(progress->isVisible()) << "the run closes the window, not the key";

    CProgressWnd other(&frame, QStringLiteral("Downloading from device ..."), QStringLiteral("Cancel"));
    // Closing sets the cancel flag but the window stays shown.
    other.close();
    EXPECT_TRUE(other.Cancelled());
    EXPECT_TRUE(other.isVisible());
    CProgressWnd third(&frame, QString(), QStringLiteral("Cancel"));
    // A range of zero width keeps the position at 0.
    third.SetRange(0, 0);
    EXPECT_EQ(third.GetPos(), 0) << "an empty range shows an empty bar";
    // The Cancel button raises the same flag.
    third.CancelButton()->click();
    EXPECT_TRUE(third.Cancelled());
}

TEST(ProgressDlg, SetsItsScaleFirstAndRepaintsOnlyWhatChanged)
{
    QWidget frame;
    frame.show();
    CProgressDlg dialog(&frame);
    // The dialog shows itself; the test never calls show on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.TextLabel()->text(), QStringLiteral("Please wait while downloading..."));

    KvTest::PaintCounter bar(dialog.Bar());
    KvTest::PaintCounter text(dialog.TextLabel());
    std::vector<int> values;
    // Records every value the bar takes, in order, including the steps in between.
    QObject::connect(dialog.Bar(), &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });

    dialog.SetPos(500);
    EXPECT_EQ(dialog.Bar()->maximum(), 1000);
    EXPECT_EQ(dialog.Bar()->value(), 500) << "the scale was set before the bar moved";
    const int paintsAt500 = bar.paints;
    EXPECT_GT(paintsAt500, 0) << "painted at once, without the event loop";
    // The same position again: no paint.
    dialog.SetPos(500);
    EXPECT_EQ(bar.paints, paintsAt500);

    // A full bar is drawn through 999 each time, also when already full.
    values.clear();
    // Each SetPos(1000) drives the bar to 999 and then to 1000, so both values appear twice, the
    // second time although the bar was already full.
    dialog.SetPos(1000);
    dialog.SetPos(1000);
    EXPECT_EQ(values, (std::vector<int>{999, 1000, 999, 1000}));

    dialog.SetText(QStringLiteral("Please wait while preparing for export..."));
    const int paintsAfterText = text.paints;
    EXPECT_GT(paintsAfterText, 0);
    // The same text again: no repaint.
    dialog.SetText(QStringLiteral("Please wait while preparing for export..."));
    EXPECT_EQ(text.paints, paintsAfterText);
    EXPECT_EQ(dialog.TextLabel()->text(), QStringLiteral("Please wait while preparing for export..."));
}

} // namespace
