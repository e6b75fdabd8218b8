// Time shift and unit change of the selected series, done with the mouse
// and keyboard on the shown list, and what the files written afterwards
// hold.

#include "ListFixture.h"

#include "../data/DocTestSupport.h"
#include "data/DocumentHooks.h"
#include "data/UnitHelpers.h"
#include "platform/UiHooks.h"
#include "grid/DateTimeDlg.h"
#include "grid/GridDialogs.h"
#include "grid/PopupMenu.h"
#include "grid/TabGrid.h"
#include "platform/StringTable.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

// 2023-11-14 02:13:20 UTC and ten minutes later.
constexpr std::uint64_t kNorthTime = 1699928000;
// 600 seconds after kNorthTime.
constexpr std::uint64_t kDeckTime = 1699928600;

std::unique_ptr<TMeasSeries> Stamped(std::unique_ptr<TMeasSeries> series, std::uint64_t stamp)
{
    series->SetTime(stamp);
    return series;
}

// Eight little-endian bytes, the form in which the saved and exported files are searched for a
// time.
QByteArray StampBytes(std::uint64_t stamp)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(stamp, bytes.data());
    return bytes;
}

// The list page of a document, shown, with the clipboard in memory and the
// real dialogs and menus.
struct ShownList
{
    CDeviceDoc doc;
    QByteArray clipboard;
    std::vector<std::pair<StringId, QString>> messages;
    HookSlot<MessageBoxHook>::Scoped boxes = MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
        messages.emplace_back(box.stringId, box.text);
        return IDOK;
    });
    std::unique_ptr<ScopedDocumentHooks> hooks;
    std::unique_ptr<CTabGrid> page;
    GridCtrl *grid = nullptr;

    explicit ShownList(std::vector<std::unique_ptr<TMeasSeries>> series)
    {
        DocumentHooks h;
        h.setClipboardData = [this](const QString &, const QByteArray &bytes) {
            clipboard = bytes;
            return true;
        };
        // An empty buffer reads as an empty clipboard, so nothing is pasted before a copy.
        h.clipboardData = [this](const QString &) -> std::optional<QByteArray> {
            return clipboard.isEmpty() ? std::nullopt : std::optional<QByteArray>(clipboard);
        };
        hooks = std::make_unique<ScopedDocumentHooks>(std::move(h));
        InstallListDialogs();
        FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        page->resize(1000, 500);
        grid = page->Grid();
        doc.UpdateAllViews(nullptr, -1);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    QPoint CellPoint(int row, int column) const
    {
        CRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, column, &rect));
        // Aims 6 pixels inside the cell's top-left corner instead of at its centre.
        return QPoint(rect.left + 6, rect.top + 6);
    }
    void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(grid->viewport(), button, keys, CellPoint(row, column));
        QCoreApplication::sendPostedEvents();
    }
    // Two series chosen with a click and a Ctrl+click in the column the
    // user will then right-click.
    void SelectSeries(int first, int second, int column)
    {
        // The summary row of series i is row 2i+1.
        Click(2 * first + 1, column);
        Click(2 * second + 1, column, Qt::LeftButton, Qt::ControlModifier);
    }
    void Key(int key, Qt::KeyboardModifiers keys = {})
    {
        QTest::keyClick(grid, static_cast<Qt::Key>(key), keys);
        QCoreApplication::sendPostedEvents();
    }
};

template <class Widget>
void WhenShown(std::function<void(Widget &)> script)
{
    // The zero timer fires inside the event loop of whatever dialog or menu the next call opens;
    // the modal widget is tried first, then the popup. ASSERT_NE leaves only this lambda, so the
    // dialog then stays open.
    QTimer::singleShot(0, [script] {
        auto *widget = dynamic_cast<Widget *>(QApplication::activeModalWidget());
        if (widget == nullptr) {
            widget = dynamic_cast<Widget *>(QApplication::activePopupWidget());
        }
        ASSERT_NE(widget, nullptr);
        script(*widget);
    });
}

// Reads every file below the folder, including subfolders. Tests check each file on its own, so
// the order does not matter.
std::vector<QByteArray> FilesUnder(const QString &folder)
{
    std::vector<QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.push_back(file.readAll());
    }
    return files;
}

} // namespace

TEST(ListTimeShift, AnHourLaterIsWhatEveryWriterWrites)
{
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(Stamped(CoverSeries(u"North"_s), kNorthTime));
    series.push_back(Stamped(CorrosionSeries(u"Deck"_s), kDeckTime));
    ShownList list(std::move(series));
    // Both series are chosen in column 2, the time column, which the right-click then opens the
    // dialog on.
    list.SelectSeries(0, 1, 2);

    // The clock one hour on, in the Adjust time dialog.
    WhenShown<CDateTimeDlg>([](CDateTimeDlg &dialog) {
        QTest::keyClick(dialog.TimePicker(), Qt::Key_Up);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    list.Click(1, 2, Qt::RightButton);
    const std::uint64_t north = kNorthTime + 3600;
    const std::uint64_t deck = kDeckTime + 3600;
    EXPECT_EQ(list.grid->GetItemText(1, 2), u"11/14/2023 3:13 AM"_s);
    EXPECT_EQ(list.grid->GetItemText(3, 2), u"11/14/2023 3:23 AM"_s);

    // Saved: the blocks hold the new times, the old ones are gone.
    const QString folder = NewTempFolder();
    const QString path = folder + u"/site.zvm"_s;
    ASSERT_TRUE(list.doc.SaveToFile(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The saved file holds the shifted times, and neither original time appears in it.
    for (std::uint64_t stamp : {north, deck}) {
        EXPECT_TRUE(bytes.contains(StampBytes(stamp))) << stamp;
    }
    for (std::uint64_t stamp : {kNorthTime, kDeckTime}) {
        EXPECT_FALSE(bytes.contains(StampBytes(stamp))) << stamp;
    }

    // Reopened.
    CDeviceDoc reopened;
    ASSERT_TRUE(reopened.OpenProject(path, false));
    CDeviceData *site = reopened.LookupFolder(u"\\Site\\"_s);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->GetSeriesCount(), 2);
    EXPECT_EQ(site->GetTime(0), north);
    EXPECT_EQ(site->GetTime(1), deck);

    // Copied and pasted with the keys.
    list.Key(Qt::Key_C, Qt::ControlModifier);
    list.Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(list.doc.GetSeriesCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.doc.GetSeriesTime(i), list.doc.GetSeriesName(i) == u"North"_s ? north : deck) << i;
    }

    // Instrument files.
    const QString exported = folder + u"/card"_s;
    // Each of the four exported files holds a shifted time and neither original.
    ASSERT_TRUE(list.doc.ExportDeviceFiles(exported));
    const std::vector<QByteArray> files = FilesUnder(exported);
    ASSERT_EQ(files.size(), 4u);
    for (const QByteArray &file : files) {
        EXPECT_TRUE(file.contains(StampBytes(north)) || file.contains(StampBytes(deck)));
        EXPECT_FALSE(file.contains(StampBytes(kNorthTime)) || file.contains(StampBytes(kDeckTime)));
    }
}

TEST(ListTimeShift, AShiftOutOfRangeIsRefusedNamingTheSeries)
{
    const std::uint64_t early = 2 * 86400;        // 3 January 1970
    const std::int64_t lastSecond = 253402300799; // 31 December 9999, 23:59:59
    const struct
    {
        const char *what;
        std::int64_t shift;
        // Null means the shift is accepted; otherwise this is the series named in the refusal.
        const char16_t *refused; // the series named, none when shifted
    } cases[] = {
        {"before 1970", -3 * 86400, u"Early"},
        {"to 0, which files read as no time", -2 * 86400, u"Early"},
        {"to the first second", -2 * 86400 + 1, nullptr},
        {"past the year 9999", lastSecond - 1700000000 + 1, u"Late"},
        {"beyond 64 bits", std::numeric_limits<std::int64_t>::max(), u"Early"},
        {"below 64 bits", std::numeric_limits<std::int64_t>::min(), u"Early"},
    };
    // `early` is 172800 seconds. A −2-day shift reaches 0 and is refused, while −2 days + 1 gives
    // 1 and is accepted. The year-9999 case moves Late one second past lastSecond. Either 64-bit
    // extreme is refused, naming Early.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(Stamped(CoverSeries(u"Early"_s), early));
        series.push_back(Stamped(CoverSeries(u"Late"_s), 1700000000));
        ShownList list(std::move(series));
        DocumentHooks hooks = GetDocumentHooks();
        // The hook hands back the case's shift directly in place of the dialog.
        hooks.adjustTime = [&c](QObject *, std::uint64_t) { return std::optional<std::int64_t>(c.shift); };
        SetDocumentHooks(std::move(hooks));
        list.SelectSeries(0, 1, 2);
        list.doc.ClearModified();
        list.Click(1, 2, Qt::RightButton);
        if (c.refused != nullptr) {
            ASSERT_EQ(list.messages.size(), 1u);
            EXPECT_EQ(list.messages[0].first, IdsShiftOutOfRange);
            EXPECT_TRUE(list.messages[0].second.contains(u"\""_s + QString::fromUtf16(c.refused) + u"\""_s))
                << list.messages[0].second.toStdString();
            EXPECT_EQ(list.doc.GetSeriesTime(0), early);
            EXPECT_EQ(list.doc.GetSeriesTime(1), 1700000000u);
            EXPECT_EQ(list.doc.GetSeries(0)->Cover()->TimeStamp(), early);
            // A refusal leaves the times, the cover's stamp and the modified flag all unchanged,
            // so no series shifts unless every series can.
            EXPECT_FALSE(list.doc.IsModified());
        } else {
            EXPECT_TRUE(list.messages.empty());
            EXPECT_EQ(list.doc.GetSeriesTime(0), 1u);
            EXPECT_EQ(list.grid->GetItemText(1, 2), u"01/01/1970 12:00 AM"_s);
        }
    }
}

TEST(ListUnitChange, MetricJapaneseMakesCorrosionSeriesMetric)
{
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(CoverSeries(u"Wall"_s));
    series.push_back(CorrosionSeries(u"Deck"_s));
    // Deck starts in unit 2, and its zoom is raised to 4, so the check can see both reset.
    series[1]->SetUnit(2);
    ShownList list(std::move(series));
    CDeviceData *folder = list.doc.GetCurrentFolder();
    folder->SetZoomX(1, 4);
    // Column 8 is the unit column, where both series are chosen and the menu is opened.
    list.SelectSeries(0, 1, 8);

    // The second item of the cover series' menu: "Metric Japanese".
    WhenShown<QMenu>([](QMenu &menu) {
        // The first Down highlights the first item, and the second moves to the second item.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    list.Click(1, 8, Qt::RightButton);
    // Wall takes unit 1, while corrosion series Deck becomes unit 0 and shows "Metric". Its zoom
    // is reset to 1.
    EXPECT_EQ(folder->GetUnit(0), 1);
    EXPECT_EQ(folder->GetUnit(1), 0);
    EXPECT_EQ(folder->GetZoomX(1), 1);
    EXPECT_EQ(list.grid->GetItemText(1, 8), GetUnitText(1));
    EXPECT_EQ(list.grid->GetItemText(3, 8), u"Metric"_s);
}
