/*
 * Tests CCsvExportCommand, which takes the series a source selects and writes their CSV text to
 * one file, to numbered files or to the clipboard. The fixture fills a CDeviceData with five cover
 * series whose comments contain semicolons, and sends the clipboard and URL-opening hooks into its
 * own fields. Expected text comes from AppendSeriesCsvText, so each comparison uses the same
 * per-series text the command is given, and files are checked as a UTF-16LE byte-order mark
 * followed by that text. Message boxes are recorded or answered to drive the ignore, retry and
 * abort paths, and CCountingSource and a failing stream simulate running out of memory and failed
 * writes.
 */
#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "data/SafeSave.h"
#include "export/SeriesCsvText.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/FolderCsvSource.h"
#include "export/ui/RowPairCsvSource.h"
#include "platform/FileException.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/FileStream.h"
#include "tests/support/FailingFileStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

// Writes each UTF-16 code unit low byte first, matching what the export writes after its BOM; a
// character outside the BMP is two surrogate units and is written the same way.
QByteArray Utf16Le(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The UTF-16LE byte-order mark that starts every exported file, even one with no series.
const QByteArray Bom("\xFF\xFE", 2);

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker without the BOM, which no export equals, so a comparison
    // fails instead of matching an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using KvTest::CFailingFileStream;

// The folder's series, counting how often each text is built; the text of
// series `exhausting` cannot be built for want of memory.
class CCountingSource : public CFolderCsvSource
{
public:
    // The default of -1 matches no series index, so the source never throws.
    CCountingSource(const CDeviceData &folder, int exhausting = -1)
        : CFolderCsvSource(folder, {}), m_exhausting(exhausting)
    {
    }
    ESeriesCsvResult AppendSeriesText(int series, QString &text, bool detailed, bool raw) override
    {
        // The count goes up before the throw, so the exhausted series still shows up in `built`.
        ++built[series];
        if (series == m_exhausting) {
            // std::bad_alloc is what a failed allocation throws, so the command's out-of-memory
            // path runs without memory really running out.
            throw std::bad_alloc();
        }
        return CFolderCsvSource::AppendSeriesText(series, text, detailed, raw);
    }

    // Maps a series index to the number of times its text was built.
    std::map<int, int> built;

private:
    int m_exhausting;
};

class CsvExportCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = KvTest::NewTempFolder(QStringLiteral("csv"));
        for (int k = 0; k < 5; ++k) {
            auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
            series->name = QStringLiteral("Series %1").arg(k + 1);
            // The semicolon in each comment shows whether a target keeps it (files) or turns it
            // into a tab (clipboard).
            series->SetFileComment(QStringLiteral("note;%1").arg(k + 1));
            folder.AppendSeries(std::move(series));
        }
        // Member initialisers run before SetUp, so the Keep guards already hold these slots when
        // the hooks are installed.
        CCsvExportCommand::SetClipboardHook([this](const QString &text) {
            clipboard = text;
            ++clipboardCalls;
        });
        SetOpenUrlHook([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    QString Text(int series) const
    {
        QString text;
        // Non-detailed, non-raw text, the form the tests below expect the command to produce for
        // each series.
        AppendSeriesCsvText(folder, series, text, false, false);
        return text;
    }
    // `selected` is indexed by series: an empty vector with `all` false selects nothing, while
    // `all` true with an empty vector takes every series.
    QStringList Run(int target, std::vector<bool> selected, bool all = false, bool open = false)
    {
        CFolderCsvSource source(folder, std::move(selected));
        CCsvExportCommand command(source);
        TCsvExportOptions options;
        options.target = target;
        options.all = all;
        options.openAfterExport = open;
        // Data.csv is the single-file name and also the stem that numbered files are made from,
        // e.g. Data1.csv.
        options.fileName = Path(QStringLiteral("Data.csv"));
        command.Run(options);
        return command.WrittenFiles();
    }
    QString Path(const QString &name) const { return dir + u'/' + name; }
    QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    QString FailureText(const QString &name) const
    {
        // The expected failure text is the string resource with its %s replaced by the full path.
        return LoadResString(IdsFailedExportData).replace(QStringLiteral("%s"), Path(name));
    }

    CDeviceData folder;
    QString dir;
    QString clipboard;
    int clipboardCalls = 0;
    QStringList opened;
    // Scoped guards from Keep() on the clipboard, URL-opening and stream-opener slots; as members
    // they live exactly as long as the fixture.
    const HookSlot<CCsvExportCommand::TClipboardHook>::Scoped m_keptClipboard =
        CCsvExportCommand::ClipboardSlot().Keep();
    const HookSlot<OpenUrlHook>::Scoped m_keptUrls = OpenUrlSlot().Keep();
    const HookSlot<SafeSave::TStreamOpener>::Scoped m_keptOpener = SafeSave::StreamOpenerSlot().Keep();
};

} // namespace

// Series 0 and 2 share one file, with exactly one separator between them and none at either end,
// and that file is opened once afterwards.
TEST_F(CsvExportCommandTest, OneFileFramesSeriesWithOneSeparator)
{
    Run(TCsvExportOptions::OneFile, {true, false, true}, false, true);
    const QString separator = QStringLiteral("\r\n-----------------------------\r\n");
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data.csv"))), Bom + Utf16Le(Text(0) + separator + Text(2)));
    EXPECT_TRUE(Text(0).contains(QStringLiteral("note;1"))); // files keep semicolons
    EXPECT_EQ(opened, QStringList{Path(QStringLiteral("Data.csv"))});
}

TEST_F(CsvExportCommandTest, NothingSelected)
{
    // With nothing selected one file is still written, holding only the BOM.
    Run(TCsvExportOptions::OneFile, {});
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data.csv"))), Bom);
    QFile::remove(Path(QStringLiteral("Data.csv")));

    Run(TCsvExportOptions::Clipboard, {});
    // The clipboard hook is still called, once, with empty text.
    EXPECT_EQ(clipboardCalls, 1);
    EXPECT_EQ(clipboard, QString());

    KvTest::MessageBoxRecorder boxes;
    Run(TCsvExportOptions::SeparateFiles, {});
    // The separate-files target writes nothing and raises no message at all.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CsvExportCommandTest, SeparateFilesAreNumberedByTakenSeries)
{
    // Numbers count the series taken, not their indices: series 1 becomes Data1.csv and series 4
    // Data2.csv.
    const QStringList written = Run(TCsvExportOptions::SeparateFiles, {false, true, false, false, true});
    EXPECT_EQ(Files(), QStringList({QStringLiteral("Data1.csv"), QStringLiteral("Data2.csv")}));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data1.csv"))), Bom + Utf16Le(Text(1)));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data2.csv"))), Bom + Utf16Le(Text(4)));
    EXPECT_EQ(written.size(), 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CsvExportCommandTest, ClipboardGetsAllSeriesWithTabsForSemicolonsAndOpensNothing)
{
    const QStringList written = Run(TCsvExportOptions::Clipboard, {}, true, true);
    QString expected;
    for (int k = 0; k < 5; ++k) {
        // Separator() goes only between series; afterwards every ';' in the whole text is turned
        // into a tab.
        expected += (k > 0 ? CCsvExportCommand::Separator() : QString()) + Text(k);
    }
    expected.replace(u';', u'\t');
    EXPECT_EQ(clipboard, expected);
    EXPECT_TRUE(clipboard.contains(QStringLiteral("note\t3")));
    // The clipboard target reports no written files and so opens none, even with openAfterExport
    // set.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CsvExportCommandTest, IgnoreSkipsTheNumberOfAFileThatCannotBeWritten)
{
    // A directory named Data2.csv makes the second file impossible to write.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Data2.csv")));
    KvTest::MessageBoxRecorder boxes(IDIGNORE);
    Run(TCsvExportOptions::SeparateFiles, {}, true, true);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The system's own reason, not the "Permission denied" its code shares.
    EXPECT_EQ(boxes.Boxes()[0].text, FailureText(QStringLiteral("Data2.csv")) + QStringLiteral("\n\nIs a directory"));
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_ABORTRETRYIGNORE | MB_ICONERROR});
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data1.csv"))), Bom + Utf16Le(Text(0)));
    // After Ignore the numbering goes on: Data3.csv holds series 2 rather than a shifted series 1,
    // and with five series nothing reaches Data6.csv.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data3.csv"))), Bom + Utf16Le(Text(2)));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data5.csv"))), Bom + Utf16Le(Text(4)));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Data6.csv"))));
    // Four files were written and each is opened; the skipped one is not.
    EXPECT_EQ(opened.size(), 4);
    EXPECT_FALSE(opened.contains(Path(QStringLiteral("Data2.csv"))));
}

TEST_F(CsvExportCommandTest, RetryWritesTheSameSeriesOnceAbortStops)
{
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Data2.csv")));
    int asked = 0;
    {
        // The answer removes the blocking directory first, so retrying series 1 succeeds at the
        // second attempt.
        const auto retry = MessageBoxSlot().Override([&](const MessageBoxRequest &) {
            ++asked;
            QDir(dir).rmdir(QStringLiteral("Data2.csv"));
            return IDRETRY;
        });
        Run(TCsvExportOptions::SeparateFiles, {true, true, true});
    }
    // Only one question: once the retry succeeds the export carries on without asking again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data2.csv"))), Bom + Utf16Le(Text(1)));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data3.csv"))), Bom + Utf16Le(Text(2)));

    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("Data2.csv"))));
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("Data3.csv"))));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Data2.csv")));
    // With Abort the export stops at the failing series: Data3.csv never appears, and only
    // Data1.csv, written before, is opened.
    KvTest::MessageBoxRecorder boxes(IDABORT);
    Run(TCsvExportOptions::SeparateFiles, {true, true, true}, false, true);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Data3.csv"))));
    EXPECT_EQ(opened, QStringList{Path(QStringLiteral("Data1.csv"))});
}

TEST_F(CsvExportCommandTest, WriteFailureKeepsTheOldFileAndOpensNothing)
{
    // First writes all five series normally so that there is an old Data.csv to protect.
    Run(TCsvExportOptions::OneFile, {}, true);
    const QByteArray earlier = ReadAll(Path(QStringLiteral("Data.csv")));
    // Checks that the text is over 2000 bytes, well past the 1000 given to CFailingFileStream
    // below.
    ASSERT_GT(earlier.size(), 2000);
    opened.clear();
    // From here on every temporary file SafeSave opens is a CFailingFileStream, so the save fails
    // while writing the temporary file.
    SafeSave::SetStreamOpener([](const QString &temp) {
        return std::make_unique<CFailingFileStream>(
            temp, StreamIO::OpenRead | StreamIO::OpenWrite | StreamIO::CreateNew, 1000);
    });
    for (int k = 0; k < 5; ++k) {
        // Changing the comments makes the new text differ, so finding the old bytes shows the file
        // was not replaced.
        folder.SetComment(k, QStringLiteral("changed"));
    }
    KvTest::MessageBoxRecorder boxes;
    Run(TCsvExportOptions::OneFile, {}, true, true);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data.csv"))), earlier);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(FailureText(QStringLiteral("Data.csv"))));
    // A plain OK box, unlike the abort/retry/ignore choice offered for numbered files.
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_OK | MB_ICONERROR});
    EXPECT_TRUE(opened.isEmpty());
    // No temporary file is left beside Data.csv.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("Data.csv")});
}

TEST(CsvExportCommand, NumberedFileNames)
{
    // The number goes before the extension.
    EXPECT_EQ(CCsvExportCommand::NumberedFileName(QStringLiteral("/site/Data.csv"), 12),
              QStringLiteral("/site/Data12.csv"));
}

TEST_F(CsvExportCommandTest, SeriesWithHugeTablesAreLeftOutAndNamedOnce)
{
    // Two readings 70 million positions apart: a matrix of more than 2^26
    // cells.
    auto huge = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    huge->name = QStringLiteral("Huge");
    for (int position : {0, 70'000'000}) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -100;
        ASSERT_TRUE(huge->Corrosion()->AddReading(std::move(reading), position, false, 0, 0, true, true));
    }
    // The huge series becomes index 5, after the five cover series.
    folder.AppendSeries(std::move(huge));
    KvTest::MessageBoxRecorder boxes;
    // Series 0 and the huge one are selected; the clipboard gets only series 0, and one message
    // names Huge.
    Run(TCsvExportOptions::Clipboard, {true, false, false, false, false, true});
    EXPECT_EQ(clipboard, QString(Text(0)).replace(u';', u'\t'));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("Huge")));

    // Selecting only the huge series writes no file and adds exactly one more message.
    Run(TCsvExportOptions::SeparateFiles, {false, false, false, false, false, true, false});
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(CsvExportCommandTest, ListRowsTakeASeriesSelectedInEitherRow)
{
    // Series 2 selected in its summary row, series 4 only in its detail row,
    // series 3 in another column only.
    const std::set<std::pair<int, int>> cells = {{3, 1}, {8, 1}, {5, 2}};
    std::vector<int> positions;
    // 11 rows hold a header, then a summary and a detail row per series, so series k sits in rows
    // 2k+1 and 2k+2. Column 1 is the one that selects: row 3 takes series 1, row 8 takes series 3,
    // and (5, 2) takes nothing.
    CRowPairCsvSource source(
        folder, 11,
        [&](int row, int column) {
            return cells.count({row, column}) > 0;
        },
        [&](int position, const QString &) { positions.push_back(position); });
    CCsvExportCommand command(source);
    TCsvExportOptions options;
    options.target = TCsvExportOptions::SeparateFiles;
    options.fileName = Path(QStringLiteral("Data.csv"));
    command.Run(options);
    EXPECT_EQ(Files(), QStringList({QStringLiteral("Data1.csv"), QStringLiteral("Data2.csv")}));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data1.csv"))), Bom + Utf16Le(Text(1)));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Data2.csv"))), Bom + Utf16Le(Text(3)));
    // Pins the positions passed to the second callback, in call order.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 495, 1000}));
}

TEST_F(CsvExportCommandTest, ClipboardBuildsEachSeriesTextOnce)
{
    CCountingSource source(folder);
    CCsvExportCommand command(source);
    TCsvExportOptions options;
    options.target = TCsvExportOptions::Clipboard;
    options.all = true;
    command.Run(options);
    // Each series text is built exactly once, even though the clipboard text both joins the texts
    // and changes their separators.
    EXPECT_EQ(source.built, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(clipboard,
              QString(Text(0) + CCsvExportCommand::Separator() + Text(1) + CCsvExportCommand::Separator() + Text(2) +
                      CCsvExportCommand::Separator() + Text(3) + CCsvExportCommand::Separator() + Text(4))
                  .replace(u';', u'\t'));
}

TEST_F(CsvExportCommandTest, RunningOutOfMemoryIsToldOnEveryTargetAndOpensNothing)
{
    // Series 2 throws bad_alloc on every target; the command must report it once and stop.
    for (const int target :
         {TCsvExportOptions::OneFile, TCsvExportOptions::SeparateFiles, TCsvExportOptions::Clipboard}) {
        SCOPED_TRACE(target);
        clipboardCalls = 0;
        KvTest::MessageBoxRecorder boxes;
        CCountingSource source(folder, 2);
        CCsvExportCommand command(source);
        TCsvExportOptions options;
        options.target = target;
        options.all = true;
        options.openAfterExport = true;
        options.fileName = Path(QStringLiteral("Data.csv"));
        command.Run(options);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // The message names the series by its own name, Series 3 for index 2.
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("There is not enough memory to export Series 3."));
        EXPECT_EQ(boxes.Boxes()[0].flags, unsigned{MB_OK | MB_ICONERROR});
        // No text for index 3 was built, so nothing after the failing series was attempted.
        EXPECT_EQ(source.built.count(3), 0u) << "the export stops at the series";
        // The clipboard is not set when a series fails.
        EXPECT_EQ(clipboardCalls, 0);
    }
    // The numbered files written before stay; nothing is opened, and the
    // one file was never replaced.
    EXPECT_EQ(Files(), QStringList({QStringLiteral("Data1.csv"), QStringLiteral("Data2.csv")}));
    EXPECT_TRUE(opened.isEmpty());
}
