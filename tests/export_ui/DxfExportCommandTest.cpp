/*
 * Tests CDxfExportCommand, which turns each selected corrosion series of a source into its own DXF
 * drawing. ScriptedUi stands in for the user: it records every message box and answers the save
 * dialog. FakeSource describes series as a string of letters, records which drawings it is asked
 * to build and fails chosen paths. Together they check which messages appear, how file names come
 * from the chosen name and how failures are reported. Two tests use real series through
 * CRowPairDxfSource and BuildSeriesDxf, and read the written file back with a Python script using
 * ezdxf to check entity counts, colours, labels and cell geometry.
 */
#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/CorrosionReading.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "export/ui/SeriesDxf.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <limits>
#include <map>
#include <memory>

namespace {

struct Shown
{
    StringId id;
    QString text;
};

// Records the command's messages and answers its file dialog, noting the
// files it would ask about for the answer.
class ScriptedUi
{
public:
    // With an empty `chosen` the dialog hook returns empty and records an empty list without
    // calling `files`.
    explicit ScriptedUi(QString chosen = {})
        : m_boxes(MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
              shown.push_back({box.stringId, box.text});
              // Every box is answered with 1, whatever buttons it offers.
              return 1;
          })),
          m_dialog(CDxfExportCommand::FileDialogSlot().Override([this, chosen](QWidget *, const TWrittenFiles &files) {
              // `files` maps the chosen name to the paths the command would write, so the test
              // sees what the save question would cover.
              dialogs.push_back(chosen.isEmpty() ? QStringList() : files(chosen));
              return chosen;
          }))
    {
    }

    // One entry per message box, in the order shown.
    std::vector<Shown> shown;
    // One entry per dialog shown.
    std::vector<QStringList> dialogs;

private:
    HookSlot<MessageBoxHook>::Scoped m_boxes;
    HookSlot<CDxfExportCommand::TFileDialogHook>::Scoped m_dialog;
};

// Series in list order: 'c' corrosion, 'v' cover; upper case when selected.
class FakeSource : public IDxfExportSource
{
public:
    explicit FakeSource(std::string kinds) : m_kinds(std::move(kinds)) {}

    int SeriesCount() const override { return static_cast<int>(m_kinds.size()); }
    // Upper case marks a selected series; the unsigned char cast keeps isupper defined for any
    // byte.
    bool IsSelected(int s) const override { return std::isupper(static_cast<unsigned char>(m_kinds[s])) != 0; }
    bool IsCorrosion(int s) const override { return std::tolower(static_cast<unsigned char>(m_kinds[s])) == 'c'; }
    // Records the series whose detail rows the command asks to open.
    void OpenDetailRows(const std::vector<int> &series) override { opened = series; }
    int BuildSeriesDxf(int series, const QString &path, FileException &failure) override
    {
        built.emplace_back(series, path);
        if (failing.contains(path)) {
            // Fails with EROFS, so the message must carry the read-only-file-system reason; -1
            // tells the command the drawing failed.
            failure = FileException::FromSystem(EROFS, path);
            return -1;
        }
        return 0;
    }

    std::vector<int> opened;
    std::vector<std::pair<int, QString>> built;
    QStringList failing;

private:
    std::string m_kinds;
};

// Only the string ids, so the messages can be compared without their text.
std::vector<StringId> Ids(const ScriptedUi &ui)
{
    std::vector<StringId> ids;
    for (const Shown &s : ui.shown)
        ids.push_back(s.id);
    return ids;
}

} // namespace

TEST(DxfExportCommand, SelectionDecidesWhatIsWrittenAndWhatIsSaid)
{
    // In each case only selected series count. cVVc selects cover series alone, so the error is
    // shown and nothing is built. cVCvC mixes the two kinds, so a warning is shown and corrosion
    // series 2 and 4 are still built, with their detail rows opened. cvc and an empty source have
    // nothing selected.
    const struct
    {
        const char *kinds;
        std::vector<StringId> ids;
        std::vector<int> built;
    } cases[] = {
        {"cVVc", {IdsNonCorrosionDataSelected}, {}},
        {"cVCvC", {IdsNonCorrosionDataAmong}, {2, 4}},
        {"cvc", {IdsNoDataSelected}, {}},
        {"", {IdsNoDataSelected}, {}},
    };
    for (const auto &c : cases) {
        ScriptedUi ui(QStringLiteral("/d/site.dxf"));
        FakeSource source(c.kinds);
        // RunInteractive returns 0 in every case, whether it exported or not.
        EXPECT_EQ(CDxfExportCommand(source).RunInteractive(), 0);
        EXPECT_EQ(Ids(ui), c.ids) << c.kinds;
        EXPECT_EQ(source.opened, c.built) << c.kinds;
        std::vector<int> built;
        for (const auto &[series, path] : source.built)
            built.push_back(series);
        EXPECT_EQ(built, c.built) << c.kinds;
        EXPECT_EQ(ui.dialogs.size(), c.built.empty() ? 0u : 1u) << c.kinds;
    }
    // Pins the resource wording so that the id checks above stand for this text.
    ASSERT_EQ(LoadResString(IdsNonCorrosionDataSelected),
              QStringLiteral("Non-corrosion data is selected. It cannot be exported to DXF!"));
}

TEST(DxfExportCommand, FileNamesFollowTheChosenNameAndListOrder)
{
    {
        // With several drawings the chosen name gets -1, -2, -3 in list order of the selected
        // corrosion series, so series 1, 3 and 4 of cCvCC become site-1, site-2 and site-3.
        ScriptedUi ui(QStringLiteral("/d/site.dxf"));
        FakeSource source("cCvCC");
        CDxfExportCommand(source).RunInteractive();
        ASSERT_EQ(source.built.size(), 3u);
        EXPECT_EQ(source.built[0], std::make_pair(1, QStringLiteral("/d/site-1.dxf")));
        EXPECT_EQ(source.built[1], std::make_pair(3, QStringLiteral("/d/site-2.dxf")));
        EXPECT_EQ(source.built[2], std::make_pair(4, QStringLiteral("/d/site-3.dxf")));
        ASSERT_EQ(ui.dialogs.size(), 1u);
        EXPECT_EQ(ui.dialogs[0], (QStringList{QStringLiteral("/d/site-1.dxf"), QStringLiteral("/d/site-2.dxf"),
                                              QStringLiteral("/d/site-3.dxf")}))
            << "the save question asks about these";
    }
    // With one drawing the chosen name is used with its extension made .dxf. Only the part after
    // the last dot of the file name is replaced, so the dot in the folder v1.2 is left alone and
    // plan.a.txt becomes plan.a.dxf.
    const struct
    {
        const char *chosen;
        const char *file;
    } names[] = {
        {"/d/site.dxf", "/d/site.dxf"},
        {"/x/v1.2/bridge", "/x/v1.2/bridge.dxf"},
        {"plan.txt", "plan.dxf"},
        {"/d/plan.a.txt", "/d/plan.a.dxf"},
    };
    for (const auto &n : names) {
        ScriptedUi ui;
        FakeSource source("C");
        // Run takes the name directly, without the dialog, so ScriptedUi only records messages
        // here.
        CDxfExportCommand(source).Run(QString::fromUtf8(n.chosen));
        ASSERT_EQ(source.built.size(), 1u);
        EXPECT_EQ(source.built[0].second, QString::fromUtf8(n.file));
    }
}

TEST(DxfExportCommand, DrawingsNotWrittenAreNamedInOneMessage)
{
    ScriptedUi ui;
    FakeSource source("CCC");
    source.failing = {QStringLiteral("/d/b-1.dxf"), QStringLiteral("/d/b-3.dxf")};
    CDxfExportCommand command(source);
    // Three drawings, b-1 to b-3, are made; the first and third fail.
    command.Run(QStringLiteral("/d/b.dxf"));
    // Written lists only the drawing that succeeded.
    EXPECT_EQ(command.Written(), QStringList{QStringLiteral("/d/b-2.dxf")});
    // All failures are gathered into one IdsFailedExportData message, each path followed by its
    // reason, with a blank line between entries.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].id, IdsFailedExportData);
    // Each path with the system's own reason, not one that merely shares
    // its code (a read-only file system is no missing permission).
    const QString reason = QStringLiteral("This file might have already been opened.\n\nRead-only file system");
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Failed to export data to /d/b-1.dxf.\n") + reason +
                                    QStringLiteral("\n\nFailed to export data to /d/b-3.dxf.\n") + reason);
}

TEST(DxfExportCommand, SeriesDrawingShowsTheMapColoursAndIsReadByEzdxf)
{
    CDeviceData folder;
    auto cover = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    folder.AppendSeries(std::move(cover));
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    CCorrosionData &store = *series->Corrosion();
    // Starts from the store's current settings so only the two grid spacings change; 150 makes
    // each cell 0.15 m.
    TCorrosionParams settings{};
    store.GetSettings(&settings);
    settings.gridSpacingX = 150;
    settings.gridSpacingY = 150;
    store.SetSettings(settings);
    for (int line = 0; line < 9; ++line)
        for (int position = 0; position < 3; ++position) {
            auto reading = std::make_unique<TCorrosionReading>();
            // 27 readings on 9 lines by 3 positions, all -550 mV except the last one added, which
            // has no value.
            reading->potential = line == 8 && position == 2 ? TCorrosionReading::NoValue : -550;
            store.AddReading(std::move(reading), position, false, line, 0, true, true);
        }
    folder.AppendSeries(std::move(series));

    const QString dir = KvTest::NewTempFolder(QStringLiteral("dxf"));
    // Rows: header, then summary/detail pairs; both series selected.
    ScriptedUi ui;
    // Five rows are the header plus a summary and a detail row for each of the two series. Column
    // 1 from row 1 on selects both, so the cover series brings IdsNonCorrosionDataAmong and only
    // the corrosion series is drawn.
    CRowPairDxfSource source(folder, 5, [](int row, int column) { return column == 1 && row >= 1; });
    CDxfExportCommand command(source);
    command.Run(dir + QStringLiteral("/map.dxf"));
    ASSERT_EQ(Ids(ui), std::vector<StringId>{IdsNonCorrosionDataAmong});
    // With one drawing the chosen name is kept without a number.
    EXPECT_EQ(command.Written(), QStringList{dir + QStringLiteral("/map.dxf")});

    QProcess reader;
    // The script reads the file and prints one JSON object holding the fields checked below; a
    // non-zero exit shows its error output.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KV_SOURCE_DIR "/tests/export/dxf_read.py"), dir + QStringLiteral("/map.dxf")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    EXPECT_EQ(read[QStringLiteral("errors")].toInt(), 0);
    const QJsonObject counts = read[QStringLiteral("counts")].toObject();
    // One SOLID per cell, including the cell without a value.
    EXPECT_EQ(counts[QStringLiteral("SOLID")].toInt(), 27);
    EXPECT_EQ(counts[QStringLiteral("MTEXT")].toInt(), 26 + 4) << "the cell without a value has no text";
    const QJsonArray colours = read[QStringLiteral("solid_colours")].toArray();
    EXPECT_EQ(colours[0].toInt(), 0xFF0000) << "-550 mV on the default scale";
    // The last solid must have a different colour; the reading without a value was the last one
    // added.
    EXPECT_NE(colours[26].toInt(), 0xFF0000);
    // 9 lines at 0.15 m give the 1.350 m in the second label.
    EXPECT_EQ(read[QStringLiteral("labels")].toArray()[1].toString(), QStringLiteral("\\P0.000m / 1.350m"));

    // A drawing that cannot be made is named in the message, and leaves no
    // file.
    ScriptedUi failing;
    CDxfExportCommand again(source);
    // A path inside a folder that does not exist cannot be created, so the drawing fails with the
    // system's reason and leaves no file.
    again.Run(dir + QStringLiteral("/missing/map.dxf"));
    ASSERT_EQ(Ids(failing), (std::vector<StringId>{IdsNonCorrosionDataAmong, IdsFailedExportData}));
    EXPECT_EQ(failing.shown[1].text, QStringLiteral("Failed to export data to %1.\nThis file might have already been "
                                                    "opened.\n\nNo such file or directory")
                                         .arg(dir + QStringLiteral("/missing/map.dxf")));
    // Building the cover series, index 0, returns 0 yet writes no file.
    EXPECT_EQ(BuildSeriesDxf(folder, 0, dir + QStringLiteral("/cover.dxf")), 0);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/cover.dxf")));
}

TEST(DxfExportCommand, DamagedGridSpacingsAreDrawnAsTheMapDrawsThem)
{
    // The cell at position 2 of the only line; its width is the spacing as
    // the map uses it: 1 to 65,535 mm, 1 mm when not finite.
    const struct
    {
        double spacing;
        double cellMetres;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0.001}, {0.0, 0.001},    {-5.0, 0.001},
                 {std::numeric_limits<double>::infinity(), 0.001},  {1e300, 65.535}, {150.0, 0.15}};
    // Zero and -5 reach 1 mm through the lower bound, NaN and infinity through the not-finite
    // rule, and 1e300 is held to the upper bound of 65,535 mm.
    const QString dir = KvTest::NewTempFolder(QStringLiteral("spacing"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spacing);
        CDeviceData folder;
        auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
        CCorrosionData &store = *series->Corrosion();
        TCorrosionParams settings{};
        store.GetSettings(&settings);
        settings.gridSpacingX = c.spacing;
        settings.gridSpacingY = c.spacing;
        store.SetSettings(settings);
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -300;
        store.AddReading(std::move(reading), 2, false, 0, 0, true, true);
        folder.AppendSeries(std::move(series));

        const QString path = dir + QStringLiteral("/map.dxf");
        ASSERT_EQ(BuildSeriesDxf(folder, 0, path), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll().toLower();
        // A damaged spacing must not reach the file as a nan or inf number; lowercasing the text
        // catches either spelling.
        EXPECT_FALSE(text.contains("nan"));
        EXPECT_FALSE(text.contains("inf"));

        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KV_SOURCE_DIR "/tests/export/dxf_read.py"), path});
        ASSERT_TRUE(reader.waitForFinished(60000));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const QJsonArray corners =
            QJsonDocument::fromJson(reader.readAllStandardOutput()).object()[QStringLiteral("first_solid")].toArray();
        ASSERT_EQ(corners.size(), 4);
        // With a 0.15 m cell the first corner sits at x = 0.30 m, and the fourth at x = 0.45 m and
        // y = 0.15 m.
        EXPECT_NEAR(corners[0].toArray()[0].toDouble(), 2 * c.cellMetres, 1e-6);
        EXPECT_NEAR(corners[3].toArray()[0].toDouble(), 3 * c.cellMetres, 1e-6);
        EXPECT_NEAR(corners[3].toArray()[1].toDouble(), c.cellMetres, 1e-6);
    }
}
