/*
 * Checks that `InstallGraphicExport` connects the list page's graphic export command to the export
 * dialog. The fixture fills a document with a cover, a corrosion and a cover series, builds a
 * `CTabGrid` on it, and installs the export. `Export` stores the dialog's choices under the
 * settings key the dialog reads from. It also makes the file dialog return a fixed path and queues
 * a click on the dialog's OK button, then runs the command. The tests decode the written images to
 * check their sizes. They also check that row heights, opened series, the modified flag and the
 * page's enabled state are as they were before.
 */
#include "app/GraphicExportWiring.h"
#include "export/ui/ExportBmpDialog.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/Registry.h"
#include "tests/export/ImageReader.h"
#include "tests/grid/ListFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The settings key the export dialog reads its stored choices from. `Export` and `exportedHeight`
// write there before each run.
const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

class GraphicExportWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(KvTest::CoverSeries(QStringLiteral("Deck")));
        series.push_back(KvTest::CorrosionSeries(QStringLiteral("Wall")));
        series.push_back(KvTest::CoverSeries(QStringLiteral("Slab")));
        KvTest::FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        // A fixed size keeps the grid's layout the same from run to run.
        page->resize(900, 600);
        doc.UpdateAllViews(nullptr, -1);
        // Installed last, after the document is filled and the views are updated.
        InstallGraphicExport();
    }

    // Runs the page's command with the stored choices, exporting to `path`.
    void Export(int source, int target, const QString &path)
    {
        const CRegistry registry(Key);
        // These values must be written before `OnExportGraphic` opens the dialog, which reads them
        // as its starting choices.
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SourceValue), static_cast<std::uint32_t>(source));
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), static_cast<std::uint32_t>(target));
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SelectionValue), CExportBmpDialog::TileAll);
        registry.WriteBool(QString::fromLatin1(CExportBmpDialog::OpenValue), false);
        CExportBmpDialog::SetFileDialogHook([path](QWidget *, const QString &, const TWrittenFiles &) {
            return CExportBmpDialog::TChosenFile{path, -1};
        });
        // A zero-delay timer fires only once an event loop runs. That happens inside the modal
        // dialog that `OnExportGraphic` opens, so the click lands on that dialog. It must be
        // queued before the call, because the call does not return until the dialog closes.
        QTimer::singleShot(0, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QPushButton *>(QStringLiteral("IDOK"))->click();
        });
        EXPECT_EQ(page->OnExportGraphic(), 0);
    }

    // Gets each grid row's height in order, so that a run can be compared with the layout before
    // the export.
    std::vector<int> RowHeights() const
    {
        std::vector<int> heights;
        for (int row = 0; row < page->Grid()->GetRowCount(); ++row) {
            heights.push_back(page->Grid()->GetRowHeight(row));
        }
        return heights;
    }

    // Declared before `doc` and `page`, so these guards are destroyed after them, at the very end
    // of the fixture's life.
    const HookSlot<CTabGrid::TCsvExportHook>::Scoped m_keptExport = CTabGrid::GraphicExportSlot().Keep();
    const HookSlot<CExportBmpDialog::TFileDialogHook>::Scoped m_keptDialog = CExportBmpDialog::FileDialogSlot().Keep();
    CDeviceDoc doc;
    std::unique_ptr<CTabGrid> page;
};

} // namespace

TEST_F(GraphicExportWiring, ListRowsBecomeOneImageAndTheListLooksAsBefore)
{
    // Row 0 is the header. Setting it to 26 makes the expected image heights below exact.
    page->Grid()->SetRowHeight(0, 26);
    // The second series shows its detail.
    doc.GetCurrentFolder()->SetExpanded(1, true);
    doc.UpdateAllViews(nullptr, -1);
    const std::vector<int> before = RowHeights();
    // Row 4 belongs to the opened second series, so it must be visible before the export.
    ASSERT_GT(before[4], 0);
    ASSERT_TRUE(doc.GetCurrentFolder()->IsExpanded(1));
    doc.ClearModified();

    KvTest::MessageBoxRecorder boxes;
    const QString dir = KvTest::NewTempFolder(QStringLiteral("graphic"));
    Export(CExportBmpDialog::TileHeadersOnly, CExportBmpDialog::TileOneFile, dir + QStringLiteral("/List.png"));
    const auto image = ImageReader::Decode(dir + QStringLiteral("/List.png"));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, page->Grid()->GetVirtualWidth());
    // `TileHeadersOnly` into one file: the 26-pixel header plus three 22-pixel summary rows gives
    // 92.
    EXPECT_EQ(image.height, 26 + 3 * 22);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(RowHeights(), before);
    EXPECT_TRUE(doc.GetCurrentFolder()->IsExpanded(1));
    EXPECT_FALSE(doc.GetCurrentFolder()->IsExpanded(0));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(page->isEnabled());

    // Only the corrosion series has a plain potential image.
    Export(CExportBmpDialog::TileDataOnly, CExportBmpDialog::TileSeparateFiles, dir + QStringLiteral("/Wall.bmp"));
    // With separate files, a number follows the chosen name ("Wall.bmp" becomes "Wall1.bmp"). Only
    // one file is expected, because only the corrosion series has this image.
    const auto plain = ImageReader::Decode(dir + QStringLiteral("/Wall1.bmp"));
    ASSERT_TRUE(plain.ok);
    EXPECT_GT(plain.width, 10);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(RowHeights(), before);

    Export(CExportBmpDialog::TileHeadersAndDetails, CExportBmpDialog::TileSeparateFiles,
           dir + QStringLiteral("/Rows.png"));
    // Headers with details: each of Rows1.png to Rows3.png must be taller than the header plus one
    // row, that is, more than 48 pixels.
    for (int k = 1; k <= 3; ++k) {
        const auto file = ImageReader::Decode(dir + QStringLiteral("/Rows%1.png").arg(k));
        ASSERT_TRUE(file.ok) << k;
        EXPECT_GT(file.height, 26 + 22) << k;
    }
    EXPECT_EQ(RowHeights(), before);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(GraphicExportWiring, SelectionOnlyTakesTheSeriesTheUserPicked)
{
    page->show();
    page->Grid()->SetRowHeight(0, 26);
    doc.GetCurrentFolder()->SetExpanded(1, true);
    doc.UpdateAllViews(nullptr, -1);
    // Clicks in column 4 of `row`, horizontally centred and 5 pixels below the cell's top, with
    // the given modifiers.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        CRect rect;
        ASSERT_TRUE(page->Grid()->GetCellRect(row, 4, &rect)) << row;
        QTest::mouseClick(page->Grid()->viewport(), Qt::LeftButton, modifiers,
                          QPoint((rect.left + rect.right) / 2, rect.top + 5));
    };
    // Exports only the selected rows, as headers, into one new file `name`, and returns the
    // decoded image's height.
    const auto exportedHeight = [&](const QString &name) {
        const CRegistry registry(Key);
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SourceValue), CExportBmpDialog::TileHeadersOnly);
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
        registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SelectionValue), CExportBmpDialog::TileSelection);
        const QString path = KvTest::NewTempFolder(QStringLiteral("chosen")) + u'/' + name;
        CExportBmpDialog::SetFileDialogHook([path](QWidget *, const QString &, const TWrittenFiles &) {
            return CExportBmpDialog::TChosenFile{path, -1};
        });
        QTimer::singleShot(
            0, [] { QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("IDOK"))->click(); });
        page->OnExportGraphic();
        return ImageReader::Decode(path).height;
    };
    KvTest::MessageBoxRecorder boxes;

    // The first series' summary row: the header and one row.
    click(1);
    // Selecting one summary row gives 26 + 22 = 48.
    EXPECT_EQ(exportedHeight(QStringLiteral("one.png")), 26 + 22);
    // With Ctrl the selection reaches the second series' summary row.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(exportedHeight(QStringLiteral("two.png")), 26 + 2 * 22);
    // A plain click on the third series leaves it alone.
    click(5);
    // A click without Ctrl replaces the selection with the third series alone, so the height is 48
    // again.
    EXPECT_EQ(exportedHeight(QStringLiteral("third.png")), 26 + 22);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// At a larger application font the list's rows are taller: the export shows
// them as the list does and leaves them at those heights.
TEST_F(GraphicExportWiring, RowsKeepTheirHeightsAtALargerFont)
{
    // Restores the application font when the test ends, even after a failed assertion.
    struct ScopedFont
    {
        QFont old = QApplication::font();
        ~ScopedFont() { QApplication::setFont(old); }
    } restore;
    QFont font = restore.old;
    font.setPointSizeF(14);
    QApplication::setFont(font);
    // The page is built again after the font change so that its rows are measured at 14 points.
    page = std::make_unique<CTabGrid>(nullptr, &doc);
    page->resize(900, 600);
    doc.UpdateAllViews(nullptr, -1);
    const std::vector<int> before = RowHeights();
    ASSERT_GT(before[1], 22);

    const QString dir = KvTest::NewTempFolder(QStringLiteral("graphic-large"));
    Export(CExportBmpDialog::TileHeadersOnly, CExportBmpDialog::TileOneFile, dir + QStringLiteral("/List.png"));
    const auto image = ImageReader::Decode(dir + QStringLiteral("/List.png"));
    ASSERT_TRUE(image.ok);
    // The header row plus three summary rows, each at the heights the list itself shows at this
    // font.
    EXPECT_EQ(image.height, before[0] + 3 * before[1]);
    EXPECT_EQ(RowHeights(), before);
}
