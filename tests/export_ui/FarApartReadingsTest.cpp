// Series whose readings lie far apart, as a damaged or crafted file can
// hold them: the exports must finish at once, within little memory, and
// either write the few readings there are or refuse with one message.

#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/SeriesCsvText.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/FolderCsvSource.h"
#include "export/ui/RowPairDxfSource.h"
#include "platform/StringTable.h"
#include "tests/data/BlockArchive.h"
#include "tests/data/BlockBytes.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/resource.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// Ceiling on peak resident growth per test, in KiB: 100 × 1024 = 102,400, so 100 MiB.
constexpr long MaxGrowthKiB = 100 * 1024;

// getrusage reports the resident high-water mark, in KiB on Linux. A peak never falls, so tests
// subtract the value taken before their exports.
long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the Python reader script with a 60-second limit. A timeout or a non-zero exit yields an
// object whose only key, "failure", holds the error output, and callers check for that key first;
// otherwise stdout is parsed as a JSON object.
QJsonObject ReadWithEzdxf(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KV_SOURCE_DIR "/tests/export/dxf_read.py"), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {{QStringLiteral("failure"), QString::fromUtf8(reader.readAllStandardError())}};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

struct TReading
{
    int line;
    int position;
};

// A corrosion series as the instrument's file block holds it: the bytes are
// built here and loaded through the store's own reader.
std::unique_ptr<TMeasSeries> LoadedSeries(const QString &name, const std::vector<TReading> &readings)
{
    BlockBytes::TCorrosionBlockBytes block;
    for (const TReading &r : readings) {
        // A new block line opens only when the line differs from the last one opened, so readings
        // must come grouped by line: Extremes yields one line of two readings, Sparse 51 lines of
        // one reading each.
        if (block.lines.empty() || block.lines.back().index != static_cast<std::uint32_t>(r.line)) {
            block.lines.emplace_back();
            block.lines.back().index = static_cast<std::uint32_t>(r.line);
        }
        BlockBytes::TCorrosionReadingBytes reading;
        reading.position = r.position;
        reading.potential = -350;
        block.lines.back().readings.push_back(reading);
    }
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    series->name = name;
    std::int32_t mode = 0;
    StreamIO::InitStreamIO();
    // The result is checked with EXPECT, so a failed load is reported under the series name and
    // the series is still returned.
    const bool loaded = BlockArchive::Load(*series->Corrosion(), block.Build(), mode, 4096);
    EXPECT_TRUE(loaded) << name.toStdString();
    return series;
}

// The same readings added through the store's own adding.
std::unique_ptr<TMeasSeries> AddedSeries(const QString &name, const std::vector<TReading> &readings)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    series->name = name;
    for (const TReading &r : readings) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -350;
        EXPECT_TRUE(series->Corrosion()->AddReading(std::move(reading), r.position, false, r.line, 0, true, true));
    }
    return series;
}

const std::vector<TReading> Extremes{{0, 0}, {0, INT_MAX}};

std::vector<TReading> Sparse()
{
    // 50 readings over 10,000 lines and a million positions.
    std::vector<TReading> readings;
    for (int k = 0; k < 50; ++k)
        readings.push_back({k * 204, k * 20'408});
    readings.push_back({9999, 999'999});
    return readings;
}

class FarApartReadings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Series index 0 is Extremes added, 1 is Extremes loaded and 2 is Sparse loaded; the tests
        // address them by index. The hook only records the clipboard text so that it can be
        // inspected.
        dir = KvTest::NewTempFolder(QStringLiteral("far"));
        folder.AppendSeries(AddedSeries(QStringLiteral("Added"), Extremes));
        folder.AppendSeries(LoadedSeries(QStringLiteral("Loaded"), Extremes));
        folder.AppendSeries(LoadedSeries(QStringLiteral("Sparse"), Sparse()));
        CCsvExportCommand::SetClipboardHook([this](const QString &text) { clipboard = text; });
    }

    CDeviceData folder;
    QString dir;
    QString clipboard;
    const HookSlot<CCsvExportCommand::TClipboardHook>::Scoped m_keptClipboard =
        CCsvExportCommand::ClipboardSlot().Keep();
};

} // namespace

TEST_F(FarApartReadings, DrawingsHoldTheFewReadingsThereAre)
{
    const long before = PeakResidentKiB();
    const struct
    {
        int series;
        int solids;
        double lastLeft;        // m: position x 0.15
        const char *rightLabel; // the upper right corner
    } cases[] = {
        {0, 2, 322122547.05, "\\P322122547.200m / 0.000m"},
        {1, 2, 322122547.05, "\\P322122547.200m / 0.000m"},
        {2, 51, 149999.85, "\\P150000.000m / 0.000m"},
    };
    KvTest::MessageBoxRecorder boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.series);
        const QString path = dir + QStringLiteral("/s%1.dxf").arg(c.series);
        // Seven rows, with column 1 of row 2 × series + 1 chosen: rows 1, 3 and 5 for series 0, 1
        // and 2.
        CRowPairDxfSource source(folder, 7,
                                 [&](int row, int column) { return column == 1 && row == 2 * c.series + 1; });
        CDxfExportCommand command(source);
        command.Run(path);
        ASSERT_EQ(command.Written(), QStringList{path});

        const QJsonObject read = ReadWithEzdxf(path);
        ASSERT_FALSE(read.contains(QStringLiteral("failure")))
            << read[QStringLiteral("failure")].toString().toStdString();
        // The last SOLID's first and fourth corners differ in x by one position's 0.15 m, and
        // label 2 is the upper right corner's text.
        EXPECT_EQ(read[QStringLiteral("errors")].toInt(), 0);
        EXPECT_EQ(read[QStringLiteral("counts")].toObject()[QStringLiteral("SOLID")].toInt(), c.solids);
        const QJsonArray last = read[QStringLiteral("last_solid")].toArray();
        ASSERT_EQ(last.size(), 4);
        EXPECT_NEAR(last[0].toArray()[0].toDouble(), c.lastLeft, 1e-3);
        EXPECT_NEAR(last[3].toArray()[0].toDouble(), c.lastLeft + 0.15, 1e-3);
        EXPECT_EQ(read[QStringLiteral("labels")].toArray()[2].toString(), QString::fromUtf8(c.rightLabel));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // Peak growth over all three drawings must stay under the ceiling, although Extremes spans
    // over two billion positions.
    EXPECT_LT(PeakResidentKiB() - before, MaxGrowthKiB);
}

TEST_F(FarApartReadings, CsvRefusesTheirTablesBeforeBuildingThemOnEveryTarget)
{
    for (int series = 0; series < 3; ++series) {
        QString text = QStringLiteral("kept");
        // The text builder refuses every series as TooLarge and leaves "kept" untouched, so the
        // refusal comes before anything is appended.
        EXPECT_EQ(AppendSeriesCsvText(folder, series, text, false, false), ESeriesCsvResult::TooLarge) << series;
        EXPECT_EQ(text, QStringLiteral("kept"));
    }

    const long before = PeakResidentKiB();
    const int targets[] = {TCsvExportOptions::OneFile, TCsvExportOptions::SeparateFiles, TCsvExportOptions::Clipboard};
    for (const int target : targets) {
        SCOPED_TRACE(target);
        KvTest::MessageBoxRecorder boxes;
        CFolderCsvSource source(folder, {true, true, true});
        CCsvExportCommand command(source);
        TCsvExportOptions options;
        options.target = target;
        options.fileName = dir + QStringLiteral("/t%1.csv").arg(target);
        command.Run(options);
        // One warning per run names all three series joined by commas, rather than one box per
        // series.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("Added, Loaded, Sparse could not be exported: its tables are too large."));
        EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_OK | MB_ICONWARNING});
    }
    // The clipboard ends with no text, and of t0, t1 and t2 only t0.csv exists.
    EXPECT_EQ(clipboard, QString());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("t0.csv")})
        << "the one file holds the mark only";
    EXPECT_LT(PeakResidentKiB() - before, MaxGrowthKiB);
}

TEST_F(FarApartReadings, DrawingsBeyondTheCellLimitAreRefusedWithOneMessage)
{
    // One line more than the limit allows, written nowhere.
    auto big = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    big->name = QStringLiteral("Big");
    CCorrosionData &store = *big->Corrosion();
    // Lines and readings go in under the exclusive lock, which is released before the series joins
    // the folder.
    store.GetLock().LockExclusive(true);
    const int lines = 2;
    const int perLine = 1 << 18;
    for (int line = 0; line < lines; ++line) {
        ASSERT_TRUE(store.CreateLine(line));
        for (int p = 0; p <= perLine - (line == 0 ? 0 : 1); ++p) {
            TCorrosionReading reading{};
            reading.potential = -200;
            ASSERT_TRUE(store.InsertLoadedReading(line, p, reading));
        }
    }
    store.GetLock().UnlockExclusive();
    folder.AppendSeries(std::move(big));

    KvTest::MessageBoxRecorder boxes;
    // Rows 1 and 7 select series 0 and Big, by the 2 × series + 1 pattern. The command names the
    // two drawings big-1 and big-2, writes the first, never creates the second and shows one
    // message about it.
    CRowPairDxfSource source(folder, 9, [](int row, int column) { return column == 1 && (row == 7 || row == 1); });
    CDxfExportCommand command(source);
    command.Run(dir + QStringLiteral("/big.dxf"));
    EXPECT_EQ(command.Written(), QStringList{dir + QStringLiteral("/big-1.dxf")});
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/big-2.dxf")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              dir + QStringLiteral("/big-2.dxf could not be exported: its drawing is too large."));
}
