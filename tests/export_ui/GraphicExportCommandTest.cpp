/*
 * Drives the graphic export command against a fake list whose header, summary and detail rows each
 * paint a flat colour, so a decoded file can be checked row by row against expected colour runs.
 * Run fills the options, runs one command and returns the files it reports, and RowColours and
 * Expected turn decoded images and runs into comparable lists. Clipboard, URL opening, encoding
 * and file streams go through hooks that the fixture replaces, each slot kept from fixture
 * construction. After every export, ExpectRestored requires the list's heights, expansion, redraw,
 * enabled and modified state to be back as they were.
 */
#include "data/CorrosionData.h"
#include "data/SafeSave.h"
#include "export/RgbImage.h"
#include "export/ui/GraphicExportCommand.h"
#include "platform/ShellOpen.h"
#include "tests/export/ImageReader.h"
#include "tests/support/FailingFileStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include <memory>

namespace {

// Each colour is unique per row kind and series: summaries are green and details blue at 60 + 40k,
// so 60, 100 and 140 for three series and 180 for a fourth.
const std::array<int, 3> HeaderColour{200, 0, 0};

std::array<int, 3> SummaryColour(int k)
{
    return {0, 60 + 40 * k, 0};
}

std::array<int, 3> DetailColour(int k)
{
    return {0, 0, 60 + 40 * k};
}

QColor Colour(const std::array<int, 3> &c)
{
    return QColor(c[0], c[1], c[2]);
}

// A list whose rows paint themselves a flat colour each; detail rows measure
// 100 pixels when expanded. Any write of an expanded flag marks the document
// modified, as the folder does.
class CFakeGrid : public IGraphicExportGrid
{
public:
    static constexpr int DetailHeight = 100;
    // Per-series row state. summary is the summary row's height, 22 when shown and 0 when hidden;
    // detail says whether the detail row is laid out, and folderExpanded is what IsExpanded
    // reports. store is set only in the data-only test.
    struct TSeries
    {
        int summary = 22;
        bool detail = false; // expanded
        bool folderExpanded = false;
        bool chosen = false;
        std::unique_ptr<CCorrosionData> store;
    };

    explicit CFakeGrid(int count) : series(static_cast<std::size_t>(count)) {}

    // A header row plus a summary row and a detail row per series, so 7 rows for three series.
    int RowCount() const override { return 1 + 2 * static_cast<int>(series.size()); }
    bool IsChosen(int k) const override { return At(k).chosen; }
    bool IsExpanded(int k) const override { return At(k).folderExpanded; }
    // Sets both expansion flags and always marks the document modified, even when nothing changes.
    // The command must therefore clear the flag afterwards whenever it was clear before the
    // export.
    void SetSeriesLayout(int k, bool shown, bool expanded) override
    {
        TSeries &s = series[static_cast<std::size_t>(k)];
        s.summary = shown ? 22 : 0;
        s.detail = expanded;
        s.folderExpanded = expanded;
        modified = true;
    }
    void ShowHeader(bool shown) override { header = shown ? 26 : 0; }
    void SetRedraw(bool on) override { redraw = on; }
    std::int64_t TotalWidth() const override { return 120; }
    // Measured height: 26 + 3 × 22 + 100 = 192 in the starting state, 26 + 66 = 92 with headers
    // only, and 26 + 3 × 122 = 392 with every detail expanded.
    std::int64_t TotalHeight() const override
    {
        std::int64_t h = header;
        for (const TSeries &s : series) {
            h += s.summary + (s.detail ? DetailHeight : 0);
        }
        return h;
    }
    // Counts every call. The call whose count equals failingRender returns a null image; 0 never
    // matches, since the count is at least 1. With growth set, the image is growth rows taller
    // than measured, but each expanded detail band is also painted growth rows taller, so later
    // bands run past the bottom and are clipped by the painter.
    QImage Render() override
    {
        ++renders;
        if (renders == failingRender) {
            return {};
        }
        QImage image(120, static_cast<int>(TotalHeight()) + growth, QImage::Format_RGB32);
        QPainter p(&image);
        int y = 0;
        p.fillRect(0, y, 120, header, Colour(HeaderColour));
        y += header;
        for (int k = 0; k < static_cast<int>(series.size()); ++k) {
            p.fillRect(0, y, 120, At(k).summary, Colour(SummaryColour(k)));
            y += At(k).summary;
            if (At(k).detail) {
                p.fillRect(0, y, 120, DetailHeight + growth, Colour(DetailColour(k)));
                y += DetailHeight + growth;
            }
        }
        return image;
    }
    QString SeriesName(int k) const override { return QStringLiteral("Series %1").arg(k + 1); }
    const CCorrosionData *Corrosion(int k) const override { return At(k).store.get(); }
    CDataOnlyImage::TPalette ScalePalette() const override
    {
        return {0xF7726F, 0xFF9933, 0xDCE105, 0x5FD75F, 0x0EF2BC, 0x09ECF7, 0x009EFF, 0x0000FF, 0xFF00FF};
    }
    bool IsDocumentModified() const override { return modified; }
    void ClearDocumentModified() override { modified = false; }
    void SetEnabled(bool on) override { enabled = on; }

    const TSeries &At(int k) const { return series[static_cast<std::size_t>(k)]; }

    std::vector<TSeries> series;
    int header = 26;
    bool redraw = true;
    bool enabled = true;
    bool modified = false;
    int renders = 0;
    int failingRender = 0;
    int growth = 0; // a detail row renders taller than it measured
};

class GraphicExportCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = KvTest::NewTempFolder(QStringLiteral("graphic"));
        // Series 1 starts expanded, which is the state ExpectRestored checks. The clipboard hook
        // stores the image and reports clipboardWorks, so a test can make copying fail; the open
        // hook records each file's local path.
        grid.series[1].folderExpanded = grid.series[1].detail = true;
        CGraphicExportCommand::SetClipboardHook([this](const QImage &image) {
            clipboard = image;
            return clipboardWorks;
        });
        SetOpenUrlHook([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    QString Path(const QString &name) const { return dir + QLatin1Char('/') + name; }

    QStringList Run(int source, int target, bool all = true, int fileType = 1)
    {
        TGraphicExportOptions options;
        options.source = source;
        options.target = target;
        options.all = all;
        options.fileType = fileType;
        // With openAfterExport on, opened collects every file the command hands to the open hook.
        // For separate files, the base name Plan.png is numbered Plan1.png and upwards.
        options.openAfterExport = true;
        options.fileName = Path(QStringLiteral("Plan.png"));
        CGraphicExportCommand command(grid);
        command.Run(options);
        return command.WrittenFiles();
    }

    // The list looks as before the export.
    void ExpectRestored(bool modified = false) const
    {
        // The starting state is header 26, every summary 22 and only series 1 expanded; modified
        // must equal its value from before the export.
        EXPECT_EQ(grid.header, 26);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(grid.At(k).summary, 22) << k;
            EXPECT_EQ(grid.At(k).detail, k == 1) << k;
            EXPECT_EQ(grid.At(k).folderExpanded, k == 1) << k;
        }
        EXPECT_TRUE(grid.enabled);
        EXPECT_TRUE(grid.redraw);
        EXPECT_EQ(grid.modified, modified);
    }

    // Which rows of a decoded image carry which colour.
    static std::vector<std::array<int, 3>> RowColours(const ImageReader::TDecoded &image)
    {
        std::vector<std::array<int, 3>> rows;
        for (int y = 0; y < image.height; ++y) {
            // Every band is a full-width flat fill, so the middle column's pixel stands for its
            // whole row.
            rows.push_back(image.Pixel(image.width / 2, y));
        }
        return rows;
    }

    // Expands (colour, count) runs into one colour per row, in order.
    static std::vector<std::array<int, 3>> Expected(std::initializer_list<std::pair<std::array<int, 3>, int>> runs)
    {
        std::vector<std::array<int, 3>> rows;
        for (const auto &[colour, count] : runs) {
            rows.insert(rows.end(), static_cast<std::size_t>(count), colour);
        }
        return rows;
    }

    CFakeGrid grid{3};
    QString dir;
    QImage clipboard;
    bool clipboardWorks = true;
    QStringList opened;
    const HookSlot<CGraphicExportCommand::TClipboardHook>::Scoped m_keptClipboard =
        CGraphicExportCommand::ClipboardSlot().Keep();
    const HookSlot<CGraphicExportCommand::TEncodeHook>::Scoped m_keptEncode =
        CGraphicExportCommand::EncodeSlot().Keep();
    const HookSlot<OpenUrlHook>::Scoped m_keptUrls = OpenUrlSlot().Keep();
    const HookSlot<SafeSave::TStreamOpener>::Scoped m_keptOpener = SafeSave::StreamOpenerSlot().Keep();
};

} // namespace

TEST_F(GraphicExportCommandTest, OneFileStacksTheBandsBelowOneHeader)
{
    KvTest::MessageBoxRecorder boxes;
    // Headers only gives 26 + 3 × 22 = 92 rows, without series 1's detail even though it is
    // expanded. Headers and details expands every series, giving 26 + 3 × (22 + 100) = 392 rows,
    // and afterwards the list again has only series 1 expanded.
    ASSERT_EQ(Run(TGraphicExportOptions::HeadersOnly, TGraphicExportOptions::OneFile),
              QStringList{Path(QStringLiteral("Plan.png"))});
    auto image = ImageReader::Decode(Path(QStringLiteral("Plan.png")));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(RowColours(image),
              Expected({{HeaderColour, 26}, {SummaryColour(0), 22}, {SummaryColour(1), 22}, {SummaryColour(2), 22}}));
    ExpectRestored();
    EXPECT_EQ(opened, QStringList{Path(QStringLiteral("Plan.png"))});

    ASSERT_EQ(Run(TGraphicExportOptions::HeadersAndDetails, TGraphicExportOptions::OneFile).size(), 1);
    image = ImageReader::Decode(Path(QStringLiteral("Plan.png")));
    ASSERT_TRUE(image.ok);
    std::vector<std::array<int, 3>> expected = Expected({{HeaderColour, 26}});
    for (int k = 0; k < 3; ++k) {
        const auto band = Expected({{SummaryColour(k), 22}, {DetailColour(k), 100}});
        expected.insert(expected.end(), band.begin(), band.end());
    }
    EXPECT_EQ(image.height, 392);
    EXPECT_EQ(RowColours(image), expected);
    ExpectRestored();
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GraphicExportCommandTest, BandsTallerThanMeasuredAreCutAtTheImagesEnd)
{
    // With growth 150 and all details expanded, the image is 392 + 150 = 542 rows, but the file
    // keeps the measured 392: 26 + 22 + 250 + 22 = 320, which leaves 72 rows of series 1's 250-row
    // detail and none of series 2.
    grid.growth = 150;
    KvTest::MessageBoxRecorder boxes;
    ASSERT_EQ(Run(TGraphicExportOptions::HeadersAndDetails, TGraphicExportOptions::OneFile).size(), 1);
    const auto image = ImageReader::Decode(Path(QStringLiteral("Plan.png")));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(RowColours(image), Expected({{HeaderColour, 26},
                                           {SummaryColour(0), 22},
                                           {DetailColour(0), 250},
                                           {SummaryColour(1), 22},
                                           {DetailColour(1), 72}}));
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectRestored();
}

TEST_F(GraphicExportCommandTest, AsIsOfTheChosenSeriesKeepsEachOnesDetail)
{
    // Only series 1 and 2 are chosen and all is off. Each keeps its current layout, series 1 with
    // its detail and series 2 without, and fileType 0 gives a BMP.
    grid.series[1].chosen = true;
    grid.series[2].chosen = true;
    ASSERT_EQ(Run(TGraphicExportOptions::AsIs, TGraphicExportOptions::OneFile, false, 0).size(), 1);
    const auto image = ImageReader::Decode(Path(QStringLiteral("Plan.png")));
    ASSERT_TRUE(image.ok);
    EXPECT_TRUE(image.info.startsWith(QStringLiteral("BMP"))) << image.info.toStdString();
    EXPECT_EQ(RowColours(image),
              Expected({{HeaderColour, 26}, {SummaryColour(1), 22}, {DetailColour(1), 100}, {SummaryColour(2), 22}}));
    ExpectRestored();
}

TEST_F(GraphicExportCommandTest, SeparateFilesEachStartWithTheHeader)
{
    ASSERT_EQ(Run(TGraphicExportOptions::HeadersAndDetails, TGraphicExportOptions::SeparateFiles),
              (QStringList{Path(QStringLiteral("Plan1.png")), Path(QStringLiteral("Plan2.png")),
                           Path(QStringLiteral("Plan3.png"))}));
    for (int k = 0; k < 3; ++k) {
        const auto image = ImageReader::Decode(Path(QStringLiteral("Plan%1.png").arg(k + 1)));
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(RowColours(image), Expected({{HeaderColour, 26}, {SummaryColour(k), 22}, {DetailColour(k), 100}}));
    }
    ExpectRestored();

    // Nothing chosen: no file and no message.
    KvTest::MessageBoxRecorder boxes;
    // With all off and nothing chosen, separate files yield an empty list and no box.
    EXPECT_TRUE(Run(TGraphicExportOptions::HeadersOnly, TGraphicExportOptions::SeparateFiles, false).isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectRestored();
}

TEST_F(GraphicExportCommandTest, ClipboardGetsTheWholeListOrTheHeaderAlone)
{
    // The clipboard gets one image from a single render, and no file is listed. Headers only gives
    // 120 × 92, while headers and details with nothing chosen leave the header alone at 120 × 26.
    EXPECT_TRUE(Run(TGraphicExportOptions::HeadersOnly, TGraphicExportOptions::Clipboard).isEmpty());
    EXPECT_EQ(clipboard.size(), QSize(120, 92));
    EXPECT_EQ(grid.renders, 1);
    ExpectRestored();

    Run(TGraphicExportOptions::HeadersAndDetails, TGraphicExportOptions::Clipboard, false);
    EXPECT_EQ(clipboard.size(), QSize(120, 26));

    KvTest::MessageBoxRecorder boxes;
    // A refused copy shows one box and opens nothing.
    clipboardWorks = false;
    Run(TGraphicExportOptions::AsIs, TGraphicExportOptions::Clipboard);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Copy to Clipboard failed!"));
    EXPECT_TRUE(opened.isEmpty());
    ExpectRestored();
}

TEST_F(GraphicExportCommandTest, FailuresEndTheLoopAndRestoreTheList)
{
    struct TCase
    {
        const char *what;
        int target;
        bool modifiedBefore;
        std::function<void()> inject;
        QString message;
        int written;
    };
    // Each case gives its target, whether the document was modified beforehand, the fault, the
    // start of the single message and how many files are still written and opened. A second render
    // failing under separate files keeps Plan1.png; under one file it keeps nothing.
    const TCase cases[] = {
        {"encoder", TGraphicExportOptions::SeparateFiles, false,
         [] {
             CGraphicExportCommand::SetEncodeHook(
                 [](const CRgbImage &, int, int, std::vector<std::uint8_t> &) { return false; });
         },
         QStringLiteral("Encoding of graphic file failed."), 0},
        {"second band", TGraphicExportOptions::OneFile, true, [this] { grid.failingRender = 2; },
         QStringLiteral("Bitmap creation failed"), 0},
        {"second band, separate", TGraphicExportOptions::SeparateFiles, false, [this] { grid.failingRender = 2; },
         QStringLiteral("Bitmap creation failed"), 1},
        {"write", TGraphicExportOptions::SeparateFiles, false,
         [] {
             SafeSave::SetStreamOpener([](const QString &temp) {
                 return std::make_unique<KvTest::CFailingFileStream>(
                     temp, StreamIO::OpenRead | StreamIO::OpenWrite | StreamIO::CreateNew, 100);
             });
         },
         QStringLiteral("Failed to export data to ") + Path(QStringLiteral("Plan1.png")), 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Counters, the modified state and the opened files are reset for each case.
        // ExpectRestored compares modified with the case's starting value, so a failure must
        // neither clear nor set it.
        grid.renders = 0;
        grid.failingRender = 0;
        grid.modified = c.modifiedBefore;
        opened.clear();
        // Each case's fault ends with the case.
        const auto keptEncode = CGraphicExportCommand::EncodeSlot().Keep();
        const auto keptOpener = SafeSave::StreamOpenerSlot().Keep();
        c.inject();
        KvTest::MessageBoxRecorder boxes;
        const QStringList written = Run(TGraphicExportOptions::HeadersAndDetails, c.target);
        EXPECT_EQ(written.size(), c.written);
        // Files written before the fault are still opened, exactly the ones reported.
        EXPECT_EQ(opened, written);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(c.message)) << boxes.Boxes()[0].text.toStdString();
        ExpectRestored(c.modifiedBefore);
    }
}

TEST_F(GraphicExportCommandTest, DataOnlySkipsSeriesWithoutAnImageAndNamesThem)
{
    const auto store = [] {
        return std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    };
    const auto add = [](CCorrosionData &s, int line, int position, int potential) {
        auto r = std::make_unique<TCorrosionReading>();
        r->potential = potential;
        s.AddReading(std::move(r), position, false, line, 0, true, true);
    };
    CFakeGrid site(4);
    site.series[0].store = store(); // no readings
    site.series[1].store = store(); // far too wide
    add(*site.series[1].store, 0, 0, -200);
    add(*site.series[1].store, 1, 300000000, -200);
    // series 2 is no corrosion series: skipped without a number
    site.series[3].store = store();
    // Series 3 holds 11 positions × 5 lines, with potential falling by 10 per position from −100
    // at position −3 to −200 at 7; its file measures 110 × 50.
    for (int p = -3; p <= 7; ++p) {
        for (int line = 0; line <= 4; ++line) {
            add(*site.series[3].store, line, p, -100 - 10 * (p + 3));
        }
    }
    TGraphicExportOptions options;
    options.source = TGraphicExportOptions::DataOnly;
    options.target = TGraphicExportOptions::SeparateFiles;
    options.all = true;
    options.fileType = 1;
    options.fileName = Path(QStringLiteral("Plan.png"));

    KvTest::MessageBoxRecorder boxes;
    const auto before = CRgbImage::AllocationCount();
    CGraphicExportCommand command(site);
    command.Run(options);
    // Only series 3 gets an image: exactly one CRgbImage is allocated, nothing is rendered from
    // the list and the document stays unmodified. The one box ends with Series 1 and Series 2, the
    // two series that had a store but no image.
    EXPECT_EQ(CRgbImage::AllocationCount() - before, 1);
    EXPECT_EQ(command.WrittenFiles(), QStringList{Path(QStringLiteral("Plan3.png"))});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Plan1.png"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Plan2.png"))));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.endsWith(QStringLiteral("\n\nSeries 1\nSeries 2")))
        << boxes.Boxes()[0].text.toStdString();
    const auto image = ImageReader::Decode(Path(QStringLiteral("Plan3.png")));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(QSize(image.width, image.height), QSize(110, 50));
    EXPECT_EQ(image.Pixel(2, 2), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(image.Pixel(7, 7), (std::array<int, 3>{51, 153, 255}));
    EXPECT_EQ(site.renders, 0);
    EXPECT_FALSE(site.modified);
}
