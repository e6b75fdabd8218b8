// Every export writes its file the same safe way: a link at the chosen name
// keeps pointing at the file it names, an old file keeps its permissions,
// and a save killed on the way leaves nothing once the next save is done.

#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "data/SafeSave.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/FolderCsvSource.h"
#include "export/ui/GraphicExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "export/ui/SeriesDxf.h"
#include "streams/FileStream.h"
#include "tests/export_ui/PlainGrid.h"
#include "tests/support/ChildBody.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

mode_t ModeOf(const QString &path)
{
    struct stat st
    {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

// One corrosion series of three readings.
void FillFolder(CDeviceData &folder)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    series->name = QStringLiteral("Deck");
    for (int position = 0; position < 3; ++position) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -300;
        series->Corrosion()->AddReading(std::move(reading), position, false, 0, 0, true, true);
    }
    folder.AppendSeries(std::move(series));
}

// The child's part of a killed drawing save: exports the series to the
// drawing named by the first argument, says so once the first bytes reached
// the temporary file, and waits to be killed. The temporary file gets a
// name, as on a file system without unnamed files.
int SaveDrawingAndStall(const QStringList &arguments)
{
    class CStalling : public StreamIO::CFileStream
    {
    public:
        explicit CStalling(const QString &name)
            : CFileStream(name, StreamIO::OpenRead | StreamIO::OpenWrite | StreamIO::CreateNew)
        {
        }
        std::uint32_t Write(const void *buffer, std::uint32_t count) override
        {
            CFileStream::Write(buffer, count);
            KvTest::Say("first bytes written");
            for (;;)
                ::pause();
        }
    };
    CDeviceData folder;
    FillFolder(folder);
    SafeSave::SetStreamOpener([](const QString &name) { return std::make_unique<CStalling>(name); });
    BuildSeriesDxf(folder, 0, arguments.value(0));
    return 1;
}
const KvTest::ChildBody saveDrawingAndStall("SaveDrawingAndStall", &SaveDrawingAndStall);

class ExportSaveTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = KvTest::NewTempFolder(QStringLiteral("targets"));
        FillFolder(folder);
    }

    // The exports, each writing the file at `path` (its name ends in the
    // export's own extension).
    struct TExport
    {
        const char *name;
        const char *extension;
        std::function<void(ExportSaveTargets &, const QString &path)> run;
        QByteArray magic; // the new file begins with these bytes
    };
    static std::vector<TExport> Exports()
    {
        return {
            {"CSV", "csv",
             [](ExportSaveTargets &t, const QString &path) {
                 CFolderCsvSource source(t.folder, {true});
                 CCsvExportCommand command(source);
                 TCsvExportOptions options;
                 options.fileName = path;
                 command.Run(options);
             },
             QByteArray("\xFF\xFE", 2)},
            {"graphic", "png",
             [](ExportSaveTargets &, const QString &path) {
                 CPlainGrid grid;
                 TGraphicExportOptions options;
                 options.source = TGraphicExportOptions::HeadersOnly;
                 options.all = true;
                 options.fileType = 1;
                 options.fileName = path;
                 CGraphicExportCommand(grid).Run(options);
             },
             QByteArray("\x89PNG")},
            {"DXF", "dxf",
             [](ExportSaveTargets &t, const QString &path) {
                 CRowPairDxfSource source(t.folder, 3, [](int row, int column) { return row == 1 && column == 1; });
                 CDxfExportCommand(source).Run(path);
             },
             QByteArray("999\r\n")},
        };
    }

    CDeviceData folder;
    QString dir;
    const HookSlot<SafeSave::TStreamOpener>::Scoped m_keptOpener = SafeSave::StreamOpenerSlot().Keep();
};

} // namespace

TEST_F(ExportSaveTargets, LinksStayLinksAndOldFilesKeepTheirMode)
{
    KvTest::MessageBoxRecorder boxes;
    for (const TExport &e : Exports()) {
        SCOPED_TRACE(e.name);
        const QString ext = QString::fromLatin1(e.extension);
        // A link at the chosen name: the file it names gets the export.
        const QString real = dir + QStringLiteral("/real.") + ext;
        const QString link = dir + QStringLiteral("/link.") + ext;
        WriteAll(real, "old");
        ASSERT_TRUE(QFile::link(real, link));
        e.run(*this, link);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(ReadAll(real).startsWith(e.magic)) << ReadAll(real).left(8).toHex().toStdString();

        // An old file readable by its group only stays so.
        const QString kept = dir + QStringLiteral("/kept.") + ext;
        WriteAll(kept, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
        e.run(*this, kept);
        EXPECT_TRUE(ReadAll(kept).startsWith(e.magic));
        EXPECT_EQ(ModeOf(kept) & 07777, 0640u);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden);
    EXPECT_EQ(left.size(), 9) << left.join(u' ').toStdString();
}

TEST_F(ExportSaveTargets, KilledDrawingSaveLeavesNothingAfterTheNextSave)
{
    const QString path = dir + QStringLiteral("/map.dxf");
    WriteAll(path, "old drawing");
    {
        KvTest::ChildProcess child;
        ASSERT_TRUE(KvTest::StartChildBody(child, "SaveDrawingAndStall", {path}));
        ASSERT_EQ(child.ReadLine(60000), QByteArray("first bytes written"));
        child.Kill();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old drawing"));
    ASSERT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the dead writer's file";

    ASSERT_EQ(BuildSeriesDxf(folder, 0, path), 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("map.dxf")});
    EXPECT_TRUE(ReadAll(path).startsWith("999\r\n"));
}
