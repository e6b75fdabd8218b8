/*
 * Runs the demo-making program as a child process and checks its output through the program's own
 * readers. The project file and the card folder must open into the same folders and series counts,
 * and the root must hold one cover series per measurement mode, with snapshots on both axes. Cross
 * scans must span a plausible field, and the connection-wizard address must be a loopback one.
 * Each document test keeps its documents in an inner block between InitStreamIO and
 * ShutdownStreamIO, so they are cleared and destroyed before stream IO shuts down.
 */
#include "data/ByteArrayStream.h"
#include "data/CoverTypes.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "device/ConnWizardSettings.h"
#include "device/DeviceTypes.h"
#include "streams/StreamTable.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace {

// Returns the tool's exit code, or -1 when it did not exit normally, so a crash never passes as
// code 0 or 2; a run over 60 seconds also records a failure.
int RunMakeDemo(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(KV_MAKE_DEMO_PROGRAM), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// One "key=seriesCount" string per folder, in the order GetFolders yields them, so comparing two
// lists checks both the folder set and its order; a root with six series gives "\=6".
QStringList FolderCounts(const CDeviceDoc &doc)
{
    QStringList counts;
    for (const auto &[key, folder] : doc.GetFolders()) {
        counts << key + QStringLiteral("=%1").arg(folder->GetSeriesCount());
    }
    return counts;
}

// The demo's project opens, and its card, added file by file as a download
// adds them, gives the same folders and series.
TEST(MakeDemo, ProjectAndCardReadBackThroughTheProgramsReaders)
{
    const QString out = KvTest::NewTempFolder(QStringLiteral("demo"));
    ASSERT_EQ(RunMakeDemo({QStringLiteral("--out"), out}), 0);

    StreamIO::InitStreamIO();
    {
        const QStringList expected{QStringLiteral("\\=6"), QStringLiteral("\\Bridge\\=1"),
                                   QStringLiteral("\\Bridge\\Deck\\=2"), QStringLiteral("\\Garage\\=2")};
        CDeviceDoc project;
        ASSERT_TRUE(project.OpenProject(out + QStringLiteral("/Demo.zvm"), false));
        EXPECT_EQ(FolderCounts(project), expected);
        // The evaluation reads the demo's signals as the bars' covers of about
        // 35 mm that it was made for.
        std::vector<double> covers;
        // Collects every converted cover value from the first four lines of every series in every
        // folder; series without cover data are skipped.
        for (const auto &[key, folder] : project.GetFolders()) {
            for (int i = 0; i < folder->GetSeriesCount(); ++i) {
                const TMeasSeries *series = folder->GetSeries(i);
                if (series->Cover() == nullptr) {
                    continue;
                }
                for (int line = 0; line < 4; ++line) {
                    for (const auto &entry : series->Cover()->ReadingsOf(line)) {
                        double value = 0;
                        // Readings that GetCoverValue cannot evaluate return false and are left
                        // out of the range check.
                        if (folder->GetCoverValue(i, line, entry.first, &value, nullptr)) {
                            covers.push_back(value);
                        }
                    }
                }
            }
        }
        // Requiring more than twenty values keeps the check from passing on a handful; the bounds
        // 25 and 50 bracket the intended value of about 35.
        ASSERT_GT(covers.size(), 20u);
        EXPECT_GE(*std::min_element(covers.begin(), covers.end()), 25.0);
        EXPECT_LE(*std::max_element(covers.begin(), covers.end()), 50.0);

        CDeviceDoc card;
        const QString root = out + QStringLiteral("/card");
        // Walks every file below card/ recursively and feeds each one as an in-memory stream, one
        // by one, as a download would.
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            std::unique_ptr<StreamIO::CIoStream> stream = std::make_unique<CByteArrayStream>(file.readAll());
            // The path relative to card/ is appended to the instrument's measurements folder with
            // slashes turned into backslashes, so card/Bridge/a.krd would become "\SD
            // Card\0D020100\measurements\Bridge\a.krd".
            const QString devicePath =
                QStringLiteral("\\SD Card\\0D020100\\measurements\\") + path.mid(root.size() + 1).replace(u'/', u'\\');
            EXPECT_TRUE(card.AddFile(stream, devicePath, QStringLiteral("DEV_NAME"), false)) << path.toStdString();
        }
        EXPECT_EQ(FolderCounts(card), expected);
        project.Clear();
        card.Clear();
    }
    StreamIO::ShutdownStreamIO();
}

// The demo shows every cover view: a series of each measurement mode, the
// scanning ones with lines along both axes, and all with snapshots that
// carry bar diameters.
TEST(MakeDemo, HoldsEachCoverModeWithBothAxesSnapshotsAndDiameters)
{
    const QString out = KvTest::NewTempFolder(QStringLiteral("demo"));
    ASSERT_EQ(RunMakeDemo({QStringLiteral("--out"), out}), 0);
    StreamIO::InitStreamIO();
    {
        CDeviceDoc project;
        ASSERT_TRUE(project.OpenProject(out + QStringLiteral("/Demo.zvm"), false));
        // Only the root folder is searched; its series must hold modes 0 to 4 exactly once each,
        // as the sorted comparison at the end requires.
        const CDeviceData *root = project.LookupFolder(QStringLiteral("\\"));
        ASSERT_NE(root, nullptr);
        std::vector<int> modes;
        for (int i = 0; i < root->GetSeriesCount(); ++i) {
            const CCovermeterData *cover = root->GetSeries(i)->Cover();
            if (cover == nullptr) {
                continue;
            }
            const int mode = cover->MeasurementMode();
            SCOPED_TRACE(mode);
            modes.push_back(mode);
            int xReadings = 0, yReadings = 0, xSnapshots = 0, ySnapshots = 0, diameters = 0;
            // Lines below CoverXLineCount count as X lines and the rest as Y lines; every snapshot
            // must carry a diameter above zero, so the diameter count must equal the snapshot
            // count.
            for (int line = 0; line < CoverLineCount; ++line) {
                const bool x = line < CoverXLineCount;
                (x ? xReadings : yReadings) += static_cast<int>(cover->ReadingsOf(line).size());
                for (const auto &[position, snapshot] : cover->SnapshotsOf(line)) {
                    ++(x ? xSnapshots : ySnapshots);
                    diameters += snapshot.diameter > 0 ? 1 : 0;
                }
            }
            EXPECT_GT(xSnapshots, 0);
            EXPECT_GT(ySnapshots, 0);
            EXPECT_EQ(diameters, xSnapshots + ySnapshots);
            // Mode 0 only needs snapshots; every other mode must also have readings on both axes.
            if (mode != 0) {
                EXPECT_GT(xReadings, 0);
                EXPECT_GT(yReadings, 0);
            }
        }
        std::sort(modes.begin(), modes.end());
        EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3, 4}));
        project.Clear();
    }
    StreamIO::ShutdownStreamIO();
}

// A cross scan covers a field: its lines lie a few hundred millimetres
// apart (not side by side, which left the view a black block) and each line
// runs across every line of the other axis.
TEST(MakeDemo, CrossLineSeriesSpanAFieldWithLinesAsFarApartAsOnSite)
{
    const QString out = KvTest::NewTempFolder(QStringLiteral("demo"));
    ASSERT_EQ(RunMakeDemo({QStringLiteral("--out"), out}), 0);
    StreamIO::InitStreamIO();
    {
        CDeviceDoc project;
        ASSERT_TRUE(project.OpenProject(out + QStringLiteral("/Demo.zvm"), false));
        int crossSeries = 0;
        // Cross scans are looked for in the root and Garage folders only, and exactly two must be
        // found across them.
        for (const QString &folderPath : {QStringLiteral("\\"), QStringLiteral("\\Garage\\")}) {
            const CDeviceData *folder = project.LookupFolder(folderPath);
            ASSERT_NE(folder, nullptr);
            for (int i = 0; i < folder->GetSeriesCount(); ++i) {
                const CCovermeterData *cover = folder->GetSeries(i)->Cover();
                if (cover == nullptr || cover->MeasurementMode() != 4) {
                    continue;
                }
                ++crossSeries;
                const TCoverEvalSettings &settings = cover->Settings();
                SCOPED_TRACE(folder->GetSeries(i)->name.toStdString());
                EXPECT_GE(settings.lineHeight, 200);
                EXPECT_GE(settings.gridWidth, 200);
                int xLines = 0;
                int yLines = 0;
                double xLength = 0;
                double yLength = 0;
                for (int line = 0; line < CoverLineCount; ++line) {
                    const auto readings = cover->ReadingsOf(line);
                    if (readings.empty()) {
                        continue;
                    }
                    // A line's length is its first-to-last reading position times the position
                    // scale; lines without readings count for neither axis.
                    const double length = (readings.back().first - readings.front().first) * cover->GetPositionScale();
                    if (line < CoverXLineCount) {
                        ++xLines;
                        xLength = std::max(xLength, length);
                    } else {
                        ++yLines;
                        yLength = std::max(yLength, length);
                    }
                }
                // The longest X line must reach across all Y lines: with three Y lines at a grid
                // width of 200, it must be at least (3 - 1) * 200 = 400 long, and the same holds
                // the other way with the line height.
                EXPECT_GE(xLength, (yLines - 1) * settings.gridWidth);
                EXPECT_GE(yLength, (xLines - 1) * settings.lineHeight);
            }
        }
        EXPECT_EQ(crossSeries, 2);
        project.Clear();
    }
    StreamIO::ShutdownStreamIO();
}

// The tool writes the wizard settings that Load reads back here; only a dotted four-part loopback
// address is accepted.
TEST(MakeDemo, PointsTheConnectionWizardAtALoopbackAddressOnly)
{
    ASSERT_EQ(RunMakeDemo({QStringLiteral("--address"), QStringLiteral("127.0.0.42")}), 0);
    Device::CConnWizardSettings settings;
    ASSERT_TRUE(settings.Load(Device::CConnWizardSettings::Key));
    EXPECT_EQ(settings.ipAddress, QStringLiteral("127.0.0.42"));
    EXPECT_EQ(settings.interfaceKind, Device::PortEthernet);

    // Each of these ends with exit code 2, as does a run without arguments: an address outside the
    // loopback range, an octet above 255, a shortened form and a host name.
    for (const char *address : {"192.168.1.5", "127.0.0.256", "127.1", "localhost"}) {
        EXPECT_EQ(RunMakeDemo({QStringLiteral("--address"), QString::fromLatin1(address)}), 2) << address;
    }
    EXPECT_EQ(RunMakeDemo({}), 2);
}

} // namespace
