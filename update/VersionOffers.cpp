/*
 * Keeps one pending version per offer and turns the non-empty ones into menu items. Version
 * messages and direct calls set the offers, and HasMenu and Items derive everything from the
 * stored versions.
 */
#include "update/VersionOffers.h"

#include "platform/StringTable.h"

namespace {

// Texts of the items, in menu order.
constexpr StringId kItemText[CVersionOffers::OfferCount] = {
    IdsUpdateKardometerVadaVersion, IdsUpdateApplicationDeviceVersion, IdsUpdateOSDeviceVersion};
constexpr StringId kMenuTitle = IdsNewVersionAvailable;

} // namespace

bool CVersionOffers::OnMessage(unsigned id, WParam wParam, LParam lParam)
{
    NOffer offer;
    switch (id) {
    case UM_APP_VERSION: offer = OfferApplication; break;
    case UM_DEVICE_APP_VERSION: offer = OfferDeviceApplication; break;
    case UM_DEVICE_OS_VERSION: offer = OfferDeviceOs; break;
    default: return false;
    }
    // The two message words are unpacked into one version value; an empty version leaves that
    // offer out of Items.
    SetOffer(offer, CVersion::FromValue(UnpackVersionMessage(wParam, lParam)));
    return true;
}

void CVersionOffers::SetOffer(NOffer offer, const CVersion &version)
{
    m_offers[offer] = version;
}

void CVersionOffers::ClearDeviceOffers()
{
    m_offers[OfferDeviceApplication] = {};
    m_offers[OfferDeviceOs] = {};
}

bool CVersionOffers::HasMenu() const
{
    return !Items().empty();
}

QString CVersionOffers::MenuTitle() const
{
    return LoadPlatformString(kMenuTitle);
}

std::vector<CVersionOffers::SItem> CVersionOffers::Items() const
{
    std::vector<SItem> items;
    // Items follow the enum order, and kItemText is indexed by that order, so both must stay the
    // same. Only the application offer gets CheckForUpdatesCommand; both instrument offers get
    // UpdateDeviceCommand.
    for (int offer = 0; offer < OfferCount; ++offer) {
        if (!m_offers[offer].IsEmpty()) {
            items.push_back({FormatTableText(LoadPlatformString(kItemText[offer]), {m_offers[offer].ToString(3)}),
                             offer == OfferApplication ? CheckForUpdatesCommand : UpdateDeviceCommand});
        }
    }
    return items;
}
