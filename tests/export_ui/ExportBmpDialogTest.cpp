/*
 * Tests of the graphics export options dialog, driven the way a user would drive it. A hooked file
 * dialog records each default name it is offered and answers with the fixture's answer and
 * answerType. Clicks land on tile centers of the dialog's tile page. The chosen options are then
 * read back from the settings key. SetUp deletes the file behind that key, so each test starts
 * from defaults, and a second dialog in the same test starts from what the first one stored.
 */
#include "export/ui/ExportBmpDialog.h"
#include "export/ui/ExportTilePage.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// The settings key the dialog stores its choices under; SetUp finds the file that holds it.
const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

class ExportBmpDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto location = CRegistry::LocationOf(Key);
        ASSERT_TRUE(location.has_value());
        QFile::remove(location->file);
        // Stands in for the file dialog. It notes the default name it was offered and returns
        // whatever answer and answerType hold at that moment, so a test sets them before each
        // click on Export.
        CExportBmpDialog::SetFileDialogHook([this](QWidget *, const QString &defaultName, const TWrittenFiles &) {
            asked << defaultName;
            return CExportBmpDialog::TChosenFile{answer, answerType};
        });
    }

    static std::uint32_t Stored(const char *name)
    {
        // Starts at 99 so that a value ReadDword does not fill reads back as 99 rather than as a
        // real choice.
        std::uint32_t value = 99;
        CRegistry(Key).ReadDword(QString::fromLatin1(name), value);
        return value;
    }
    static void ClickExport(CExportBmpDialog &dialog)
    {
        // Export is found by its object name; clicking it runs the whole accept path, including
        // the file question.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")), Qt::LeftButton);
    }
    static void ClickTile(CExportBmpDialog &dialog, int id)
    {
        dialog.Page()->grab(); // lays the tiles out
        const QRect tile = dialog.Page()->TileRect(id);
        // An ASSERT in a void helper ends only the helper; the id is printed to show which tile
        // was missing.
        ASSERT_FALSE(tile.isEmpty()) << id;
        // Clicking the tile's center lets the page's own hit test pick the tile, as a real click
        // would.
        QTest::mouseClick(dialog.Page(), Qt::LeftButton, {}, tile.center());
    }

    QStringList asked;
    QString answer;
    // With -1 the file type is taken from the suffix of the returned name, as the ".TIF" answer in
    // the first test shows.
    int answerType = -1; // "All files"
    // Built with the fixture, so before SetUp sets the hook, and destroyed with it after the test.
    const HookSlot<CExportBmpDialog::TFileDialogHook>::Scoped m_keptDialog = CExportBmpDialog::FileDialogSlot().Keep();
};

} // namespace

TEST_F(ExportBmpDialogTest, DefaultsAreStoredAndTheExtensionGivesTheType)
{
    CExportBmpDialog dialog(Key, nullptr, true);
    dialog.SetFileName(QStringLiteral("Kardometer Vada Graphic"));
    dialog.show();
    // With nothing stored: source kind 2, target kind 0, not all data, PNG.
    EXPECT_EQ(dialog.GetSourceKind(), 2);
    EXPECT_EQ(dialog.GetTargetKind(), 0);
    EXPECT_FALSE(dialog.IsAllData());
    EXPECT_EQ(dialog.GetFileType(), CExportBmpDialog::Png);

    // Under "All files" a name without a graphic suffix is refused and
    // stays the default of the next question.
    answer = QStringLiteral("/site/plan.txt");
    // ".txt" is no graphic suffix, so the dialog stays open and asks again.
    ClickExport(dialog);
    EXPECT_TRUE(dialog.isVisible());
    answer = QStringLiteral("/site/plan.TIF");
    ClickExport(dialog);
    EXPECT_FALSE(dialog.isVisible());
    // The first question offers the name set by SetFileName; the second offers the refused
    // "/site/plan.txt".
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Kardometer Vada Graphic"), QStringLiteral("/site/plan.txt")}));
    // Suffixes compare without case: ".TIF" gives Tiff.
    EXPECT_EQ(dialog.GetFileType(), CExportBmpDialog::Tiff);
    EXPECT_EQ(dialog.GetFileName(), QStringLiteral("/site/plan.TIF"));
    // Stored values are tile numbers, not kinds: the target kind 0 above is stored as 5.
    EXPECT_EQ(Stored(CExportBmpDialog::SourceValue), 2u);
    EXPECT_EQ(Stored(CExportBmpDialog::TargetValue), 5u);
    EXPECT_EQ(Stored(CExportBmpDialog::SelectionValue), 4u);
    EXPECT_EQ(Stored(CExportBmpDialog::OpenValue), 0u);
}

TEST_F(ExportBmpDialogTest, FileTypesOfNames)
{
    // Case does not matter: bmp gives 0, png 1, jpg or jpeg 2, tif or tiff 3. The result is -1 for
    // a name that is only a suffix ("/a/.png"), a name with no dot, an unknown suffix, or a dot
    // that sits only in a folder part ("/a.png/p").
    const std::pair<const char *, int> cases[] = {{"/a/p.bmp", 0},  {"/a/p.PNG", 1},  {"/a/p.Jpg", 2}, {"/a/p.tif", 3},
                                                  {"/a/p.tiff", 3}, {"/a/p.JPEG", 2}, {"a.png", 1},    {"/a/.png", -1},
                                                  {"/a/png", -1},   {"/a/p.gif", -1}, {"/a.png/p", -1}};
    for (const auto &[name, type] : cases) {
        EXPECT_EQ(CExportBmpDialog::FileTypeOfName(QString::fromLatin1(name)), type) << name;
    }
}

TEST_F(ExportBmpDialogTest, DataOnlyKeepsSeparateFilesAndTheClipboardDisablesOpening)
{
    {
        CExportBmpDialog dialog(Key, nullptr, true);
        dialog.show();
        // Data only forces separate files: afterwards, clicks on one file or on the clipboard
        // leave the target kind at 1, and the target group (group 1) keeps separate files chosen.
        ClickTile(dialog, CExportBmpDialog::TileDataOnly);
        EXPECT_EQ(dialog.GetTargetKind(), 1);
        ClickTile(dialog, CExportBmpDialog::TileOneFile);
        EXPECT_EQ(dialog.GetTargetKind(), 1);
        ClickTile(dialog, CExportBmpDialog::TileClipboard);
        EXPECT_EQ(dialog.GetTargetKind(), 1);
        EXPECT_EQ(dialog.Page()->Choice(1), CExportBmpDialog::TileSeparateFiles);
        EXPECT_EQ(dialog.GetSourceKind(), 3);

        // As-is lifts that rule, so the clipboard tile now takes effect (kind 2).
        ClickTile(dialog, CExportBmpDialog::TileAsIs);
        ClickTile(dialog, CExportBmpDialog::TileClipboard);
        ClickTile(dialog, CExportBmpDialog::TileAll);
        auto *open = dialog.findChild<QCheckBox *>(QStringLiteral("30103"));
        // The box can be checked even while it is disabled under the clipboard target.
        open->setChecked(true);
        EXPECT_FALSE(open->isEnabled());
        ClickExport(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A clipboard target asks for no file name.
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(dialog.GetTargetKind(), 2);
        EXPECT_TRUE(dialog.IsAllData());
        // Open is stored as 1 even though its box was disabled, source as 1 (as-is), target as 7
        // and selection as 3.
        EXPECT_EQ(Stored(CExportBmpDialog::OpenValue), 1u);
        EXPECT_EQ(Stored(CExportBmpDialog::SourceValue), 1u);
        EXPECT_EQ(Stored(CExportBmpDialog::TargetValue), 7u);
        EXPECT_EQ(Stored(CExportBmpDialog::SelectionValue), 3u);
    }
    // The next dialog starts from the stored choices; without the data-only
    // offer its tile is not there.
    CExportBmpDialog next(Key, nullptr, false);
    // With false, data only is not offered. The dialog starts from the stored source 1 and open
    // flag, and the stored clipboard target keeps the open box disabled.
    next.show();
    EXPECT_EQ(next.GetSourceKind(), 1);
    EXPECT_TRUE(next.IsOpenAfterExport());
    next.Page()->grab();
    EXPECT_TRUE(next.Page()->TileRect(CExportBmpDialog::TileDataOnly).isEmpty());
    EXPECT_FALSE(next.findChild<QCheckBox *>(QStringLiteral("30103"))->isEnabled());
}
