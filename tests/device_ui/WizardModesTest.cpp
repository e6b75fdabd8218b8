/*
 * Walks the device-selection sheet in the modes chosen by its third constructor argument. Mode 0
 * opens on the welcome page with four pages. Mode 1 opens on the type page with three pages and
 * offers only allowed types. Mode 2 is driven from the interface page. The chosen type's driver
 * sets the interfaces offered. The welcome page's Express or Custom choice ends up in the stored
 * settings, and whether the result page is final depends on Express and on any further page.
 */
#include "UiFixture.h"

#include "device/ConnWizardSettings.h"
#include "device/ZvDevice.h"
#include "device/ui/DevFoundPage.h"
#include "device/ui/DevSelectPage.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/PortSelectPage.h"
#include "device/ui/WelcomePage.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace Device;

namespace {

class WizardModesTest : public ConnectionTest
{
protected:
    // Back counts as offered only when the button is both visible and enabled.
    static bool BackOffered(CDevSelectSheet &sheet)
    {
        const QAbstractButton *back = sheet.button(QWizard::BackButton);
        return back->isVisible() && back->isEnabled();
    }

    static bool NextEnabled(CDevSelectSheet &sheet)
    {
        const QAbstractButton *next = sheet.button(QWizard::NextButton);
        return next->isVisible() && next->isEnabled();
    }

    static QStringList Items(const QComboBox *list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
        }
        return items;
    }

    // Picks the type by its display text, then presses Next so the sheet moves on to the interface
    // page.
    static void ChooseType(CDevSelectSheet &sheet, const QString &name)
    {
        QComboBox *types = sheet.DevTypePage()->TypeList();
        types->setCurrentIndex(types->findText(name));
        sheet.button(QWizard::NextButton)->click();
    }
};

TEST_F(WizardModesTest, ModeZeroWalksWelcomeTypeInterfaceAndBack)
{
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 0, 0);
    // The stored type is the one shown as Raveruda, so the type list starts on that entry.
    sheet.Settings().deviceType = DevPlatform;
    sheet.SetCaptionSuffix(QStringLiteral(" - 1.0"));
    sheet.show();
    ASSERT_NE(sheet.WelcomePage(), nullptr);
    // In mode 0 the sheet has four pages, starting with the welcome page.
    EXPECT_EQ(sheet.pageIds().size(), 4);
    EXPECT_EQ(sheet.currentPage(), sheet.WelcomePage());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Select and connect the device - 1.0"));
    EXPECT_FALSE(BackOffered(sheet));
    EXPECT_TRUE(NextEnabled(sheet));
    EXPECT_FALSE(sheet.button(QWizard::FinishButton)->isVisible());
    EXPECT_EQ(sheet.WelcomePage()->ExpressChoice()->toolTip(), QStringLiteral("Express Update"));
    EXPECT_EQ(sheet.WelcomePage()->CustomChoice()->toolTip(), QStringLiteral("Custom Update"));

    sheet.button(QWizard::NextButton)->click();
    ASSERT_EQ(sheet.currentPage(), sheet.DevTypePage());
    EXPECT_TRUE(BackOffered(sheet)) << "the type page offers Back in mode 0";
    EXPECT_EQ(sheet.DevTypePage()->TypeList()->currentText(), QStringLiteral("Raveruda"));
    EXPECT_EQ(sheet.DevTypePage()->TypeList()->toolTip(), QStringLiteral("Select the type of the device "));

    // The chosen type's driver decides the interfaces offered...
    ChooseType(sheet, QStringLiteral("Harvolt 3"));
    ASSERT_EQ(sheet.currentPage(), sheet.PortPage());
    EXPECT_TRUE(BackOffered(sheet));
    EXPECT_EQ(Items(sheet.PortPage()->InterfaceList()),
              (QStringList{QStringLiteral("USB"), QStringLiteral("Ethernet"), QStringLiteral("Serial")}));
    ASSERT_NE(sheet.GetDevice(), nullptr);
    EXPECT_EQ(sheet.GetDevice()->GetTypeId(), DevHarvolt3Se);
    EXPECT_EQ(sheet.Settings().deviceType, DevHarvolt3Se);

    // ...and another type replaces the driver.
    sheet.back();
    ChooseType(sheet, QStringLiteral("Raveruda"));
    EXPECT_EQ(Items(sheet.PortPage()->InterfaceList()),
              (QStringList{QStringLiteral("USB"), QStringLiteral("Ethernet")}));
    EXPECT_EQ(sheet.GetDevice()->GetTypeId(), DevPlatform);

    sheet.back();
    sheet.back();
    EXPECT_EQ(sheet.currentPage(), sheet.WelcomePage());
    // Coming back to the welcome page must leave the title with only one suffix.
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Select and connect the device - 1.0"))
        << "showing the page again does not repeat the suffix";
    sheet.reject();
}

TEST_F(WizardModesTest, ExpressOrCustomChoiceGoesIntoTheStoredSettings)
{
    const QString key = QStringLiteral("Software\\Zevrak\\KvTest\\WizardModes");
    for (const bool storedExpress : {true, false}) {
        SCOPED_TRACE(storedExpress);
        // An empty caption id is used, because this test checks only the choices.
        CDevSelectSheet sheet(StringId{}, nullptr, 0, 0);
        sheet.SetExpress(storedExpress);
        sheet.SetExpressChoiceDisabled(!storedExpress);
        sheet.SetCustomChoiceDisabled(storedExpress);
        sheet.show();
        CWelcomePage *page = sheet.WelcomePage();
        EXPECT_EQ(page->ExpressChoice()->isChecked(), storedExpress);
        EXPECT_EQ(page->CustomChoice()->isChecked(), !storedExpress);
        EXPECT_EQ(page->ExpressChoice()->isEnabled(), storedExpress);
        EXPECT_EQ(page->CustomChoice()->isEnabled(), !storedExpress);

        // The caller's disabled choice binds the user, not the program.
        (storedExpress ? page->CustomChoice() : page->ExpressChoice())->setChecked(true);
        sheet.button(QWizard::NextButton)->click();
        // Express is stored as 1, so picking Custom gives 0 and picking Express gives 1.
        EXPECT_EQ(sheet.Settings().express, storedExpress ? 0 : 1);
        // The settings are saved under the key and loaded back into a fresh object, which must
        // hold the same value.
        ASSERT_TRUE(sheet.SaveSettings(key));
        CConnWizardSettings stored;
        ASSERT_TRUE(stored.Load(key));
        EXPECT_EQ(stored.express, storedExpress ? 0 : 1);
        sheet.reject();
    }
}

TEST_F(WizardModesTest, ModeOneStartsOnTheTypePageWithTheAllowedTypes)
{
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 1, 0);
    // Three types are allowed, but the list shows only two names.
    sheet.SetAllowedDeviceTypes({DevUsMc, NTypes(11), DevPlatform});
    // The stored type is not among the allowed ones, so nothing is selected (index -1) and Next
    // stays disabled.
    sheet.Settings().deviceType = DevHarvolt3Se; // not allowed
    sheet.show();
    EXPECT_EQ(sheet.WelcomePage(), nullptr);
    EXPECT_EQ(sheet.pageIds().size(), 3);
    ASSERT_EQ(sheet.currentPage(), sheet.DevTypePage());
    EXPECT_FALSE(BackOffered(sheet));
    QComboBox *types = sheet.DevTypePage()->TypeList();
    EXPECT_EQ(Items(types), (QStringList{QStringLiteral("Raveruda"), QStringLiteral("Ultrak Array")}));
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_FALSE(NextEnabled(sheet)) << "no type chosen, no driver to search with";

    ChooseType(sheet, QStringLiteral("Ultrak Array"));
    ASSERT_EQ(sheet.currentPage(), sheet.PortPage());
    EXPECT_TRUE(BackOffered(sheet)) << "the interface page offers Back in mode 1";
    EXPECT_EQ(Items(sheet.PortPage()->InterfaceList()), QStringList{QStringLiteral("WLAN")});
    sheet.reject();
}

TEST_F(WizardModesTest, ExpressGoesOnFromTheResultPageOnlyWhenFurtherPagesFollow)
{
    // The search finds nothing, so any box it shows is answered with Cancel.
    KvTest::MessageBoxRecorder boxes(IDCANCEL);
    struct Case
    {
        bool express;
        bool extraPage;
        bool finalPage;
    };
    // The result page is not final only when Express is on and another page follows.
    for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.express << ' ' << c.extraPage);
        CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
        sheet.SetDeviceType(DevPlatform);
        sheet.SetExpress(c.express);
        if (c.extraPage) {
            sheet.addPage(new QWizardPage);
        }
        sheet.show();
        // Nothing listens here: the search ends with nothing found.
        CPortSelectPage *port = sheet.PortPage();
        port->InterfaceList()->setCurrentIndex(port->InterfaceList()->findText(QStringLiteral("Ethernet")));
        // Nothing listens at this loopback address, so the search ends on the result page with
        // nothing found.
        port->AddressEdit()->setText(KvTest::LoopbackAddress(90));
        sheet.button(QWizard::NextButton)->click();
        ASSERT_EQ(sheet.currentPage(), sheet.FoundPage());
        EXPECT_EQ(sheet.FoundPage()->isFinalPage(), c.finalPage);
        sheet.reject();
    }
}

} // namespace
