/*
 * Tests the grid control as a widget: painting of merged rows and the post-paint queue,
 * right-click notification, list-mode row selection and copying, pagination and printing to PDF,
 * rendering to one image or in bands, and the HTML of tooltips. Shape gives each grid nine columns
 * from kWidths, 870 px in all, plus one fixed header row. The pixel positions the tests use follow
 * from these widths and the 22 px row height they assume. SpyCell records what the grid asks of
 * its cells. Some tests run pdfinfo, dpkg and fc-list and read files under KV_SOURCE_DIR, so these
 * must be present.
 */
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCtrl.h"
#include "platform/draw/RecordingDc.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <set>

#include <gtest/gtest.h>

namespace {

// Logs what the grid asks of it.
struct SpyCell : CGridCell
{
    // Rectangle of every Draw call, in call order.
    std::vector<CRect> draws;
    // Shared log that OnPostPaint appends id to, so it must be set before the cell is
    // post-painted.
    std::vector<int> *postPaints = nullptr;
    int id = 0;
    int rClicks = 0;
    int rDowns = 0;
    // Logs the rectangle, then draws as a plain cell so the grid gets the normal result.
    bool Draw(Dc *dc, int row, int col, CRect rect, bool erase, bool print) override
    {
        draws.push_back(rect);
        return CGridCell::Draw(dc, row, col, rect, erase, print);
    }
    bool OnPostPaint() override
    {
        postPaints->push_back(id);
        return true;
    }
    void OnRClick(QPoint) override { ++rClicks; }
    void OnRClickDown(QPoint) override { ++rDowns; }
};

// The widths sum to 870, and columns 1 to 8 alone give 830.
constexpr int kWidths[] = {40, 180, 120, 120, 80, 80, 80, 80, 90};

void Shape(GridCtrl &grid, int rows)
{
    grid.SetColumnCount(9);
    grid.SetRowCount(rows);
    grid.SetFixedRowCount(1);
    for (int c = 0; c < 9; ++c) {
        grid.SetColumnWidth(c, kWidths[c]);
    }
}

TEST(GridCtrlTest, MergedRowPaintsOnceAndPostPaintRunsInQueueOrder)
{
    GridCtrl grid;
    grid.resize(1000, 300);
    Shape(grid, 3);
    std::vector<int> postPaints;
    for (int c = 0; c < 9; ++c) {
        // Each cell of row 2 is a SpyCell whose id is its column and which logs into postPaints,
        // captured by reference.
        grid.SetCellType(2, c, [&, c] {
            auto cell = std::make_unique<SpyCell>();
            cell->postPaints = &postPaints;
            cell->id = c;
            return cell;
        });
    }
    // Merging columns 1 to 8 of row 2 spans 830 px, while the grid's total width stays 870.
    ASSERT_TRUE(grid.MergeCells(2, 1, 8));
    EXPECT_EQ(grid.GetMergedWidth(2, 1), 830);
    EXPECT_EQ(grid.GetVirtualWidth(), 870);

    auto *first = static_cast<SpyCell *>(grid.GetCell(2, 1));
    auto *second = static_cast<SpyCell *>(grid.GetCell(2, 4));
    // first is queued twice around second, and the duplicate is kept and run in queue order.
    grid.QueuePostPaint(first);
    grid.QueuePostPaint(second);
    grid.QueuePostPaint(first);
    grid.viewport()->grab();
    // One paint draws the merged row only through its first cell, at x 40 after column 0 and y 44
    // below rows 0 and 1. The rectangle passed is one pixel narrower than the 830 px span.
    ASSERT_EQ(first->draws.size(), 1u);
    EXPECT_EQ(first->draws[0].Width() + 1, 830);
    EXPECT_EQ(first->draws[0].left, 40);
    EXPECT_EQ(first->draws[0].top, 44);
    // The covered cells draw nothing, though column 4 still runs its post paint.
    for (int c = 2; c <= 8; ++c) {
        EXPECT_TRUE(static_cast<SpyCell *>(grid.GetCell(2, c))->draws.empty()) << c;
    }
    EXPECT_EQ(postPaints, (std::vector<int>{1, 4, 1}));
    // The queue empties after the paint, so the second grab draws again but posts nothing.
    EXPECT_EQ(grid.PostPaintQueueSize(), 0u);
    grid.viewport()->grab();
    EXPECT_EQ(first->draws.size(), 2u);
    EXPECT_EQ(postPaints.size(), 3u);

    // A replaced cell leaves the queue with it.
    grid.QueuePostPaint(second);
    grid.SetCellType(2, 4, [] { return std::make_unique<CGridCell>(); });
    EXPECT_EQ(grid.PostPaintQueueSize(), 0u);
}

TEST(GridCtrlTest, RightClickNotifiesOnceAfterTheRelease)
{
    GridCtrl grid;
    grid.resize(1000, 300);
    Shape(grid, 3);
    grid.SetCellType(1, 2, [] { return std::make_unique<SpyCell>(); });
    grid.show();
    std::vector<std::pair<int, int>> notes;
    grid.onRClick = [&](int row, int col) { notes.emplace_back(row, col); };
    // x = 40 + 180 + 10 falls in column 2, and y = 22 + 5 falls in row 1.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, QPoint(40 + 180 + 10, 22 + 5));
    auto *cell = static_cast<SpyCell *>(grid.GetCell(1, 2));
    // One press and release give one grid notification and one call of each cell handler. The
    // focus point lists the column first, as (2, 1).
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(cell->rDowns, 1);
    EXPECT_EQ(cell->rClicks, 1);
    EXPECT_EQ(grid.GetFocusCell(), QPoint(2, 1));
}

TEST(GridCtrlTest, ListModeSelectsRowsAndCopiesText)
{
    GridCtrl grid;
    grid.resize(1000, 300);
    Shape(grid, 4);
    grid.SetListMode(true);
    grid.SetItemText(2, 0, QStringLiteral("a"));
    grid.SetItemText(2, 1, QStringLiteral("b"));
    int changes = 0;
    grid.onSelectionChanged = [&] { ++changes; };
    grid.show();
    // (300, 50) lies in column 2 (220 to 340) of row 2 (44 to 66). In list mode the click selects
    // the whole row, up to column 8.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_TRUE(grid.IsCellSelected(2, 8));
    EXPECT_FALSE(grid.IsCellSelected(1, 0));
    // The copy begins with the row's cells joined by tabs, and the selection-changed callback
    // fires once for the click.
    EXPECT_TRUE(grid.CopyTextFromGrid().startsWith(QStringLiteral("a\tb\t")));
    EXPECT_EQ(changes, 1);
    // Ctrl+A selects every non-fixed row, 1 to 3.
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(grid.IsCellSelected(1, 0));
    EXPECT_TRUE(grid.IsCellSelected(3, 8));
    EXPECT_FALSE(grid.IsCellSelected(0, 0)); // the header row
}

TEST(GridCtrlTest, PrintsRowPairsPerPage)
{
    GridCtrl grid;
    Shape(grid, 1 + 14);
    // A page of 3 * 44 + 10 = 142 px holds three 44 px pairs of 22 px rows. The spare 10 px cannot
    // hold another pair, so 14 data rows split into 6, 6 and 2.
    const auto pages = grid.PaginateRows(3 * 44 + 10);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pages[1].size(), 6u);
    EXPECT_EQ(pages[2], (std::vector<int>{13, 14}));

    // On paper: a page as tall as the header, the header row and three
    // pairs, scaled to the grid's width.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    GridPrintHeader header;
    const double widthPoints = 300;
    // The page is 300 pt wide, so each grid pixel takes 300 / 870 pt. The height converts the
    // header, the footer, the header row and 142 px of rows by the same factor, so paging on paper
    // matches the 142 px case.
    const double heightPoints = widthPoints * (header.headerHeight + header.footerHeight + 22 + 3 * 44 + 10) / 870.0;
    printer.setPageSize(QPageSize(QSizeF(widthPoints, heightPoints), QPageSize::Point));
    ASSERT_TRUE(grid.Print(printer, header));
    QProcess info;
    // pdfinfo must be installed. Its Pages line must read 3.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << out.toStdString();
}

TEST(GridCtrlTest, RendersEveryRowIntoOneImageOrInBands)
{
    GridCtrl grid;
    grid.resize(200, 100); // smaller than the grid: the image shows all of it
    Shape(grid, 5);
    grid.SetItemText(0, 1, QStringLiteral("Name"));
    grid.SetItemText(3, 1, QStringLiteral("Series 1"));
    grid.SetItemBkColour(4, 2, RGB(255, 0, 0));
    grid.SetScrollPos(30);
    const QImage image = grid.RenderToImage();
    // The image is 870 by 5 * 22 = 110, whatever the widget size and scroll position.
    ASSERT_EQ(image.size(), QSize(870, 110));
    // (230, 98) lies in column 2 of row 4, the cell painted red.
    EXPECT_EQ(image.pixel(40 + 180 + 10, 4 * 22 + 10), qRgb(255, 0, 0));

    std::vector<int> tops;
    QImage joined(870, 110, QImage::Format_RGB32);
    // Bands at most 50 px tall hold whole rows, two of 22, so their tops are 0, 44 and 88. Each
    // band is copied line by line into joined at its top, which relies on the bands sharing the
    // image's width and format.
    EXPECT_TRUE(grid.RenderInBands(50, [&](const QImage &band, int top) {
        tops.push_back(top);
        for (int y = 0; y < band.height(); ++y) {
            std::memcpy(joined.scanLine(top + y), band.constScanLine(y), static_cast<std::size_t>(band.bytesPerLine()));
        }
        return true;
    }));
    EXPECT_EQ(tops, (std::vector<int>{0, 44, 88}));
    EXPECT_EQ(joined, image);
    // A callback returning false makes RenderInBands return false.
    EXPECT_FALSE(grid.RenderInBands(50, [](const QImage &, int) { return false; }));

    // Too large to allocate: no image at all.
    grid.SetRowHeight(4, 2000000000);
    EXPECT_TRUE(grid.RenderToImage().isNull());
}

} // namespace

TEST(GridTipTest, PlainTextAndWidthLimit)
{
    // Title and body are escaped as plain text, and the newline becomes <br>. A short tip is not
    // wrapped in a table.
    const QString shortTip = GridCtrl::TipHtml(QStringLiteral("<i>T</i>"), QStringLiteral("a & b\nc"));
    EXPECT_TRUE(shortTip.contains(QStringLiteral("&lt;i&gt;T&lt;/i&gt;"))) << shortTip.toStdString();
    EXPECT_TRUE(shortTip.contains(QStringLiteral("a &amp; b<br>c")));
    EXPECT_FALSE(shortTip.contains(QStringLiteral("<table")));
    QTextDocument document;
    // A body of 200 repeats, laid out at 5000 px, still has an ideal width within TipMaxWidth plus
    // 20.
    document.setHtml(GridCtrl::TipHtml(QStringLiteral("T"), QStringLiteral("balloon text ").repeated(200)));
    document.setTextWidth(5000);
    EXPECT_LE(document.idealWidth(), GridCtrl::TipMaxWidth + 20);
}

namespace {

// The files of the font packages scripts/setup installs, as dpkg lists them.
QStringList SetupFontFiles()
{
    // KV_SOURCE_DIR is pasted before the path as a string literal.
    QFile setup(QStringLiteral(KV_SOURCE_DIR "/scripts/setup"));
    EXPECT_TRUE(setup.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(setup.readAll());
    QStringList files;
    // Every fonts- package name in the script is queried with dpkg -L. A name mentioned twice is
    // queried twice, and its files are listed twice.
    QRegularExpression package(QStringLiteral("\\b(fonts-[a-z0-9.+-]+)"));
    for (auto match = package.globalMatch(script); match.hasNext();) {
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), match.next().captured(1)});
        dpkg.waitForFinished();
        for (const QString &file : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n')) {
            // Only TrueType and OpenType files are kept.
            if (file.endsWith(QLatin1String(".ttf")) || file.endsWith(QLatin1String(".otf"))) {
                files << file;
            }
        }
    }
    return files;
}

// Whether some font of `files` holds all of `characters`, as fontconfig
// (not Qt) sees it.
bool SomeFontHolds(const QStringList &files, const std::set<char32_t> &characters)
{
    // Code points go in as hex, space separated, to form an fc-list charset pattern. fc-list
    // prints the file of each matching font, one per line.
    QStringList ranges;
    for (char32_t c : characters) {
        ranges << QString::number(c, 16);
    }
    QProcess list;
    list.start(QStringLiteral("fc-list"),
               {QStringLiteral(":charset=") + ranges.join(u' '), QStringLiteral("--format=%{file}\\n")});
    list.waitForFinished();
    for (const QString &file : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
        // Empty lines, such as the one after the trailing newline, are skipped. A match counts
        // only if the font is one of the setup's files.
        if (!file.isEmpty() && files.contains(file)) {
            return true;
        }
    }
    return false;
}

} // namespace

// A tip draws its title, its body and the information mark; the mark is a
// picture, and every character of the texts tips are made of has a glyph
// in the fonts the setup installs.
TEST(GridTipTest, EveryCharacterOfATipHasAGlyphInTheInstalledFonts)
{
    QTextDocument document;
    document.setHtml(GridCtrl::TipHtml(QStringLiteral("Title"), QStringLiteral("Body")));
    QString drawn = document.toPlainText();
    // The picture stands in the text as the object character, not a glyph.
    EXPECT_EQ(drawn.count(QChar::ObjectReplacementCharacter), 1) << drawn.toStdString();
    drawn.remove(QChar::ObjectReplacementCharacter);
    // Removing the object character and simplifying whitespace must leave just the title and body
    // text.
    EXPECT_EQ(drawn.simplified(), QStringLiteral("Title Body"));
    // The mark is painted: blue pixels where it stands.
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        document.drawContents(&painter);
    }
    int blue = 0;
    // Counts strongly blue pixels in the leftmost 30 columns, where the mark stands.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 30; ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 10);

    // Tip titles and bodies come from the string table, plus the names and
    // numbers of the data; all of those characters need a glyph.
    QFile table(QStringLiteral(KV_SOURCE_DIR "/resources/strings.en.txt"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    std::set<char32_t> characters;
    for (char32_t c : QString::fromUtf8(table.readAll()).toUcs4()) {
        // Control characters below 0x20 are skipped, and printable ASCII is added below for names
        // and numbers.
        if (c >= 0x20) {
            characters.insert(c);
        }
    }
    for (char c = 0x20; c < 0x7F; ++c) {
        characters.insert(static_cast<char32_t>(c));
    }
    const QStringList files = SetupFontFiles();
    // With no font files, the check below would prove nothing.
    ASSERT_FALSE(files.isEmpty());
    // Checking all characters at once takes one fc-list run. Only on failure is each character
    // checked alone, so the message names the missing code point.
    if (!SomeFontHolds(files, characters)) {
        for (char32_t c : characters) {
            EXPECT_TRUE(SomeFontHolds(files, {c})) << "U+" << QString::number(c, 16).toStdString();
        }
    }
    // The mark that used to be written has no glyph there: the check sees it.
    EXPECT_FALSE(SomeFontHolds(files, {0x24D8}));
}
