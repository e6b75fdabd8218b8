/*
 * Checks that the export installed by InstallCsvExport is what a grid page's export command runs.
 * The fixture fills a document with a cover and a corrosion series and builds a CTabGrid page on
 * it. It also holds Scoped guards from both hook slots for its whole life. The test sets the
 * dialog's stored choices to one file with all series and has the file dialog hook return a
 * temporary path. It then cancels once and confirms once through PressWhenModal, and compares the
 * written bytes with series text built directly.
 */
#include "app/CsvExportWiring.h"
#include "export/SeriesCsvText.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/ExportCsvDialog.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/Registry.h"
#include "tests/grid/ListFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

class CsvExportWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(KvTest::CoverSeries(QStringLiteral("Deck")));
        series.push_back(KvTest::CorrosionSeries(QStringLiteral("Wall")));
        KvTest::FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        doc.UpdateAllViews(nullptr, -1);
        InstallCsvExport();
    }
    // Builds the reference text for one series of the current folder, with both flags false, as
    // the file's content is compared against it.
    QString Text(int index) const
    {
        QString text;
        AppendSeriesCsvText(*doc.GetCurrentFolder(), index, text, false, false);
        return text;
    }

    // Members are initialised before SetUp runs, so both guards exist before InstallCsvExport sets
    // any hook; declared first, they are destroyed after the page and the document.
    const HookSlot<CTabGrid::TCsvExportHook>::Scoped m_keptExport = CTabGrid::CsvExportSlot().Keep();
    const HookSlot<CExportCsvDialog::TFileDialogHook>::Scoped m_keptDialog = CExportCsvDialog::FileDialogSlot().Keep();
    CDeviceDoc doc;
    std::unique_ptr<CTabGrid> page;
};

// Presses a button of the modal dialog once it runs.
void PressWhenModal(const char *button)
{
    // A zero-delay timer fires only once an event loop turns, which happens inside the modal
    // dialog the caller opens next; the button is found by its object name.
    QTimer::singleShot(0, [button] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    });
}

} // namespace

TEST_F(CsvExportWiring, ExportCommandOfThePageWritesTheChosenFile)
{
    const QString path = KvTest::NewTempFolder(QStringLiteral("wiring")) + QStringLiteral("/Data.csv");
    CRegistry(Key).WriteDword(QString::fromLatin1(CExportCsvDialog::TargetValue), CExportCsvDialog::TileOneFile);
    CRegistry(Key).WriteDword(QString::fromLatin1(CExportCsvDialog::SelectionValue), CExportCsvDialog::TileAll);
    CExportCsvDialog::SetFileDialogHook([&](QWidget *, const QString &, const TWrittenFiles &) { return path; });

    // Cancel makes the command return 1 and write nothing; OK makes it return 0.
    PressWhenModal("IDCANCEL");
    EXPECT_EQ(page->OnExportCsv(), 1);
    EXPECT_FALSE(QFile::exists(path));

    PressWhenModal("IDOK");
    EXPECT_EQ(page->OnExportCsv(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString expected = Text(0) + CCsvExportCommand::Separator() + Text(1);
    // Two mark bytes, then two bytes per UTF-16 unit: expected text of 10 units gives 22 bytes.
    ASSERT_EQ(bytes.size(), 2 + 2 * expected.size());
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), expected.size()), expected);
}
