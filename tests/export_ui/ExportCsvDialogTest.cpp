/*
 * Tests of the CSV export options dialog and of the tile page it is built on. The dialog tests
 * share a fixture: it deletes the settings file and hooks the file dialog to record each default
 * name and return answer. Buttons are clicked by object name, and stored choices are read back
 * through Stored. The tile page tests build a page directly with SetGroups, grab it to lay it out
 * and render it, and check its geometry, pixels, hover, clicks and keyboard focus. WrapLabel is
 * tested as a plain function of a label and a character count.
 */
#include "export/ui/ExportCsvDialog.h"
#include "export/ui/ExportTilePage.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// The settings key the CSV dialog stores its choices under.
const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

class ExportCsvDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts without stored options.
        const auto location = CRegistry::LocationOf(Key);
        ASSERT_TRUE(location.has_value());
        // Removing the file clears every stored option at once.
        QFile::remove(location->file);
        // Unlike the graphics dialog, this hook returns only a path; there is no file type to
        // choose.
        CExportCsvDialog::SetFileDialogHook([this](QWidget *, const QString &defaultName, const TWrittenFiles &) {
            asked << defaultName;
            return answer;
        });
    }

    static std::uint32_t Stored(const char *name)
    {
        // Starts at 99, so a value that was never written reads as 99; CancelStoresNothing relies
        // on this.
        std::uint32_t value = 99;
        CRegistry(Key).ReadDword(QString::fromLatin1(name), value);
        return value;
    }
    // Clicks at the widget's center.
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    static void ClickTile(CExportCsvDialog &dialog, int id)
    {
        dialog.Page()->grab(); // lays the tiles out
        const QRect tile = dialog.Page()->TileRect(id);
        // Ending here stops only the helper, not the test.
        ASSERT_FALSE(tile.isEmpty());
        QTest::mouseClick(dialog.Page(), Qt::LeftButton, {}, tile.center());
    }

    QStringList asked;
    QString answer;
    // Built with the fixture, before SetUp replaces the hook, and destroyed with it after the
    // test.
    const HookSlot<CExportCsvDialog::TFileDialogHook>::Scoped m_keptDialog = CExportCsvDialog::FileDialogSlot().Keep();
};

} // namespace

TEST_F(ExportCsvDialogTest, DefaultsAndAcceptedName)
{
    // Only the key is given; the other constructor arguments keep their defaults.
    CExportCsvDialog dialog(Key);
    dialog.SetDetailedDataCaption(QStringLiteral("Export detailed cover data"));
    dialog.show();
    EXPECT_EQ(dialog.GetTargetKind(), 0);
    EXPECT_FALSE(dialog.IsAllData());
    // The detailed-data box "30102" starts unchecked and shows the caption set above; box "30104"
    // is hidden.
    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("30102"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("30104"))->isVisible());
    EXPECT_EQ(dialog.findChild<QCheckBox *>(QStringLiteral("30102"))->text(),
              QStringLiteral("Export detailed cover data"));

    answer = QStringLiteral("/site/Data.txt");
    // ".txt" is refused and the dialog stays up; the first question offered the default name.
    Click(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(asked, QStringList{QStringLiteral("DodovoZava Data")});

    answer = QStringLiteral("/site/Data.CSV");
    // ".CSV" is accepted, since the suffix compares without case.
    Click(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(asked.back(), QStringLiteral("/site/Data.txt")); // the refused name is offered again
    EXPECT_EQ(dialog.GetFileName(), QStringLiteral("/site/Data.CSV"));
    // Stored as tile numbers: target kind 0 is stored as 2 and the default data choice as 1; the
    // flags are 0.
    EXPECT_EQ(Stored(CExportCsvDialog::TargetValue), 2u);
    EXPECT_EQ(Stored(CExportCsvDialog::SelectionValue), 1u);
    EXPECT_EQ(Stored(CExportCsvDialog::DetailedValue), 0u);
    EXPECT_EQ(Stored(CExportCsvDialog::RawValue), 0u);
    EXPECT_EQ(Stored(CExportCsvDialog::OpenValue), 0u);
}

TEST_F(ExportCsvDialogTest, StoredFlagsReadOnlyAsOneAndRawDataIsNeverKept)
{
    const CRegistry registry(Key);
    // Preset values, to see how each is read back: raw 1, open 2, detailed 1, target 4.
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::RawValue), 1);
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::OpenValue), 2);
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::DetailedValue), 1);
    registry.WriteDword(QString::fromLatin1(CExportCsvDialog::TargetValue), 4);
    CExportCsvDialog dialog(Key);
    dialog.show();
    // Only 1 counts as set: open was stored as 2 and reads false, while detailed was stored as 1
    // and reads true.
    EXPECT_FALSE(dialog.IsOpenAfterExport());
    EXPECT_TRUE(dialog.IsDetailedData());
    // A stored target of 4 comes back as the clipboard (kind 2), so Export asks for no name.
    Click(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(asked.isEmpty()); // the clipboard needs no file
    EXPECT_EQ(dialog.GetTargetKind(), 2);
    // Raw data is read as 1 but never kept: IsRawData is false and 0 is written back on accept.
    EXPECT_FALSE(dialog.IsRawData());
    EXPECT_EQ(Stored(CExportCsvDialog::RawValue), 0u);
    EXPECT_EQ(Stored(CExportCsvDialog::DetailedValue), 1u);
}

TEST_F(ExportCsvDialogTest, ClipboardTileDisablesTheOpenBox)
{
    CExportCsvDialog dialog(Key);
    dialog.show();
    QCheckBox *open = dialog.findChild<QCheckBox *>(QStringLiteral("30103"));
    // The open box is enabled for a file target, disabled once the clipboard is chosen, and
    // enabled again for separate files.
    EXPECT_TRUE(open->isEnabled());
    ClickTile(dialog, CExportCsvDialog::TileClipboard);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_EQ(dialog.GetTargetKind(), 2);
    ClickTile(dialog, CExportCsvDialog::TileSeparateFiles);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(dialog.GetTargetKind(), 1);
    ClickTile(dialog, CExportCsvDialog::TileAll);
    EXPECT_TRUE(dialog.IsAllData());

    // The state of a disabled box is stored nonetheless.
    open->setChecked(true);
    // The check made before this click survives: open is stored as 1, the clipboard as 4, and the
    // all-data choice as 0.
    ClickTile(dialog, CExportCsvDialog::TileClipboard);
    Click(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")));
    EXPECT_EQ(Stored(CExportCsvDialog::OpenValue), 1u);
    EXPECT_EQ(Stored(CExportCsvDialog::TargetValue), 4u);
    EXPECT_EQ(Stored(CExportCsvDialog::SelectionValue), 0u);
}

TEST_F(ExportCsvDialogTest, CancelStoresNothing)
{
    CExportCsvDialog dialog(Key);
    dialog.show();
    ClickTile(dialog, CExportCsvDialog::TileClipboard);
    // Cancel writes nothing, so the target that was clicked still reads as the 99 of a missing
    // value.
    Click(dialog.findChild<QPushButton *>(QStringLiteral("IDCANCEL")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Stored(CExportCsvDialog::TargetValue), 99u);
}

TEST(ExportTilePage, LabelWrapping)
{
    // A label, the characters allowed on a line, and the two expected lines.
    struct Case
    {
        const char *label;
        int perLine;
        const char *first, *second;
    };
    // With 12, the 12th character is the blank after "object", so the break comes after it and the
    // blank stays on the first line. With 13, the first blank from the 13th character on is the
    // one after "to". "Clipboard" has no blank and fits in 9, so the second line is empty.
    // "Selectiononly" has no blank and is cut hard after 5.
    for (const Case &c :
         {Case{"Each object to a separate file", 12, "Each object ", "to a separate file"},
          Case{"Each object to a separate file", 13, "Each object to ", "a separate file"},
          Case{"Clipboard", 9, "Clipboard", ""}, Case{"Selectiononly", 5, "Selec", "tiononly"},
          // No blank at or after the count: the last one before it.
          Case{"All of it", 8, "All of ", "it"}, Case{"Headers and details", 13, "Headers and ", "details"}}) {
        SCOPED_TRACE(c.label);
        // "All of it" with 8: its blanks are the 4th and 7th characters and none comes from the
        // 8th on, so the break follows the 7th.
        const auto [first, second] = CExportTilePage::WrapLabel(QString::fromUtf8(c.label), c.perLine);
        EXPECT_EQ(first.toStdString(), c.first);
        EXPECT_EQ(second.toStdString(), c.second);
    }
}

TEST(ExportTilePage, HoverAndChoiceFillTilesWithTheirGradients)
{
    CExportTilePage page;
    page.resize(400, 200);
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // One group of two tiles, ids 5 and 6, sharing a blank picture; the empty last field means no
    // preview.
    page.SetGroups({{QStringLiteral("1. Select target"),
                     90,
                     {{5, QStringLiteral("One"), picture}, {6, QStringLiteral("Two"), picture}},
                     {}}});
    // Tile 6 is chosen in group 0 before the page is shown, so the first render draws it as the
    // choice.
    page.SetChoice(0, 6);
    page.show();
    // The first grab lays the tiles out; TileRect is only read after it.
    page.grab();
    const QRect one = page.TileRect(5);
    const QRect two = page.TileRect(6);
    ASSERT_FALSE(one.isEmpty());
    QImage image = page.grab().toImage();
    const QPoint inside(2, 2);
    // Two pixels inside its corner, the untouched tile is plain white; the chosen tile's corner
    // pixel is its border color.
    EXPECT_EQ(image.pixelColor(one.topLeft() + inside), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(two.topLeft()), QColor(153, 222, 253)); // border of the choice

    // Hovering sets HoveredId, and the next grab draws tile 5's corner in the hover color checked
    // below.
    QTest::mouseMove(&page, one.center());
    EXPECT_EQ(page.HoveredId(), 5);
    image = page.grab().toImage();
    EXPECT_EQ(image.pixelColor(one.topLeft()), QColor(216, 240, 250));

    int clicked = -1;
    // The handler's second argument is the tile id. One click both calls the handler and makes
    // tile 5 the choice of group 0.
    page.SetClickHandler([&](int, int id) { clicked = id; });
    QTest::mouseClick(&page, Qt::LeftButton, {}, one.center());
    EXPECT_EQ(clicked, 5);
    EXPECT_EQ(page.Choice(0), 5);
}

// Widths are given for one font: a title that a wider font makes longer
// widens its group and tiles instead of being cut, and the preview group
// takes the rest of the page.
TEST(ExportTilePage, GroupsFitTheirTitlesAndThePreviewFillsThePage)
{
    CExportTilePage page;
    page.resize(700, 200);
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QString title = QStringLiteral("1. What do you want to export?");
    QRect preview;
    // The title group is given 20, far too narrow for its title; the second group has a picture as
    // its preview.
    page.SetGroups(
        {{title, 20, {{5, QStringLiteral("One"), picture}}, {}}, {QStringLiteral("Preview"), 60, {}, picture}});
    // Records the rectangle the page hands over for the preview group.
    page.SetPreviewPainter([&](QPainter &, const QRect &group) { preview = group; });
    page.show();
    page.grab();
    QFont bold = page.font();
    bold.setWeight(QFont::ExtraBold);
    // The tile must be at least as wide as the title drawn in an extra-bold variant of the page
    // font.
    EXPECT_GE(page.TileRect(5).width(), QFontMetrics(bold).horizontalAdvance(title));
    // On a 700-wide page, the preview group reaches past 650 but stays inside the page.
    EXPECT_GT(preview.right(), 650);
    EXPECT_LT(preview.right(), 700);
}

// Without a mouse: Tab reaches each group of tiles, the arrow keys choose
// in it as a click would, and Tab goes on to the controls below.
TEST_F(ExportCsvDialogTest, TheTilesAreReachedWithTabAndChosenWithTheArrowKeys)
{
    CExportCsvDialog dialog(Key);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Key clicks go to the focus widget, so the window must be active before setFocus and Tab take
    // effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QPushButton *cancel = dialog.findChild<QPushButton *>(QStringLiteral("IDCANCEL"));
    ASSERT_NE(cancel, nullptr);
    // Focus starts on Cancel, so the next Tab wraps round to the first control.
    cancel->setFocus();
    // Each key goes to whichever widget holds focus at that moment.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    key(Qt::Key_Tab); // round to the first control: the target group
    EXPECT_EQ(QApplication::focusWidget(), dialog.Page());
    EXPECT_EQ(dialog.GetTargetKind(), 0);
    // Down moves the choice one tile, as a click would.
    key(Qt::Key_Down); // "Each object in a separate file"
    EXPECT_EQ(dialog.GetTargetKind(), 1);
    EXPECT_EQ(dialog.Page()->Choice(0), CExportCsvDialog::TileSeparateFiles);
    // Two more presses from separate files: the first reaches the clipboard and the second has no
    // further tile to go to.
    key(Qt::Key_Down);
    key(Qt::Key_Down); // stops at the last tile, the clipboard
    EXPECT_EQ(dialog.GetTargetKind(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(dialog.GetTargetKind(), 1);

    key(Qt::Key_Tab); // the data group: "All"
    EXPECT_EQ(QApplication::focusWidget(), dialog.Page());
    EXPECT_FALSE(dialog.IsAllData());
    // Up from the data group's default chooses All; the target group keeps its choice.
    key(Qt::Key_Up);
    EXPECT_TRUE(dialog.IsAllData());
    EXPECT_EQ(dialog.GetTargetKind(), 1);

    key(Qt::Key_Tab); // past the preview to the check boxes
    EXPECT_NE(QApplication::focusWidget(), dialog.Page());
    // The preview takes no focus, so Tab lands on a check box.
    EXPECT_NE(qobject_cast<QCheckBox *>(QApplication::focusWidget()), nullptr);
    key(Qt::Key_Tab, Qt::ShiftModifier); // back into the last group
    EXPECT_EQ(QApplication::focusWidget(), dialog.Page());
    // Shift+Tab returns to the data group, and Down leaves All.
    key(Qt::Key_Down);
    EXPECT_FALSE(dialog.IsAllData());
    EXPECT_EQ(dialog.GetTargetKind(), 1);
}
