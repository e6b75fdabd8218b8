// An export that writes a file per series asks, in its save question, about
// each of those files that exists, once, before it writes any: No leaves
// them as they were, Yes replaces them, and a name that is not written (the
// one typed, say) is never asked about.

#include "data/CorrosionData.h"
#include "data/CorrosionReading.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/ExportBmpDialog.h"
#include "export/ui/ExportCsvDialog.h"
#include "export/ui/FolderCsvSource.h"
#include "export/ui/GraphicExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "platform/Registry.h"
#include "tests/export_ui/PlainGrid.h"
#include "tests/export_ui/SaveQuestionUser.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace {

// Same options key the dialogs read; WriteOptions stores each export's settings under it before
// the export runs.
const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
// Content of every planted file; a file still starting with it was not rewritten.
const QByteArray Old("old");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the marker <missing> rather than as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each file's name and its first bytes.
std::map<std::string, std::string> Contents(const QString &dir)
{
    std::map<std::string, std::string> contents;
    // Hidden files are listed too, so any extra file the export writes shows up in the comparison.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        // The first 8 bytes are enough to tell old from each export's leading bytes, which run to
        // at most 5.
        contents[name.toStdString()] = ReadAll(dir + u'/' + name).left(8).toStdString();
    }
    return contents;
}

void WriteOptions(std::initializer_list<std::pair<const char *, int>> values)
{
    const CRegistry registry(Key);
    // Every value is stored as a DWORD, the open flag given as 0 included.
    for (const auto &[name, value] : values) {
        registry.WriteDword(QString::fromLatin1(name), static_cast<std::uint32_t>(value));
    }
}

// Three series, the first and the last with potentials: those alone get a
// plain image.
class CCorrosionGrid : public CPlainGrid
{
public:
    CCorrosionGrid() : CPlainGrid(3)
    {
        for (auto &store : m_stores) {
            store = std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
            // Each store holds three readings, at positions 0 to 2, all with potential -300.
            for (int position = 0; position < 3; ++position) {
                auto reading = std::make_unique<TCorrosionReading>();
                reading->potential = -300;
                store->AddReading(std::move(reading), position, false, 0, 0, true, true);
            }
        }
    }
    const CCorrosionData *Corrosion(int k) const override
    {
        // Series 0 and 2 map to the two stores and series 1 to nullptr. The plain-image case
        // therefore writes two files, Plan1 and Plan2, for the first and third series.
        return k == 0 ? m_stores[0].get() : k == 2 ? m_stores[1].get() : nullptr;
    }

private:
    std::unique_ptr<CCorrosionData> m_stores[2];
};

// Three series: cover ones for the CSV export, corrosion ones for drawings.
void FillFolder(CDeviceData &folder, TMeasSeries::NKind kind)
{
    for (int k = 0; k < 3; ++k) {
        auto series = std::make_unique<TMeasSeries>(kind);
        series->name = QStringLiteral("Series %1").arg(k + 1);
        // Only corrosion series get a reading, one at position 0 with potential -300.
        if (kind == TMeasSeries::KindCorrosion) {
            auto reading = std::make_unique<TCorrosionReading>();
            reading->potential = -300;
            series->Corrosion()->AddReading(std::move(reading), 0, false, 0, 0, true, true);
        }
        folder.AppendSeries(std::move(series));
    }
}

struct TExport
{
    const char *what;
    const char *typed;         // into the save question
    QStringList written;       // the files the export writes
    QStringList existing;      // those of them in the way
    QStringList others;        // always there, never written
    QByteArray magic;          // a written file begins with these bytes
    std::function<void()> run; // the command, from its first window
};

// Builds the four exports anew on each call; each run lambda sets its own options and builds its
// own source.
std::vector<TExport> Exports()
{
    // Factory for the graphic cases: grid is called only when the run lambda runs, so each round
    // gets a fresh grid, with its options written just before.
    const auto graphic = [](int source, auto grid) {
        return [source, grid] {
            WriteOptions({{CExportBmpDialog::SourceValue, source},
                          {CExportBmpDialog::TargetValue, CExportBmpDialog::TileSeparateFiles},
                          {CExportBmpDialog::SelectionValue, CExportBmpDialog::TileAll},
                          {CExportBmpDialog::OpenValue, 0}});
            auto list = grid();
            // The result is not checked; the folder contents decide the outcome.
            CGraphicExportCommand(*list).RunInteractive(nullptr);
        };
    };
    return {
        {"CSV, a file per series",
         "Data.csv",
         {QStringLiteral("Data1.csv"), QStringLiteral("Data2.csv"), QStringLiteral("Data3.csv")},
         {QStringLiteral("Data1.csv"), QStringLiteral("Data3.csv")},
         {},
         QByteArray("\xFF\xFE", 2),
         [] {
             WriteOptions({{CExportCsvDialog::TargetValue, CExportCsvDialog::TileSeparateFiles},
                           {CExportCsvDialog::SelectionValue, CExportCsvDialog::TileAll},
                           {CExportCsvDialog::OpenValue, 0}});
             CDeviceData folder;
             FillFolder(folder, TMeasSeries::KindCover);
             CFolderCsvSource source(folder, {});
             CCsvExportCommand(source).RunInteractive(nullptr);
         }},
        {"graphic, a file per series",
         "Plan.png",
         {QStringLiteral("Plan1.png"), QStringLiteral("Plan2.png"), QStringLiteral("Plan3.png")},
         {QStringLiteral("Plan2.png")},
         {},
         QByteArray("\x89PNG"),
         graphic(CExportBmpDialog::TileHeadersOnly, [] { return std::make_unique<CPlainGrid>(3); })},
        // Only two of the three series have an image.
        {"graphic, plain images",
         "Plan.png",
         {QStringLiteral("Plan1.png"), QStringLiteral("Plan2.png")},
         {QStringLiteral("Plan1.png"), QStringLiteral("Plan2.png")},
         {QStringLiteral("Plan3.png")},
         QByteArray("\x89PNG"),
         graphic(CExportBmpDialog::TileDataOnly, [] { return std::make_unique<CCorrosionGrid>(); })},
        {"drawings",
         "site.dxf",
         {QStringLiteral("site-1.dxf"), QStringLiteral("site-2.dxf")},
         {QStringLiteral("site-2.dxf")},
         {QStringLiteral("site-3.dxf")},
         QByteArray("999\r\n"),
         [] {
             CDeviceData folder;
             FillFolder(folder, TMeasSeries::KindCorrosion);
             // Rows: header, then a summary and a detail row per series;
             // the first two series are selected.
             CRowPairDxfSource source(folder, 7,
                                      [](int row, int column) { return column == 1 && row >= 1 && row <= 4; });
             CDxfExportCommand(source).RunInteractive(nullptr);
         }},
    };
}

// Expected replace-box text. One path gives the singular form; more give the plural form with one
// full path per line, in the order of existing. For example, Data1.csv and Data3.csv give two
// lines.
QString Question(const QString &dir, const QStringList &existing)
{
    QStringList paths;
    for (const QString &name : existing) {
        paths << dir + u'/' + name;
    }
    return paths.size() == 1 ? paths[0] + QStringLiteral(" already exists.\nDo you want to replace it?")
                             : QStringLiteral("These files already exist:\n") + paths.join(u'\n') +
                                   QStringLiteral("\nDo you want to replace them?");
}

} // namespace

TEST(ReplaceQuestion, FilesOfEachSeriesAreAskedAboutOnceBeforeAnyIsWritten)
{
    // Each guard lives until the test returns, one for each export's file-dialog slot.
    const HookSlot<CExportBmpDialog::TFileDialogHook>::Scoped keptBmp = CExportBmpDialog::FileDialogSlot().Keep();
    const HookSlot<CExportCsvDialog::TFileDialogHook>::Scoped keptCsv = CExportCsvDialog::FileDialogSlot().Keep();
    const HookSlot<CDxfExportCommand::TFileDialogHook>::Scoped keptDxf = CDxfExportCommand::FileDialogSlot().Keep();
    for (const TExport &e : Exports()) {
        // With only the typed name there, which is not written; then with
        // files in the way, answering No, then Yes.
        for (const QMessageBox::StandardButton answer : {QMessageBox::NoButton, QMessageBox::No, QMessageBox::Yes}) {
            const bool inTheWay = answer != QMessageBox::NoButton;
            SCOPED_TRACE(std::string(e.what) + (answer == QMessageBox::No    ? ", No"
                                                : answer == QMessageBox::Yes ? ", Yes"
                                                                             : ", none in the way"));
            const QString dir = KvTest::NewTempFolder(QStringLiteral("replace"));
            const QString typed = QString::fromLatin1(e.typed);
            // Others are always planted. Then either the files in the way are planted or, when
            // none are, the typed name itself, which no export writes.
            for (const QString &name : e.others + (inTheWay ? e.existing : QStringList{typed})) {
                QFile file(dir + u'/' + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(Old);
            }
            // Snapshot taken after planting and before the export runs.
            const auto before = Contents(dir);

            // With nothing in the way the user still answers No, so a box that should not appear
            // leaves text in asked and fails the check below.
            CSaveQuestionUser user(dir, typed, inTheWay ? answer : QMessageBox::No);
            e.run();
            // The save question must have been reached and the name typed in every round.
            EXPECT_TRUE(user.typed);
            // All box texts joined with |. Exactly one question listing every existing file is
            // expected, and none when nothing is in the way.
            EXPECT_EQ(user.asked.join(u'|').toStdString(),
                      inTheWay ? Question(dir, e.existing).toStdString() : std::string());

            auto after = Contents(dir);
            if (answer == QMessageBox::No) {
                EXPECT_EQ(after, before) << "nothing replaced, nothing written";
                continue;
            }
            // Files the export does not write must keep the bytes they had.
            auto untouched = before;
            for (const QString &name : e.written) {
                // Each written file must now begin with the export's leading bytes, whether it
                // replaced an old file or is new.
                EXPECT_EQ(after[name.toStdString()].substr(0, e.magic.size()), e.magic.toStdString())
                    << name.toStdString();
                after.erase(name.toStdString());
                untouched.erase(name.toStdString());
            }
            // With the written names removed from both maps, the rest, the others and a planted
            // typed name included, must match, and no extra file may appear.
            EXPECT_EQ(after, untouched) << "the files not written are left as they were";
        }
    }
}
