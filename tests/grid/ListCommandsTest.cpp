/*
 * Drives the list page's Cut, Copy, Paste, Delete, Select All, row menus, time shift, unit menu,
 * in-place name editing and printing through a CTabGrid built over a CDeviceDoc. Page sets up the
 * shared state: it installs document hooks that keep the clipboard in a byte array and record
 * every popup, time dialog and question while returning scripted answers. The tests then read the
 * results back from the document, the grid rows and those records. Commands are sent as
 * application messages, and posted events must be flushed before their effects can be checked.
 */
#include "ListFixture.h"

#include "../data/DocTestSupport.h"
#include "../support/MessageBoxRecorder.h"
#include "data/DocumentHooks.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/UiHooks.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

// A page over "a", "b", "c" with the clipboard in memory and every popup,
// time dialog and question scripted.
struct Page
{
    // Declared before page so that it is destroyed after it; the CTabGrid is built with a pointer
    // to this document.
    CDeviceDoc doc;
    std::unique_ptr<CTabGrid> page;
    GridCtrl *grid = nullptr;
    // An empty array means nothing to paste, because clipboardData hands back nullopt for it;
    // several tests clear it to start from that state.
    QByteArray clipboard;
    struct Popup
    {
        std::vector<std::pair<int, QString>> items;
        int x = 0;
        int y = 0;
    };
    std::vector<Popup> popups;
    int menuAnswer = 0;
    std::vector<std::uint64_t> timeDialogs;
    std::optional<std::int64_t> timeAnswer;
    std::vector<StringId> questions;
    // Defaults to IDYES, so a Delete goes through unless a test scripts another answer.
    int questionAnswer = IDYES;
    // Every message box is recorded by its string id and answered with questionAnswer for as long
    // as this Page lives.
    HookSlot<MessageBoxHook>::Scoped boxes = MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
        questions.push_back(box.stringId);
        return questionAnswer;
    });
    std::unique_ptr<ScopedDocumentHooks> hooks;

    // With no series given, the page holds three two-line cover series named a, b and c.
    explicit Page(std::vector<std::unique_ptr<TMeasSeries>> series = {})
    {
        if (series.empty()) {
            for (const QString &name : {u"a"_s, u"b"_s, u"c"_s}) {
                series.push_back(CoverSeries(name));
            }
        }
        DocumentHooks h;
        h.setClipboardData = [this](const QString &, const QByteArray &bytes) {
            clipboard = bytes;
            return true;
        };
        h.clipboardData = [this](const QString &) -> std::optional<QByteArray> {
            return clipboard.isEmpty() ? std::nullopt : std::optional<QByteArray>(clipboard);
        };
        h.popupMenu = [this](QObject *, const std::vector<std::pair<int, QString>> &items, int x, int y, bool) {
            popups.push_back({items, x, y});
            return menuAnswer;
        };
        h.adjustTime = [this](QObject *, std::uint64_t stamp) {
            timeDialogs.push_back(stamp);
            return timeAnswer;
        };
        // The hooks are installed before the document is filled and the page is created, and they
        // stay in place until the Page is destroyed.
        hooks = std::make_unique<ScopedDocumentHooks>(std::move(h));
        FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        page->resize(900, 500);
        grid = page->Grid();
        // Lets every view of the document build its rows from the series just filled in.
        doc.UpdateAllViews(nullptr, -1);
    }
    // Series first..last selected the way a click and a Shift+click leave them.
    void SelectSeries(int first, int last)
    {
        // Each series takes two grid rows below header row 0: a summary row at 2*i+1 and a detail
        // row at 2*i+2. SelectSeries(1, 2) focuses row 3 and selects rows 3 to 6.
        grid->SetFocusCell(2 * first + 1, 1);
        grid->SelectRows(2 * first + 1, 2 * last + 2, false);
    }
    void Send(unsigned message, WParam wParam = 0)
    {
        // Posted follow-up work only runs once the posted events are flushed, so checks made right
        // after Send already see the command's full effect.
        SendAppMessage(page.get(), message, wParam);
        QCoreApplication::sendPostedEvents(page.get());
    }
    CGridCellSeries *Cell(int series) const
    {
        // Reads the cell on the series' detail row 2*series+2, for example row 4 for series 1;
        // this is the same row that CGridCellSeries::Row reports.
        return dynamic_cast<CGridCellSeries *>(grid->GetCell(2 * series + 2, 1));
    }
};

TEST(ListCommandsTest, CopyingTwoOfThreeAndPastingGivesFive)
{
    Page p;
    p.SelectSeries(0, 1);
    p.Send(UM_COPY);
    ASSERT_FALSE(p.clipboard.isEmpty());
    EXPECT_EQ(p.doc.GetSeriesCount(), 3);
    p.Send(UM_PASTE);
    // Pasting the two copied series gives 5, and the grid then has 1 header row plus 2*5 series
    // rows, which is 11.
    EXPECT_EQ(p.doc.GetSeriesCount(), 5);
    EXPECT_EQ(p.grid->GetRowCount(), 11);
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s, u"b"_s, u"c"_s, u"a"_s, u"b"_s}));
}

TEST(ListCommandsTest, CutRemovesExactlyTheCopiedSeriesAtOnceAndUnasked)
{
    Page p;
    p.SelectSeries(1, 2);
    // Sent but not yet flushed, so the cut's posted work is still waiting when the selection
    // changes below.
    SendAppMessage(p.page.get(), UM_CUT);
    // A selection changed before anything posted could arrive deletes
    // nothing more.
    p.SelectSeries(0, 0);
    // Only b and c, the series copied when Cut was sent, are removed, even though a is now the
    // selection.
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s}));
    // Cut deletes without the question that Delete asks.
    EXPECT_TRUE(p.questions.empty());
    EXPECT_TRUE(p.doc.IsModified());

    // What was cut is on the clipboard.
    p.Send(UM_PASTE);
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s, u"b"_s, u"c"_s}));

    // A cut of nothing copies nothing and deletes nothing.
    p.grid->SelectRows(-1, -1, false);
    p.grid->SetFocusCell(-1, -1);
    // The clipboard is emptied first, so a cut that copied anything would show up here.
    p.clipboard.clear();
    p.Send(UM_CUT);
    EXPECT_EQ(p.doc.GetSeriesCount(), 3);
}

// The row menu and Cut as a user without a mouse reaches them: the keys go
// to the shown list.
TEST(ListCommandsTest, TheMenuKeyAndShiftF10OpenTheRowMenuOfTheFocusedSeriesAndCtrlXCuts)
{
    Page p;
    // Real key events and the global-to-viewport mapping below need a shown, exposed window that
    // has focus.
    p.page->show();
    p.page->activateWindow();
    p.grid->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.page.get()));
    // Focus on series b (after a click on a: b alone is chosen by Down).
    p.SelectSeries(0, 0);
    QTest::keyClick(p.grid, Qt::Key_Down);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        p.popups.clear();
        QTest::keyClick(p.grid, key, modifiers);
        ASSERT_EQ(p.popups.size(), 1u);
        std::vector<int> ids;
        for (const auto &item : p.popups[0].items) {
            ids.push_back(item.first);
        }
        EXPECT_EQ(ids, (std::vector<int>{2, 3, -4, 0, 5})); // Cut, Copy, Paste (nothing to paste), Delete
        // Below the focused series' name, not wherever the mouse is.
        CRect name;
        // Row 3 column 1 holds the name of series b, the focused series; the popup's global
        // position must map to one pixel below that cell's bottom-left corner.
        p.grid->GetCellRect(3, 1, &name);
        const QPoint at = p.grid->viewport()->mapFromGlobal(QPoint(p.popups[0].x, p.popups[0].y));
        EXPECT_EQ(at, QPoint(name.left, name.bottom + 1)) << at.x() << "," << at.y();
    }
    // The menu's Copy chosen by the keyboard too.
    p.menuAnswer = 3;
    // Returning id 3 picks Copy; the flush lets the posted Copy run, which fills the clipboard.
    QTest::keyClick(p.grid, Qt::Key_Menu);
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_FALSE(p.clipboard.isEmpty());

    p.clipboard.clear();
    // Ctrl+X on the list cuts the focused series b and puts it on the clipboard.
    QTest::keyClick(p.grid, Qt::Key_X, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s, u"c"_s}));
    EXPECT_FALSE(p.clipboard.isEmpty());
}

TEST(ListCommandsTest, DeleteAsksAndRebindsTheRemainingCellsKeepingThemOpen)
{
    Page p;
    // Series c is expanded before the delete to check that it stays open after being rebound.
    p.Cell(2)->ExpandRow(true);
    CGridCellSeries *third = p.Cell(2);
    p.SelectSeries(1, 1);

    // Both No and Cancel keep all three series; each answer still asks once.
    for (int answer : {IDNO, IDCANCEL}) {
        p.questionAnswer = answer;
        p.Send(UM_DELETE);
        EXPECT_EQ(p.doc.GetSeriesCount(), 3) << answer;
    }
    EXPECT_EQ(p.questions, (std::vector<StringId>{IdsAskDelete, IdsAskDelete}));

    p.questionAnswer = IDYES;
    p.Send(UM_DELETE);
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s, u"c"_s}));
    ASSERT_EQ(p.grid->GetRowCount(), 5);
    EXPECT_EQ(p.Cell(0)->SeriesIndex(), 0);
    // The same cell object now serves series c, at series index 1 and detail row 4, and it keeps
    // its expanded state.
    EXPECT_EQ(p.Cell(1), third);
    EXPECT_EQ(third->SeriesIndex(), 1);
    EXPECT_TRUE(third->IsExpanded());
    EXPECT_EQ(third->Row(), 4);

    // The Delete key asks the same question.
    p.SelectSeries(0, 0);
    p.questionAnswer = IDNO;
    // The key path asks too: the two earlier questions plus the Yes and this No make four. The No
    // keeps both remaining series.
    p.grid->onKeyDown(1, 1, Qt::Key_Delete);
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_EQ(p.questions.size(), 4u);
    EXPECT_EQ(p.doc.GetSeriesCount(), 2);
}

TEST(ListCommandsTest, SelectAllSelectsEverySeries)
{
    Page p;
    p.Send(UM_SELECT_ALL);
    EXPECT_EQ(p.page->StatusText(), u"Selected measurements: 3      Total measurements: 3        "_s);
}

TEST(ListCommandsTest, RightClicksOpenTheMenuOfTheirColumnOnce)
{
    Page p;
    // Header and detail rows have no menu.
    p.grid->onRClick(0, 3);
    p.grid->onRClick(2, 3);
    EXPECT_TRUE(p.popups.empty());

    // An unselected row becomes the selection before its menu opens.
    p.SelectSeries(0, 0);
    p.menuAnswer = 3;
    // A right click on row 3 (series b) moves the selection from a to b, both in the grid and in
    // the document's selected flags, before the menu opens.
    p.grid->onRClick(3, 4);
    ASSERT_EQ(p.popups.size(), 1u);
    const std::vector<std::pair<int, QString>> rowMenu{
        {2, u"Cut"_s}, {3, u"Copy"_s}, {-4, u"Paste"_s}, {0, QString()}, {5, u"Delete"_s}};
    EXPECT_EQ(p.popups[0].items, rowMenu);
    EXPECT_TRUE(p.grid->IsCellSelected(3, 0));
    EXPECT_FALSE(p.grid->IsCellSelected(1, 0));
    EXPECT_TRUE(p.doc.GetSeries(1)->selected);
    EXPECT_FALSE(p.doc.GetSeries(0)->selected);
    QCoreApplication::sendPostedEvents(p.page.get());
    ASSERT_FALSE(p.clipboard.isEmpty()); // "Copy" was posted and ran

    // With something to paste the item can be chosen; inside a selection
    // of several rows the selection stays.
    p.SelectSeries(0, 2);
    // Id 4 is the enabled Paste, shown now that the clipboard holds b; the one pasted series
    // brings the count from 3 to 4.
    p.menuAnswer = 4;
    p.grid->onRClick(3, 5);
    // Paste is listed as -4 while the clipboard is empty (rowMenu above) and as 4 once it holds
    // data.
    EXPECT_EQ(p.popups.back().items[2], std::make_pair(4, u"Paste"_s));
    EXPECT_TRUE(p.grid->IsCellSelected(1, 0));
    EXPECT_TRUE(p.grid->IsCellSelected(5, 0));
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_EQ(p.doc.GetSeriesCount(), 4);

    // Column 0: expand or collapse all.
    p.menuAnswer = 1;
    // Id 1 is Expand all, so every one of the four series ends up expanded.
    p.grid->onRClick(1, 0);
    EXPECT_EQ(p.popups.back().items,
              (std::vector<std::pair<int, QString>>{{1, u"Expand all"_s}, {2, u"Collapse all"_s}}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(p.Cell(i)->IsExpanded()) << i;
    }
    // A right click with the mouse on a Date & Time cell opens the time
    // dialog, once.
    const std::size_t menus = p.popups.size();
    CRect rect;
    ASSERT_TRUE(p.grid->GetCellRect(1, 2, &rect));
    const QPointF at(rect.left + 5, rect.top + 5);
    QWidget *viewport = p.grid->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    // A press and a release are sent as a real click would deliver them; together they must open
    // the time dialog exactly once.
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    EXPECT_EQ(p.timeDialogs.size(), 1u);
    EXPECT_EQ(p.popups.size(), menus);
}

TEST(ListCommandsTest, TimeShiftMovesEverySelectedSeriesBySameSeconds)
{
    std::vector<std::unique_ptr<TMeasSeries>> list;
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        list.push_back(CoverSeries(name));
    }
    // Each series gets a distinct stamp, so the stamp handed to the dialog shows which series was
    // clicked.
    list[0]->timeStamp = 1700000000;
    list[1]->timeStamp = 1600000000;
    list[2]->timeStamp = 1500000000;
    list[3]->timeStamp = 1400000000;
    Page p(std::move(list));
    p.SelectSeries(0, 2);

    // Cancelled or a zero shift: nothing changes.
    for (std::optional<std::int64_t> answer : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0)}) {
        // Both nullopt (the dialog was cancelled) and a zero shift must leave every stamp as it
        // was.
        p.timeAnswer = answer;
        p.grid->onRClick(3, 2);
        EXPECT_EQ(p.doc.GetSeriesTime(0), 1700000000u);
    }
    p.timeAnswer = 3600;
    // Row 3 is series b, so the dialog opens with b's stamp. The one-hour answer then moves each
    // of a, b and c by 3600 seconds, for example a from 1700000000 to 1700003600.
    p.grid->onRClick(3, 2);
    ASSERT_EQ(p.timeDialogs.size(), 3u);
    EXPECT_EQ(p.timeDialogs.back(), 1600000000u); // the clicked series' stamp
    EXPECT_EQ(p.doc.GetSeriesTime(0), 1700003600u);
    EXPECT_EQ(p.doc.GetSeriesTime(1), 1600003600u);
    EXPECT_EQ(p.doc.GetSeriesTime(2), 1500003600u);
    // Series d is outside the selection of a to c and keeps its stamp.
    EXPECT_EQ(p.doc.GetSeriesTime(3), 1400000000u);
    // The summary row of a shows its shifted time, 1700003600, as formatted text.
    EXPECT_EQ(p.grid->GetItemText(1, 2), u"11/14/2023 11:13 PM"_s);
}

TEST(ListCommandsTest, UnitMenuOfACorrosionSeriesOffersTwoSystemsAndResetsTheZoom)
{
    std::vector<std::unique_ptr<TMeasSeries>> list;
    list.push_back(CorrosionSeries(u"deck"_s));
    list.push_back(CoverSeries(u"wall"_s));
    Page p(std::move(list));
    // Both series get a zoom of 4 by 2, so the reset to 1 can be seen after a unit is chosen.
    CDeviceData *folder = p.doc.GetCurrentFolder();
    for (int i : {0, 1}) {
        folder->SetZoomX(i, 4);
        folder->SetZoomY(i, 2);
    }
    p.SelectSeries(0, 1);

    p.menuAnswer = 0; // closed without a choice
    // The click is on row 1 column 8, the unit column of the corrosion series deck, which offers
    // only two unit systems.
    p.grid->onRClick(1, 8);
    ASSERT_EQ(p.popups.size(), 1u);
    EXPECT_EQ(p.popups[0].items, (std::vector<std::pair<int, QString>>{{1, u"Metric"_s}, {3, u"Imperial"_s}}));
    EXPECT_EQ(folder->GetZoomX(0), 4);

    p.menuAnswer = 3;
    p.grid->onRClick(1, 8);
    for (int i : {0, 1}) {
        // Choosing item id 3 stores unit 2 in both selected series, the cover series wall
        // included, and resets their zoom.
        EXPECT_EQ(folder->GetUnit(i), 2) << i;
        EXPECT_EQ(folder->GetZoomX(i), 1) << i;
        EXPECT_EQ(folder->GetZoomY(i), 1) << i;
    }
    EXPECT_EQ(p.grid->GetItemText(1, 8), u"Imperial"_s);
    EXPECT_EQ(p.grid->GetItemText(3, 8), u"Imperial"_s);

    // A cover series offers all four.
    p.grid->onRClick(3, 8);
    EXPECT_EQ(p.popups.back().items.size(), 4u);
}

TEST(ListCommandsTest, CtrlVInTheNameEditorPastesTextNotSeries)
{
    Page p;
    p.SelectSeries(0, 0);
    p.Send(UM_COPY);
    // The system clipboard holds plain text, while the hooked clipboard holds the copied series a;
    // this lets the test tell a text paste from a series paste.
    QGuiApplication::clipboard()->setText(u"pasted"_s);
    ASSERT_TRUE(p.grid->StartInPlaceEdit(1, 1, QChar()));
    QLineEdit *editor = p.grid->Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();

    // Ctrl+V goes to the editor and then to the grid; while the editor is open, neither one may
    // paste a series.
    for (QObject *target : {static_cast<QObject *>(editor), static_cast<QObject *>(p.grid)}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendPostedEvents(p.page.get());
    }
    EXPECT_EQ(p.doc.GetSeriesCount(), 3);
    EXPECT_EQ(editor->text(), u"pasted"_s);

    // Without the editor the keys are the list's again.
    p.grid->EndEditing();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(p.grid, &press);
    QCoreApplication::sendPostedEvents(p.page.get());
    // With editing ended, Ctrl+V on the grid pastes series a, bringing the count to 4.
    EXPECT_EQ(p.doc.GetSeriesCount(), 4);
}

QString PdfText(const QString &path)
{
    QProcess text;
    // The -layout option keeps the page layout, and "-" sends the text to standard output.
    text.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    // If the 20-second wait fails, an empty string comes back, so the contains checks fail instead
    // of blocking.
    if (!text.waitForFinished(20000)) {
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST(ListCommandsTest, PrintingTheSelectionOfOneCollapsedSeriesGivesOnePageWithHeaderAndFooter)
{
    std::vector<std::unique_ptr<TMeasSeries>> list;
    // Forty series would need more than one page if the whole list were printed.
    for (int i = 0; i < 40; ++i) {
        list.push_back(CoverSeries(QStringLiteral("series%1").arg(i)));
    }
    Page p(std::move(list));
    p.doc.SetProjectPath(u"/home/site/bridge.kvp"_s);
    p.SelectSeries(7, 7);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    {
        // Overridden only inside this block: the print dialog is skipped, output goes to the PDF
        // file and only the selection is printed.
        const auto toPdf = GridCtrl::PrintDialogSlot().Override(
            [&](QPrinter &printer, QWidget *, bool *selectionOnly, const QString &) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                *selectionOnly = true;
                return true;
            });
        // Sent directly with no flush; the PDF checks that follow rely on the file being written
        // by the time this call returns.
        SendAppMessage(p.page.get(), UM_PRINT);
    }

    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    // pdfinfo reports the page count on a line like "Pages: 1".
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
    const QString text = PdfText(pdf);
    for (const QString &expected :
         {u"Zevrak"_s, u"Kardometer measurements"_s, u"Page 1 of 1"_s, u"bridge.kvp"_s, u"series7"_s}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
    // Only series 7 is selected, so its neighbour must not be printed.
    EXPECT_FALSE(text.contains(u"series8"_s));
    // The project path appears only as its file name, bridge.kvp, never with its directory.
    EXPECT_FALSE(text.contains(u"/home"_s));
}

} // namespace
