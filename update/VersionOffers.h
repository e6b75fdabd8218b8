#pragma once

#include "platform/AppMessages.h"
#include "streams/Version.h"

#include <QString>

#include <vector>

// The versions the update checks offer, and the "New version available!"
// menu they make: which items it holds, with which texts and commands. The
// main window keeps one and rebuilds its menu from it.
class CVersionOffers
{
public:
    enum NOffer { OfferApplication, OfferDeviceApplication, OfferDeviceOs, OfferCount };

    static constexpr int CheckForUpdatesCommand = 2065;
    static constexpr int UpdateDeviceCommand = 104;

    struct SItem
    {
        QString text;
        int command = 0;
        bool operator==(const SItem &) const = default;
    };

    // A version message (UM_APP_VERSION, UM_DEVICE_APP_VERSION,
    // UM_DEVICE_OS_VERSION) sets its offer; zeros withdraw it. False for
    // any other message.
    bool OnMessage(unsigned id, WParam wParam, LParam lParam);

    void SetOffer(NOffer offer, const CVersion &version);
    CVersion Offer(NOffer offer) const { return m_offers[offer]; }
    // After the upgrade tool started: the instrument's offers are spent.
    void ClearDeviceOffers();

    // The menu exists while any offer is pending.
    bool HasMenu() const;
    QString MenuTitle() const;
    // Application, instrument application, instrument OS; pending ones only.
    std::vector<SItem> Items() const;

private:
    CVersion m_offers[OfferCount];
};
