// The exports show the busy cursor only while they work: every dialog and
// message box they show (the application's real box) has the normal pointer
// over it.

#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "device/ui/MessageBoxHook.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/ExportBmpDialog.h"
#include "export/ui/ExportCsvDialog.h"
#include "export/ui/FolderCsvSource.h"
#include "export/ui/GraphicExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "export/RgbImage.h"
#include "platform/Registry.h"
#include "platform/UiHooks.h"
#include "tests/export_ui/PlainGrid.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

// The cursor over the application at this moment: "wait" or "normal".
const char *Cursor()
{
    // "wait" only when the top of the override stack is the wait shape; an empty stack or any
    // other shape counts as normal.
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor ? "wait" : "normal";
}

class ExportCursor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh folder, for written files and for paths under a subfolder that
        // does not exist.
        dir = KvTest::NewTempFolder(QStringLiteral("cursor"));
        // The application's wait-cursor hook.
        SetWaitCursorHook([](bool on) {
            // on pushes the wait cursor and off pops it, so TearDown can see whether every push
            // was taken back.
            if (on)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                QApplication::restoreOverrideCursor();
        });
        // The real box: each notes the pointer over it and is answered
        // Ignore where offered, else OK.
        InstallMessageBoxHook();
        // Polls every 10 ms for a visible modal message box, notes the first 20 characters of its
        // text with the cursor over it, then answers it; Ignore lets an export go on past a failed
        // file.
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            seen << QStringLiteral("box %1: ").arg(box->text().left(20)) + QString::fromLatin1(Cursor());
            QAbstractButton *ignore = box->button(QMessageBox::Ignore);
            (ignore != nullptr ? ignore : box->button(QMessageBox::Ok))->click();
        });
        boxes.start(10);
        // The folder holds one corrosion series, "Deck", with a single reading at -300.
        auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
        series->name = QStringLiteral("Deck");
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -300;
        series->Corrosion()->AddReading(std::move(reading), 0, false, 0, 0, true, true);
        folder.AppendSeries(std::move(series));
    }
    void TearDown() override
    {
        // Any override still set means a busy cursor was left on.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "every busy cursor is taken back";
    }

    // Notes the cursor over the options dialog, then presses its Export.
    void PressExportWhenShown()
    {
        // A zero timeout fires once an event loop runs, which here is the options dialog's own
        // modal loop after it shows. The ASSERT inside ends only this lambda.
        QTimer::singleShot(0, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            seen << QStringLiteral("options: ") + QString::fromLatin1(Cursor());
            dialog->findChild<QPushButton *>(QStringLiteral("IDOK"))->click();
        });
    }

    CDeviceData folder;
    QString dir;
    QStringList seen;
    QTimer boxes;
    const HookSlot<WaitCursorHook>::Scoped m_keptCursor = WaitCursorSlot().Keep();
    const HookSlot<MessageBoxHook>::Scoped m_keptBoxes = MessageBoxSlot().Keep();
    const HookSlot<CExportBmpDialog::TFileDialogHook>::Scoped m_keptBmpDialog =
        CExportBmpDialog::FileDialogSlot().Keep();
    const HookSlot<CExportCsvDialog::TFileDialogHook>::Scoped m_keptCsvDialog =
        CExportCsvDialog::FileDialogSlot().Keep();
    const HookSlot<CGraphicExportCommand::TEncodeHook>::Scoped m_keptEncode =
        CGraphicExportCommand::EncodeSlot().Keep();
};

} // namespace

TEST_F(ExportCursor, GraphicsExportIsBusyOnlyWhileItEncodes)
{
    const CRegistry registry(Key);
    // Preset tiles, so the dialog opens on headers only, one file and all data, and Export is
    // pressed unchanged.
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SourceValue), CExportBmpDialog::TileHeadersOnly);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SelectionValue), CExportBmpDialog::TileAll);
    CExportBmpDialog::SetFileDialogHook([this](QWidget *, const QString &, const TWrittenFiles &) {
        seen << QStringLiteral("file dialog: ") + QString::fromLatin1(Cursor());
        // A folder that is not there: the file cannot be written.
        return CExportBmpDialog::TChosenFile{dir + QStringLiteral("/missing/plan.png"), CExportBmpDialog::Png};
    });
    // Stands in for the encoder: it notes the cursor and returns 16 bytes with success, so only
    // the writing fails.
    CGraphicExportCommand::SetEncodeHook([this](const CRgbImage &, int, int, std::vector<std::uint8_t> &bytes) {
        seen << QStringLiteral("encoding: ") + QString::fromLatin1(Cursor());
        bytes.assign(16, 1);
        return true;
    });
    CPlainGrid grid;
    PressExportWhenShown();
    EXPECT_EQ(CGraphicExportCommand(grid).RunInteractive(nullptr), 0);
    // Options and the file question come under the normal pointer, encoding comes under wait, and
    // the failure box appears after the wait cursor is taken back.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("options: normal"), QStringLiteral("file dialog: normal"),
                           QStringLiteral("encoding: wait"), QStringLiteral("box Failed to export dat: normal")}));
}

TEST_F(ExportCursor, CsvExportAsksEveryQuestionWithTheNormalPointer)
{
    const CRegistry registry(Key);
    // Separate files with all data: one numbered file per series.
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::TargetValue), CExportCsvDialog::TileSeparateFiles);
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::SelectionValue), CExportCsvDialog::TileAll);
    CExportCsvDialog::SetFileDialogHook([this](QWidget *, const QString &, const TWrittenFiles &) {
        seen << QStringLiteral("file dialog: ") + QString::fromLatin1(Cursor());
        return dir + QStringLiteral("/Data.csv");
    });
    // The first numbered file is in the way: Abort, Retry or Ignore.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Data1.csv")));
    // A second series whose tables are too large to be written.
    auto huge = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    huge->name = QStringLiteral("Huge");
    // A reading at 70,000,000 besides one at 0 makes this series' tables too large to write.
    for (int position : {0, 70'000'000}) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -100;
        huge->Corrosion()->AddReading(std::move(reading), position, false, 0, 0, true, true);
    }
    folder.AppendSeries(std::move(huge));

    CFolderCsvSource source(folder, {});
    PressExportWhenShown();
    EXPECT_EQ(CCsvExportCommand(source).RunInteractive(nullptr), 0);
    // The box about Data1.csv is answered Ignore, so the export goes on to "Huge", whose box
    // follows.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("options: normal"), QStringLiteral("file dialog: normal"),
                                 QStringLiteral("box Failed to export dat: normal"),
                                 QStringLiteral("box Huge could not be ex: normal")}));
}

TEST_F(ExportCursor, DrawingFailureIsToldWithTheNormalPointer)
{
    // The predicate is true only at row 1, column 1.
    CRowPairDxfSource source(folder, 3, [](int row, int column) { return row == 1 && column == 1; });
    // Run takes the path directly, so there is no options dialog; the missing folder makes the
    // write fail.
    CDxfExportCommand(source).Run(dir + QStringLiteral("/missing/map.dxf"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("box Failed to export dat: normal")});
}
