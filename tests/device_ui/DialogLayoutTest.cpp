/*
 * Checks the layout of the wizard's result page, the measurement browser and the welcome page at
 * two application font sizes, 9 and 14 points, through a parameterized fixture. ScopedFont sets
 * the application font for one test and puts the old one back afterwards. Unclipped decides
 * whether a widget got the room it asks for. Tests that need an instrument start a simulated one,
 * then check sizes, focus, scroll bars and wrapping once the layout has settled.
 */
#include "UiFixture.h"
#include "tests/device/UpfExplorerFixture.h"

#include "device/ZvDevice.h"
#include "device/ui/DevFoundPage.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/PortSelectPage.h"
#include "device/ui/UpfExplorer.h"
#include "device/ui/WelcomePage.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeView>

using namespace Device;

namespace {

// The application font at `points` while it lives.
class ScopedFont
{
public:
    // Keeps the current application font so the destructor can restore it.
    explicit ScopedFont(qreal points) : m_old(QApplication::font())
    {
        QFont font = m_old;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ScopedFont() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

// A widget shows its whole content when it got at least the size it asks
// for; a word-wrapped label needs the height its width asks for.
bool Unclipped(const QWidget *widget)
{
    // A wrapped widget's size hint gives only one shape; its real need depends on its width, so
    // height is checked against heightForWidth.
    if (widget->hasHeightForWidth()) {
        return widget->height() >= widget->heightForWidth(widget->width());
    }
    const QSize hint = widget->sizeHint();
    return widget->width() >= hint.width() && widget->height() >= hint.height();
}

class DialogLayoutTest : public UpfExplorerOnInstrument, public ::testing::WithParamInterface<qreal>
{};

TEST_P(DialogLayoutTest, ResultPageShowsAllTenInformationLinesWithTheListFocused)
{
    const ScopedFont font(GetParam());
    // Each font size uses its own address: 101 below 10 points, 102 otherwise.
    const QString address = KvTest::LoopbackAddress(GetParam() < 10 ? 101 : 102);
    StartInstrument(address);
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Kept so the test can check that the result page does not shrink the sheet.
    const QSize portPageSize = sheet.size();
    CPortSelectPage *port = sheet.PortPage();
    port->InterfaceList()->setCurrentIndex(port->InterfaceList()->findText(QStringLiteral("Ethernet")));
    port->AddressEdit()->setText(address);
    sheet.button(QWizard::NextButton)->click();

    CDevFoundPage *page = sheet.FoundPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsSearching() && page->FoundCount() == 1; }, 20000));
    QTest::qWait(50); // the layout settles
    EXPECT_FALSE(page->BusyIndicator()->isVisible());

    QPlainTextEdit *info = page->InfoEdit();
    // Each of the InfoLines lines is its own block, and the scroll range must stay empty at both
    // font sizes.
    EXPECT_EQ(info->document()->blockCount(), CDevFoundPage::InfoLines);
    EXPECT_FALSE(info->verticalScrollBar()->isVisible());
    EXPECT_EQ(info->verticalScrollBar()->maximum(), 0) << "every line fits in the box";
    // Line ends reach the box as plain newlines only.
    EXPECT_FALSE(info->toPlainText().contains(u'\r'));
    // The one-line status box is as high as its line, not a share of the page.
    EXPECT_LT(page->StatusEdit()->height(), 3 * page->StatusEdit()->fontMetrics().lineSpacing());
    EXPECT_GE(sheet.width(), portPageSize.width());
    EXPECT_GE(sheet.height(), portPageSize.height());

    // The device list holds focus, and the status and info boxes are left out of the Tab order.
    EXPECT_EQ(QApplication::focusWidget(), page->DeviceList());
    EXPECT_FALSE(page->StatusEdit()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(info->focusPolicy() & Qt::TabFocus);
    sheet.reject();
}

TEST_P(DialogLayoutTest, BrowserFollowsTheFontAndRefusesToShrinkBelowItsContent)
{
    const ScopedFont font(GetParam());
    ConnectTo(KvTest::LoopbackAddress(GetParam() < 10 ? 103 : 104),
              {QStringLiteral("Deck_1_1.krd"), QStringLiteral("Long name of the north ramp of the bridge_2_5.kcd")});
    CUpfExplorer dialog(nullptr, listing, QStringLiteral("Software\\Zevrak\\KvTest\\Layout"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.CoverCheck()->setChecked(true);
    dialog.CorrosionCheck()->setChecked(true);

    // Each listed widget must be unclipped and lie wholly inside the dialog, with its geometry
    // mapped from its parent into dialog coordinates. The list must keep room for at least four
    // lines.
    const auto expectUnclipped = [&](const char *when) {
        SCOPED_TRACE(when);
        for (QWidget *widget : std::initializer_list<QWidget *>{dialog.InstructionsLabel(), dialog.SelectAllButton(),
                                                                dialog.DownloadButton(), dialog.CancelButton(),
                                                                dialog.CoverCheck(), dialog.CorrosionCheck()}) {
            EXPECT_TRUE(Unclipped(widget))
                << widget->metaObject()->className() << ' ' << widget->size().width() << 'x' << widget->size().height();
            EXPECT_TRUE(dialog.rect().contains(
                widget->geometry().translated(widget->parentWidget()->mapTo(&dialog, QPoint()))));
        }
        EXPECT_GE(dialog.List()->height(), 4 * dialog.List()->fontMetrics().lineSpacing());
    };
    expectUnclipped("as opened");

    // A 120x100 request is expected to stop at the minimum size, which is taller than 100.
    dialog.resize(120, 100);
    QTest::qWait(20);
    EXPECT_EQ(dialog.size(), dialog.minimumSize()) << "no smaller than its minimum";
    EXPECT_GT(dialog.minimumHeight(), 100);
    expectUnclipped("at its smallest");

    // A wide window gives the names its width, and a cut name its tooltip.
    dialog.resize(760, dialog.height());
    QTest::qWait(20);
    // The first column fills the viewport to within one pixel.
    EXPECT_GE(dialog.List()->header()->sectionSize(0), dialog.List()->viewport()->width() - 1);
    const QModelIndex corrosion = dialog.List()->model()->index(0, 0);
    // The first row's tooltip equals its shown text.
    EXPECT_EQ(corrosion.data(Qt::ToolTipRole), corrosion.data(Qt::DisplayRole));
}

TEST_P(DialogLayoutTest, OpeningChoicesWrapInsteadOfWideningTheWizard)
{
    const ScopedFont font(GetParam());
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 0, 0);
    sheet.show();
    ASSERT_EQ(sheet.currentPage(), sheet.WelcomePage());
    // The width the longest description would need on one line.
    int longest = 0;
    for (const QLabel *label : sheet.WelcomePage()->findChildren<QLabel *>()) {
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(label->text()));
    }
    // A sheet narrower than the longest label's single line shows that the labels wrap; Unclipped
    // then checks the wrapped page still got its height.
    EXPECT_LT(sheet.width(), longest);
    EXPECT_TRUE(Unclipped(sheet.WelcomePage()));
    sheet.reject();
}

// Test names get a suffix from the point size: Pt9 and Pt14.
INSTANTIATE_TEST_SUITE_P(Fonts, DialogLayoutTest, ::testing::Values(9.0, 14.0),
                         [](const auto &info) { return QStringLiteral("Pt%1").arg(int(info.param)).toStdString(); });

} // namespace
