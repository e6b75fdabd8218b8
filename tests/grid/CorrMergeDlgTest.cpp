#include "grid/CorrMergeDlg.h"
#include "grid/CorrMergeSession.h"
#include "grid/DlgCorrMergeSetting.h"
#include "grid/DlgOverlap.h"
#include "resources/StringIds.h"

#include "data/CorrosionParams.h"
#include "data/DeviceData.h"
#include "grid/GridCellSeries.h"
#include "views/Zoom.h"
#include "platform/StringTable.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/RecordingDc.h"

#include "ListFixture.h"
#include "MergeFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QIcon>
#include <QImage>
#include <QToolButton>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A project of two corrosion series and a merge whose settings dialog is
// driven by the test: each step types `x`, `y` and presses OK.
struct MergeWindow : ::testing::Test
{
    CDeviceDoc project;
    CCorrMergeSession session;

    void SetUp() override
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(KvTest::MergeSeries(u"North"_s, 3, 6, 3));
        series.push_back(KvTest::MergeSeries(u"South"_s, 2, 6));
        KvTest::FillDocument(project, std::move(series));
    }
    bool Step(int index, const QString &x, const QString &y)
    {
        return session.RunStep(project, index, [&](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
            CDlgCorrMergeSetting dialog(merged, source, first);
            dialog.SetOverlapQuestion([] { return 1; });
            if (!first) {
                dialog.OffsetEdit(0)->setText(x);
                dialog.OffsetEdit(1)->setText(y);
            }
            dialog.OnOK();
            return dialog.result() == QDialog::Accepted;
        });
    }
    // Series as the instrument records them: their views have the picture
    // buttons (undo, redo, zoom, range switch) at the right edge.
    void RecordedAsByTheInstrument()
    {
        for (int i = 0; i < 2; ++i) {
            project.GetSeries(i)->Corrosion()->SetMeasurementMode(5);
        }
    }
    [[nodiscard]] static bool ShownAtTheUsualSize(CCorrMergeDlg &window)
    {
        window.resize(900, 700);
        window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
        return QTest::qWaitForWindowExposed(&window);
    }
};

// Settings in a folder of their own while it lives: no placement is stored.
class FreshSettings
{
public:
    FreshSettings() : m_previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", KvTest::NewTempFolder().toLocal8Bit());
    }
    ~FreshSettings() { qputenv("XDG_CONFIG_HOME", m_previous); }
    FreshSettings(const FreshSettings &) = delete;
    FreshSettings &operator=(const FreshSettings &) = delete;

private:
    QByteArray m_previous;
};

// Puts the application font back when it goes.
struct RestoreFont
{
    const QFont font = QApplication::font();
    ~RestoreFont() { QApplication::setFont(font); }
};

// A point right of the window where its preview offers something to click
// or a tip: what lies there cannot be reached. (-1, -1) when there is none.
QPoint OfferedBeyondRightEdge(const CCorrMergeDlg &window)
{
    const int cellHeight = window.height() - CCorrMergeDlg::BandHeight;
    for (int y = 0; window.Cell() != nullptr && y < cellHeight; y += 2) {
        for (int x = window.width(); x < window.width() + 600; x += 2) {
            CRect hot;
            if (window.Cell()->HotSpots().HitTest(x, y) || window.Cell()->GetHotRect(x, y, &hot, nullptr, nullptr)) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

// Answers UM_MERGE_CLOSED with `answer` and remembers the wParams.
class Owner : public QObject
{
public:
    std::int64_t answer = 0;
    std::vector<WParam> closed;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != AppMessageEvent::EventType()) {
            return QObject::event(event);
        }
        auto *message = static_cast<AppMessageEvent *>(event);
        if (message->id() == UM_MERGE_CLOSED) {
            closed.push_back(message->wParam());
            message->setResult(answer);
        }
        return true;
    }
};

} // namespace

TEST_F(MergeWindow, SettingsShowTheMergedCornersAndRefuseBadInput)
{
    ASSERT_TRUE(Step(0, {}, {}));
    KvTest::MessageBoxRecorder boxes;
    ASSERT_TRUE(session.RunStep(project, 1, [&](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
        EXPECT_FALSE(first);
        CDlgCorrMergeSetting dialog(merged, source, first);
        EXPECT_TRUE(dialog.OffsetEdit(0)->isEnabled());
        EXPECT_EQ(dialog.LocationTitle(), LoadResString(IdsLocation) + u" (m)"_s);
        // 6 positions x 150 mm, 3 lines x 150 mm, lines counted downwards.
        EXPECT_EQ(dialog.CornerText(0), u"0.00/0.00"_s);
        EXPECT_EQ(dialog.CornerText(1), u"0.90/0.00"_s);
        EXPECT_EQ(dialog.CornerText(2), u"0.00/0.45"_s);
        EXPECT_EQ(dialog.CornerText(3), u"0.90/0.45"_s);

        // Each quarter turn has a picture of its own.
        QList<QImage> pictures;
        for (const QString &name : {u"7010"_s, u"7012"_s, u"7011"_s, u"7013"_s}) {
            const QIcon icon = dialog.findChild<QToolButton *>(name)->icon();
            EXPECT_FALSE(icon.isNull()) << name.toStdString();
            const QImage picture = icon.pixmap(44, 44).toImage();
            EXPECT_FALSE(pictures.contains(picture)) << name.toStdString();
            pictures << picture;
        }
        if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
            dialog.grab().save(qEnvironmentVariable("KV_VIEW_PNG") + u"/merge-settings.png"_s);
        }

        dialog.findChild<QToolButton *>(u"7011"_s)->click();
        EXPECT_EQ(dialog.Rotation(), 180);
        EXPECT_TRUE(dialog.findChild<QRadioButton *>(u"7008"_s)->isChecked());
        EXPECT_FALSE(dialog.findChild<QRadioButton *>(u"7005"_s)->isChecked());
        dialog.findChild<QRadioButton *>(u"7005"_s)->click();
        EXPECT_EQ(dialog.Rotation(), 0);

        int asked = 0;
        dialog.SetOverlapQuestion([&] { return ++asked, 2; });
        dialog.OffsetEdit(0)->setText(u"0.1"_s);
        dialog.OffsetEdit(1)->setText(u"0"_s);
        dialog.OnOK(); // off the grid
        dialog.OffsetEdit(0)->setText(u"0"_s);
        dialog.OnOK(); // overlaps, answered "back to the dialog"
        EXPECT_EQ(asked, 1);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.SetOverlapQuestion([] { return 0; });
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    }));
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadResString(IdsOffGrid));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(MergeWindow, FirstStepSettingsHaveNoOffsetsAndImperialFeet)
{
    project.GetCurrentFolder()->SetUnit(0, 2);
    session.RunStep(project, 0, [&](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
        CDlgCorrMergeSetting dialog(merged, source, first);
        EXPECT_FALSE(dialog.OffsetEdit(1)->isEnabled());
        EXPECT_EQ(dialog.OffsetEdit(1)->text(), u"0.0"_s);
        EXPECT_TRUE(dialog.findChild<QLabel *>(u"7016"_s)->isHidden());
        EXPECT_EQ(dialog.LocationTitle(), LoadResString(IdsLocation) + u" ( ft )"_s);
        QImage plot(400, 300, QImage::Format_RGB32);
        plot.fill(Qt::red);
        dialog.SetPreviewBitmap(plot);
        EXPECT_FALSE(dialog.Preview()->pixmap().isNull());
        return false;
    });
}

TEST(OverlapDialog, EveryButtonEndsWithItsAnswer)
{
    const std::pair<const char *, int> cases[] = {{"3", 0}, {"7011", 1}, {"cancel", 2}};
    for (const auto &[name, answer] : cases) {
        CDlgOverlap dialog;
        EXPECT_EQ(dialog.Result(), 2);
        dialog.findChild<QPushButton *>(QLatin1String(name))->click();
        EXPECT_EQ(dialog.Result(), answer) << name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(MergeWindow, ShowsTheCurrentBufferAndSurvivesClicksAfterUndo)
{
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    CCorrMergeDlg window(session.CurrentPointer(), &owner);
    ASSERT_TRUE(ShownAtTheUsualSize(window));
    window.repaint();
    ASSERT_NE(window.Cell(), nullptr);
    EXPECT_EQ(window.NameEdit()->text(), u"North_merged"_s);
    EXPECT_EQ(window.windowTitle(), LoadResString(IdsMergeCorrosionData));

    ASSERT_TRUE(Step(1, u"0"_s, u"0.45"_s));
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    window.repaint();
    QImage preview;
    ASSERT_TRUE(window.CopyPreviewBitmap(&preview));
    EXPECT_FALSE(preview.isNull());

    // Clicks and moves all over the plot after a step, an undo and a redo.
    for (int round = 0; round < 3; ++round) {
        for (int y = CCorrMergeDlg::BandHeight + 5; y < window.height(); y += 37) {
            for (int x = 5; x < window.width(); x += 53) {
                QTest::mouseMove(&window, QPoint(x, y));
                QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(x, y));
            }
        }
        window.repaint();
        if (round < 2) {
            ASSERT_TRUE(session.Switch(round == 0 ? 1 : 0));
            window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
            window.repaint();
        }
    }
    EXPECT_EQ(window.Cell()->Document(), &session.Current());
}

// Opened for the first time, the window stands beside the main window
// rather than over its list; where there is no room for all of its preview
// it leaves the owner's upper left free.
TEST_F(MergeWindow, OpensBesideTheMainWindowWhereNothingIsStored)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int minimum = CGridCellSeries::MinimumWidth();
    QWidget main;
    main.move(area.topLeft());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    // The room right of the main window: enough for the preview, and (on a
    // narrow screen) most of the window's default width but not enough.
    for (const int room : {minimum + 20, area.width() / 2 + 20}) {
        SCOPED_TRACE(room);
        FreshSettings settings;
        main.resize(area.width() - room, area.height() / 2);
        CCorrMergeDlg window(session.CurrentPointer(), &owner, &main);
        window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.frameGeometry().intersects(main.frameGeometry()), room < minimum);
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        EXPECT_GE(window.width(), minimum);
        // Nor can the user make it narrower.
        window.resize(minimum / 2, window.height());
        EXPECT_EQ(window.width(), minimum);
    }

    const QRect screen(0, 0, 1920, 1040);
    struct Case
    {
        QRect owner;
        int minimum;
        QRect area;
        QRect placed;
    };
    for (const Case &c : {
             Case{{0, 0, 960, 900}, 500, screen, {960, 0, 900, 700}},         // right of it
             Case{{1000, 100, 900, 900}, 500, screen, {100, 100, 900, 700}},  // left of it
             Case{{2, 2, 1060, 900}, 500, screen, {1062, 2, 858, 700}},       // right of it, narrowed
             Case{{600, 2, 1320, 900}, 500, screen, {0, 2, 600, 700}},        // left of it, narrowed
             Case{{0, 0, 1920, 1040}, 500, screen, {960, 64, 900, 700}},      // over its lower right
             Case{{2, 2, 1260, 900}, 700, screen, {632, 66, 900, 700}},       // too narrow a side
             Case{{2, 2, 1260, 900}, 1000, screen, {632, 66, 1000, 700}},     // widened to the minimum
             Case{{2, 2, 1060, 900}, 858, screen, {1062, 2, 858, 700}},       // narrowed to the minimum
             Case{{0, 0, 300, 500}, 900, {0, 0, 800, 600}, {0, 0, 800, 600}}, // a screen narrower still
         }) {
        EXPECT_EQ(CCorrMergeDlg::BesideOwner(c.owner, QSize(900, 700), c.area, c.minimum), c.placed)
            << c.owner.x() << " " << c.owner.width() << " " << c.minimum;
    }
}

// The merged series' texts grow with the user's font as the list's do, and
// the window with them to what the preview needs.
TEST_F(MergeWindow, TheTextsFollowTheApplicationFont)
{
    RecordedAsByTheInstrument();
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    CCorrMergeDlg window(session.CurrentPointer(), &owner);
    window.resize(CGridCellSeries::MinimumWidth(), QGuiApplication::primaryScreen()->availableGeometry().height());
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int narrowest = window.width();

    const RestoreFont restore;
    QFont large = restore.font;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    // Qt tells the widgets through posted events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.width() > narrowest; }, 2000));
    EXPECT_GE(window.width(), CGridCellSeries::MinimumWidth());
    // The next step's cell takes the new font.
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    window.repaint();
    ASSERT_NE(window.Cell(), nullptr);
    EXPECT_NEAR(-window.Cell()->SharedFonts().normal.height, 12 * 14 / 9.0, 1.0);
    EXPECT_EQ(OfferedBeyondRightEdge(window), QPoint(-1, -1));
    if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
        window.grab().save(qEnvironmentVariable("KV_VIEW_PNG") + u"/merge-large-font.png"_s);
    }
}

// At its narrowest the window keeps the "Device Info" link under the
// readings clear of the comment's title, in the default font and a large
// one.
TEST_F(MergeWindow, TheDeviceInfoLinkKeepsClearOfTheCommentTitle)
{
    RecordedAsByTheInstrument();
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    const RestoreFont restore;
    for (const double points : {9.0, 14.0}) {
        SCOPED_TRACE(points);
        QFont font = restore.font;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        CCorrMergeDlg window(session.CurrentPointer(), &owner);
        window.resize(100, QGuiApplication::primaryScreen()->availableGeometry().height());
        window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_EQ(window.width(), CGridCellSeries::MinimumWidth());
        window.repaint();
        ASSERT_NE(window.Cell(), nullptr);
        if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
            window.grab().save(qEnvironmentVariable("KV_VIEW_PNG") + u"/merge-narrowest-%1pt.png"_s.arg(points));
        }

        // The cell drawn once more as the window draws it, its texts noted.
        RecordingDc dc(RecordingDc::Metric::Font);
        dc.SelectFont(ScaledFont(DcFont()));
        window.Cell()->Draw(&dc, 0, 0, CRect(0, 0, window.width(), window.height() - CCorrMergeDlg::BandHeight));
        const auto textAt = [&](StringId id) {
            for (const DcCall &call : dc.Calls(u"TextOut"_s)) {
                if (call.text == LoadResString(id)) {
                    return QRect(QPoint(call.args[2], call.args[3]), QPoint(call.args[4] - 1, call.args[5] - 1));
                }
            }
            return QRect();
        };
        const QRect title = textAt(IdsComment);
        const QRect link = textAt(IdsDeviceInfo);
        ASSERT_FALSE(title.isEmpty());
        ASSERT_FALSE(link.isEmpty());
        int code = 0;
        CRect hot;
        ASSERT_TRUE(
            window.Cell()->HotSpots().HitTest(link.center().x(), link.center().y(), nullptr, &code, nullptr, &hot));
        EXPECT_EQ(code, 7);
        const QRect linkArea(QPoint(hot.left, hot.top), QPoint(hot.right - 1, hot.bottom - 1));
        EXPECT_FALSE(linkArea.intersects(title))
            << "link " << hot.left << "," << hot.top << " " << hot.Width() << "x" << hot.Height() << ", title "
            << title.x() << "," << title.y() << " " << title.width() << "x" << title.height();
        // Both within the window and the title still at the readings' left.
        EXPECT_GE(linkArea.left(), 0);
        EXPECT_LE(linkArea.right(), window.width());
        EXPECT_EQ(title.left(), window.Cell()->Margin());
    }
}

TEST_F(MergeWindow, LiveValuesGoIntoTheShownSeries)
{
    ASSERT_TRUE(Step(0, {}, {}));
    CCorrMergeDlg window(session.CurrentPointer(), nullptr);
    AppMessageEvent message(UM_MAX_ACTIVE_LIMIT, 0, -275);
    QCoreApplication::sendEvent(&window, &message);
    TCorrosionParams params;
    session.Current().GetSeries(0)->Corrosion()->GetSettings(&params);
    EXPECT_EQ(params.maxActiveLimit, -275.0);
}

TEST_F(MergeWindow, SaveAndCancelAskTheOwnerWhichMayKeepTheWindow)
{
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    CCorrMergeDlg window(session.CurrentPointer(), &owner);
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    window.NameEdit()->setText(u"Deck"_s);

    owner.answer = 1; // could not be saved
    window.OnSave();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(session.Current().GetSeriesName(0), u"Deck"_s);
    owner.answer = 0;
    window.OnSave();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(owner.closed, (std::vector<WParam>{1, 1}));

    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    {
        KvTest::MessageBoxRecorder no(IDNO);
        window.OnCancel();
        EXPECT_TRUE(window.isVisible());
        ASSERT_EQ(no.Boxes().size(), 1U);
        EXPECT_EQ(no.Boxes()[0].text, LoadResString(IdsCancelQuestion));
        EXPECT_EQ(no.Boxes()[0].flags, MB_YESNO | MB_ICONQUESTION);
    }
    KvTest::MessageBoxRecorder yes(IDYES);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(owner.closed.back(), 2);
}

TEST_F(MergeWindow, ANameThatCannotBeAFileNameIsRefusedAndTheWindowStays)
{
    ASSERT_TRUE(Step(0, {}, {}));
    Owner owner;
    CCorrMergeDlg window(session.CurrentPointer(), &owner);
    ASSERT_TRUE(ShownAtTheUsualSize(window));
    auto *save = window.findChild<QPushButton *>(u"save"_s);
    ASSERT_NE(save, nullptr);
    const auto typeName = [&](const QString &name) {
        QTest::mouseClick(window.NameEdit(), Qt::LeftButton);
        QTest::keyClick(window.NameEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.NameEdit(), Qt::Key_Delete);
        QTest::keyClicks(window.NameEdit(), name);
        ASSERT_EQ(window.NameEdit()->text(), name);
    };

    for (const QString &bad : {u"a/b"_s, u"   "_s, u".."_s}) {
        SCOPED_TRACE(bad.toStdString());
        KvTest::MessageBoxRecorder boxes;
        typeName(bad);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(session.Current().GetSeriesName(0), u"North_merged"_s);
        EXPECT_EQ(window.NameEdit()->text(), u"North_merged"_s);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(owner.closed.empty());
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.Boxes()[0].text, LoadResString(IdsMeasurementsNameCannotEmpty));
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONWARNING);
    }

    // A good name, blanks around it gone, ends the merge.
    KvTest::MessageBoxRecorder boxes;
    typeName(u" Deck 3 "_s);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(session.Current().GetSeriesName(0), u"Deck 3"_s);
    EXPECT_EQ(owner.closed, std::vector<WParam>{1});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MergeWindow, EachStepShowsTheMergedSeriesAtZoomOne)
{
    ASSERT_TRUE(Step(0, {}, {}));
    CCorrMergeDlg window(session.CurrentPointer(), nullptr);
    window.resize(900, 700);
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    // The user zoomed in; the next step's series comes with that zoom.
    session.Current().GetCurrentFolder()->SetZoomX(0, 4);
    ASSERT_TRUE(Step(1, u"0"_s, u"0.45"_s));
    CDeviceData *folder = session.Current().GetCurrentFolder();
    folder->SetZoomX(0, 4);
    folder->SetZoomY(0, 2);
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    window.repaint();
    EXPECT_EQ(folder->GetZoomX(0), 1);
    EXPECT_EQ(folder->GetZoomY(0), 1);
}

namespace {

// Where the window shows the control of hot-spot `code`; (-1, -1) when it
// shows none.
QPoint HotSpotAt(const CCorrMergeDlg &window, int code)
{
    // The picture buttons stand in the header above the view.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < window.width(); ++x) {
            int found = 0;
            CRect area;
            if (window.Cell()->HotSpots().HitTest(x, y, nullptr, &found, nullptr, &area) && found == code) {
                return QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2 + CCorrMergeDlg::BandHeight);
            }
        }
    }
    return {-1, -1};
}

// The middle of the zoom boxes of `zoom` as the window shows them.
QPoint ZoomAt(const CCorrMergeDlg &window, const CZoom *zoom)
{
    QRect boxes;
    for (int y = 0; zoom != nullptr && y < 200; ++y) {
        for (int x = 0; x < window.width(); ++x) {
            if (zoom->HitTest(x, y)) {
                boxes |= QRect(x, y, 1, 1);
            }
        }
    }
    return boxes.isNull() ? QPoint(-1, -1) : boxes.center() + QPoint(0, CCorrMergeDlg::BandHeight);
}

// What Qt does when the mouse rests at `at`: the tooltip event goes to the
// widget under the mouse.
void RestMouse(QWidget &window, QPoint at)
{
    QTest::mouseMove(&window, at);
    const QPoint global = window.mapToGlobal(at);
    QWidget *under = QApplication::widgetAt(global);
    ASSERT_TRUE(under == &window || window.isAncestorOf(under)) << at.x() << "," << at.y();
    QHelpEvent help(QEvent::ToolTip, under->mapFromGlobal(global), global);
    QApplication::sendEvent(under, &help);
}

} // namespace

// Every picture button of the merged series names what it does in a tip,
// the list's tip; the tip goes when the mouse leaves the button or the
// window, and at a click.
TEST_F(MergeWindow, PictureButtonsShowTheirTipsWhereTheMouseRests)
{
    RecordedAsByTheInstrument();
    ASSERT_TRUE(Step(0, {}, {}));
    ASSERT_TRUE(Step(1, u"0"_s, u"0.45"_s));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget elsewhere;
    elsewhere.setGeometry(screen.left(), screen.bottom() - 60, 60, 60);
    elsewhere.show();
    // The first opening beside the main window, which on a narrow screen
    // leaves less room than the window would take.
    FreshSettings settings;
    QWidget main;
    main.setGeometry(screen.left(), screen.top(), screen.width() / 2 - 20, screen.height() / 2);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    CCorrMergeDlg window(session.CurrentPointer(), nullptr, &main);
    window.ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.repaint();
    if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
        window.grab().save(qEnvironmentVariable("KV_VIEW_PNG") + u"/merge-beside-narrow.png"_s);
    }
    // Nothing the preview offers, its panels' links included, lies beyond
    // the window's right edge.
    ASSERT_NE(window.Cell(), nullptr);
    EXPECT_EQ(OfferedBeyondRightEdge(window), QPoint(-1, -1)) << "a window " << window.width() << " wide";

    struct Case
    {
        const char *name;
        bool undone; // the series before the last step is shown
        int view;
        int zoom;
        std::function<QPoint()> where;
        StringId title;
        StringId text;
    };
    const auto spot = [&](int code) { return [&window, code] { return HotSpotAt(window, code); }; };
    const Case cases[] = {
        {"undo", false, 0, 1, spot(46), IdsTipUndoMerge, IdsShowsMergedDataAs},
        {"redo", true, 0, 1, spot(46), IdsTipRedoMerge, IdsShowsMergedDataWith},
        {"zoom x", false, 0, 1, [&] { return ZoomAt(window, window.Cell()->ZoomX()); }, IdsTipZoomX,
         IdsZoomFactorAlongLines},
        {"zoom y", false, 0, 1, [&] { return ZoomAt(window, window.Cell()->ZoomY()); }, IdsTipZoomY,
         IdsZoomFactorValuesClick},
        {"zoom reset", false, 0, 2, spot(47), IdsTipResetZoom, IdsShowsWholeMeasurementAgain},
        {"range", false, 3, 1, spot(48), IdsTipRange, IdsShowsEitherRangeReadings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undo and redo step between the two buffers of the last step.
        const int marker = session.Current().GetSeries(0)->mergedDocument;
        if ((marker == 0) != c.undone) {
            ASSERT_TRUE(session.Switch(marker));
        }
        CDeviceData *folder = session.Current().GetCurrentFolder();
        folder->SetCurrentView(0, c.view);
        folder->SetZoomX(0, c.zoom);
        window.repaint();
        const QPoint at = c.where();
        ASSERT_NE(at, QPoint(-1, -1));
        ASSERT_TRUE(QRect(QPoint(), window.size()).contains(at));

        QToolTip::hideText();
        RestMouse(window, at);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(LoadResString(c.title).toHtmlEscaped()))
            << QToolTip::text().toStdString();
        EXPECT_TRUE(QToolTip::text().contains(LoadResString(c.text).toHtmlEscaped())) << QToolTip::text().toStdString();
        if (qEnvironmentVariableIsSet("KV_VIEW_PNG") && c.view == 0 && c.zoom == 1) {
            // The window with its tip, as the screen shows them.
            QWidget *tip = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                tip = top->inherits("QTipLabel") && top->isVisible() ? top : tip;
            }
            ASSERT_NE(tip, nullptr);
            const QRect tipArea(window.mapFromGlobal(tip->pos()), tip->size());
            const QRect all = QRect(QPoint(), window.size()) | tipArea;
            QImage shot(all.size(), QImage::Format_RGB32);
            shot.fill(Qt::darkGray);
            QPainter painter(&shot);
            painter.drawPixmap(-all.topLeft(), window.grab());
            painter.drawPixmap(tipArea.topLeft() - all.topLeft(), tip->grab());
            painter.end();
            shot.save(qEnvironmentVariable("KV_VIEW_PNG") + u"/merge-tip-%1.png"_s.arg(QLatin1String(c.name)));
        }

        // A move off the button, within the plot, ends the tip.
        RestMouse(window, QPoint(at.x(), window.Cell()->ViewBottom() + CCorrMergeDlg::BandHeight - 40));
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }

    // Leaving the window ends the tip; so does a click, and the tip stays
    // away over whatever the click brought.
    session.Current().GetCurrentFolder()->SetCurrentView(0, 0);
    window.repaint();
    const QPoint undo = HotSpotAt(window, 46);
    RestMouse(window, undo);
    ASSERT_TRUE(QToolTip::isVisible());
    QTest::mouseMove(&elsewhere, QPoint(30, 30));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));

    const QPoint zoomX = ZoomAt(window, window.Cell()->ZoomX());
    RestMouse(window, zoomX);
    ASSERT_TRUE(QToolTip::isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, zoomX);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_FALSE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1500));
    QToolTip::hideText();
}
