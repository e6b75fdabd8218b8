/*
 * Checks that `InstallDxfExport` connects the list page's DXF export command. Before installation
 * the command returns 1. Afterwards, message boxes and the file dialog are replaced by lambdas.
 * Exporting a selection that mixes a cover series and a corrosion series then writes the drawing,
 * shows one notice, and opens only the corrosion series' row. The second test installs the
 * application hooks and uses a scripted save-dialog user. It checks that the only replace question
 * names the drawing actually written, not the name typed.
 */
#include "app/AppHooks.h"
#include "app/DxfExportWiring.h"
#include "export/ui/DxfExportCommand.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/UiHooks.h"
#include "tests/app/AppFixture.h"
#include "tests/export_ui/SaveQuestionUser.h"
#include "tests/grid/ListFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(DxfExportWiring, ExportCommandOfThePageWritesTheCorrosionSeriesAndOpensItsRow)
{
    CDeviceDoc doc;
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(KvTest::CoverSeries(QStringLiteral("Deck")));
    series.push_back(KvTest::CorrosionSeries(QStringLiteral("Wall")));
    KvTest::FillDocument(doc, std::move(series));
    CTabGrid page(nullptr, &doc);
    doc.UpdateAllViews(nullptr, -1);

    // With nothing installed in the slot, the page reports 1 instead of exporting.
    EXPECT_EQ(page.OnExportDxf(), 1) << "nothing installed";
    // The returned guard lives until the test ends. `InstallDxfExport` on the next line fills the
    // same slot.
    const auto keptExport = CTabGrid::DxfExportSlot().Keep();
    InstallDxfExport();

    const QString path = KvTest::NewTempFolder(QStringLiteral("wiring")) + QStringLiteral("/Wall.dxf");
    std::vector<StringId> shown;
    // Every message box is recorded by its string id and answered with 1. Any further box would
    // show up in `shown` at 161.
    const auto boxes = MessageBoxSlot().Override([&](const MessageBoxRequest &box) {
        shown.push_back(box.stringId);
        return 1;
    });
    // The file chooser always returns `path`, whatever the written-files argument holds.
    const auto chooser =
        CDxfExportCommand::FileDialogSlot().Override([&](QWidget *, const TWrittenFiles &) { return path; });

    // Selecting all cells offers both series. The cover series "Deck" is what brings up the single
    // `IdsNonCorrosionDataAmong` notice.
    page.Grid()->SelectAllCells();
    EXPECT_EQ(page.OnExportDxf(), 0);
    EXPECT_EQ(shown, std::vector<StringId>{IdsNonCorrosionDataAmong});
    EXPECT_TRUE(QFile::exists(path));
    // Series 1 ("Wall", the corrosion one) is opened after the export, while series 0 stays
    // closed.
    EXPECT_TRUE(doc.GetCurrentFolder()->IsExpanded(1));
    EXPECT_FALSE(doc.GetCurrentFolder()->IsExpanded(0));
    // The cell at row 3, column 0 must be a detail gripper, and it must be open after the export.
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(page.Grid()->GetCell(3, 0));
    ASSERT_NE(gripper, nullptr);
    EXPECT_TRUE(gripper->IsExpanded());
}

// With the application's own windows the export asks one question, about
// the drawings it writes: not about the name typed, which Save As would
// have asked about first.
TEST(DxfExportWiring, TheOnlyReplaceQuestionNamesTheDrawingsWritten)
{
    // Each case gives how many corrosion series to export, the files already in the folder, the
    // name typed in the save dialog, and the one drawing the replace question must name.
    const struct
    {
        int series;
        QStringList there;
        const char *typed;
        const char *asked; // the drawing named in the one question; empty: none
    } cases[] = {
        {1, {QStringLiteral("Wall.dxf")}, "Wall.dxf", "Wall.dxf"},
        {1, {QStringLiteral("Wall.txt"), QStringLiteral("Wall.dxf")}, "Wall.txt", "Wall.dxf"},
        {2, {QStringLiteral("site.dxf"), QStringLiteral("site-1.dxf")}, "site.dxf", "site-1.dxf"},
        {2, {QStringLiteral("site.dxf")}, "site.dxf", ""},
    };
    // Held for the whole loop, before `InstallApplicationHooks` changes the hooks.
    const AppTest::KeptApplicationHooks kept;
    InstallApplicationHooks();
    // Traced cases: typing "Wall.txt" while "Wall.dxf" exists writes Wall.dxf, so only Wall.dxf is
    // asked about. With two series and "site.dxf" typed, the drawings are site-1.dxf and
    // site-2.dxf. So an existing site-1.dxf is asked about, while an existing site.dxf alone
    // brings no question.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CDeviceDoc doc;
        std::vector<std::unique_ptr<TMeasSeries>> series;
        for (int k = 0; k < c.series; ++k)
            series.push_back(KvTest::CorrosionSeries(QStringLiteral("Wall %1").arg(k + 1)));
        KvTest::FillDocument(doc, std::move(series));
        CTabGrid page(nullptr, &doc);
        doc.UpdateAllViews(nullptr, -1);
        page.Grid()->SelectAllCells();

        const QString dir = KvTest::NewTempFolder(QStringLiteral("asked"));
        for (const QString &name : c.there) {
            // Each pre-existing file holds "old", so a drawing that was not rewritten fails the
            // check at 216.
            QFile file(dir + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        // The scripted user types `c.typed` in `dir` and answers Yes to every question. It records
        // in `asked` each question it sees.
        CSaveQuestionUser user(dir, QString::fromLatin1(c.typed), QMessageBox::Yes);
        EXPECT_EQ(page.OnExportDxf(), 0);
        ASSERT_TRUE(user.typed);
        const QString question =
            dir + u'/' + QString::fromLatin1(c.asked) + QStringLiteral(" already exists.\nDo you want to replace it?");
        // Joining with '|' means a second question would make the strings differ, not just go
        // unnoticed.
        EXPECT_EQ(user.asked.join(u'|').toStdString(), *c.asked == '\0' ? std::string() : question.toStdString());
        for (int k = 1; k <= c.series; ++k) {
            // `section(u'.', 0, 0)` keeps the text before the first dot. For example, "Wall.txt"
            // gives "Wall", and one series then writes "Wall.dxf".
            const QString base = dir + u'/' + QString::fromLatin1(c.typed).section(u'.', 0, 0);
            QFile drawing(c.series == 1 ? base + QStringLiteral(".dxf") : base + QStringLiteral("-%1.dxf").arg(k));
            ASSERT_TRUE(drawing.open(QIODevice::ReadOnly)) << drawing.fileName().toStdString();
            EXPECT_TRUE(drawing.readAll().startsWith("999\r\n"));
        }
    }
}
