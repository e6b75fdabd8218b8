#pragma once

// Version offers as the checks post them, and the menu items they make, for
// the tests of the offers and of the tools they start.

#include "update/VersionOffers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace OfferSupport {

using Item = CVersionOffers::SItem;

inline void Offer(CVersionOffers &offers, unsigned id, std::uint64_t version)
{
    const TVersionMessage m = PackVersionMessage(version);
    ASSERT_TRUE(offers.OnMessage(id, m.wParam, m.lParam));
}

constexpr std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    return a << 48 | b << 32 | c << 16 | d;
}

inline const Item kApp{QStringLiteral("Update Kardometer Vada to Version 2.4.1"), 2065};
inline const Item kDeviceApp{QStringLiteral("Update the application of device to version 2.5.0"), 104};
inline const Item kDeviceOs{QStringLiteral("Update the OS of device to version 1.1.0"), 104};

} // namespace OfferSupport
