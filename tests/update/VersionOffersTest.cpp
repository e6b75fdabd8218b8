/*
 * Checks that CVersionOffers builds its update menu from the versions offered through update
 * messages, and that OpenMakerPage sends each maker page to the configured web host through the
 * overridable URL opener. The Offer helper feeds one message with a packed version at a time, so
 * each step builds on the offers left by the steps before it.
 */
#include "platform/ShellOpen.h"
#include "tests/update/OfferSupport.h"
#include "update/MakerPages.h"
#include "update/VersionOffers.h"

#include <gtest/gtest.h>

#include <QList>
#include <QUrl>

namespace {

using namespace OfferSupport;

TEST(VersionOffersTest, MenuItemsFollowTheOffers)
{
    CVersionOffers offers;
    EXPECT_FALSE(offers.HasMenu());
    Offer(offers, UM_APP_VERSION, Version(2, 4, 1, 7));
    EXPECT_EQ(offers.Items(), std::vector<Item>{kApp});
    EXPECT_EQ(offers.MenuTitle(), QStringLiteral("New version available!"));
    // Offering 0 withdraws the application offer, and with nothing else offered the menu
    // disappears.
    Offer(offers, UM_APP_VERSION, 0);
    EXPECT_FALSE(offers.HasMenu());

    // An OS offer alone has its menu too; items keep their order.
    Offer(offers, UM_DEVICE_OS_VERSION, Version(1, 1, 0, 0));
    EXPECT_EQ(offers.Items(), std::vector<Item>{kDeviceOs});
    Offer(offers, UM_APP_VERSION, Version(2, 4, 1, 0));
    // The application item comes first even though the OS version was offered earlier.
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceOs}));
    Offer(offers, UM_DEVICE_APP_VERSION, Version(2, 5, 0, 0));
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceApp, kDeviceOs}));

    // 2.0.0.0 is a version, not "none".
    Offer(offers, UM_APP_VERSION, Version(2, 0, 0, 0));
    EXPECT_EQ(offers.Offer(CVersionOffers::OfferApplication), CVersion::FromParts(2, 0, 0, 0));
    // A message the offers do not handle is reported as not consumed.
    EXPECT_FALSE(offers.OnMessage(UM_DOC_CHANGED, 1, 1));
}

TEST(MakerPagesTest, PagesOpenOnTheWebHostThroughTheOpenerOnly)
{
    QList<QUrl> opened;
    {
        // The override lasts only as long as recordUrls, so the recorded list is compared after
        // the block, once the opener is restored.
        const auto recordUrls = OpenUrlSlot().Override([&](const QUrl &url) {
            opened << url;
            return true;
        });
        SUpdateSettings settings = SUpdateSettings::Defaults();
        settings.webHost = QStringLiteral("www.example.org");
        EXPECT_TRUE(OpenMakerPage(NMakerPage::Home, settings));
        EXPECT_TRUE(OpenMakerPage(NMakerPage::ProductRegistration, settings));
        EXPECT_TRUE(OpenMakerPage(NMakerPage::CustomerFeedback, settings));
        // With no host, OpenMakerPage fails without calling the opener, so only three URLs are
        // recorded.
        settings.webHost.clear();
        EXPECT_FALSE(OpenMakerPage(NMakerPage::Home, settings));
    }
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/")),
                           QUrl(QStringLiteral("https://www.example.org/servicesfeedback/product-registration.html")),
                           QUrl(QStringLiteral("https://www.example.org/servicesfeedback/feedback.html"))}));
}

} // namespace
