/*
 * Checks the pure functions behind the port-selection page: turning a port mask into interface
 * entries in a fixed order, picking the entry for an interface, enabling the controls for an
 * interface and scan flag, and turning typed address text into dotted form.
 */
#include "device/DeviceTypes.h"
#include "device/ui/PortSelectLogic.h"

#include <gtest/gtest.h>

using namespace ConnWizard;
using namespace Device;

TEST(PortSelectLogic, InterfacesComeInTheListOrderWhateverTheMask)
{
    const std::vector<SInterfaceEntry> usbEthernet{{PortUsb, IdsPortUsb}, {PortEthernet, IdsPortEthernet}};
    // The mask's bit order does not matter: USB always comes before Ethernet in the result.
    EXPECT_EQ(InterfaceEntries(PortEthernet | PortUsb), usbEthernet);
    const std::vector<SInterfaceEntry> all{
        {PortUsb, IdsPortUsb}, {PortEthernet, IdsPortEthernet}, {PortSerial, IdsPortSerial}, {PortWlan, IdsWlan}};
    // With all four low bits set, every entry appears, still in USB, Ethernet, Serial, WLAN order.
    EXPECT_EQ(InterfaceEntries(0xF), all);
    EXPECT_TRUE(InterfaceEntries(0).empty());

    EXPECT_EQ(InterfaceIndex(usbEthernet, PortEthernet), 1);
    EXPECT_EQ(InterfaceIndex(usbEthernet, PortSerial), 0) << "an interface not offered selects the first";
    // An empty list has no first entry to fall back on, so the index is -1 rather than 0.
    EXPECT_EQ(InterfaceIndex({}, PortUsb), -1);
}

TEST(PortSelectLogic, ControlsFollowTheInterfaceAndTheScanFlag)
{
    struct Case
    {
        int interfaceValue;
        bool scan;
        SPortControls expected; // scan, COM port, IP address, stop
    };
    // Only Serial uses the scan flag: scanning enables scan and stop but not the COM port, and not
    // scanning enables the COM port. Ethernet enables only the IP address, and USB and WLAN enable
    // nothing.
    const Case cases[] = {
        {PortSerial, true, {true, false, false, true}}, {PortSerial, false, {true, true, false, false}},
        {PortUsb, true, {false, false, false, false}},  {PortEthernet, false, {false, false, true, false}},
        {PortWlan, true, {false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.interfaceValue << " scan " << c.scan);
        EXPECT_EQ(PortControlStates(c.interfaceValue, c.scan), c.expected);
    }
}

TEST(PortSelectLogic, AddressTextIsReadLikeAnAddressControl)
{
    EXPECT_EQ(DottedAddress(QStringLiteral("10.0.0.7")), QStringLiteral("10.0.0.7"));
    // Each octet is read as a number, so leading zeros go, e.g. "001" becomes 1.
    EXPECT_EQ(DottedAddress(QStringLiteral("192.168.001.020")), QStringLiteral("192.168.1.20"));
    // An empty octet reads as 0, and a missing fourth octet is filled with 0.
    EXPECT_EQ(DottedAddress(QStringLiteral("10..3")), QStringLiteral("10.0.3.0"));
    EXPECT_EQ(DottedAddress(QString()), QStringLiteral("0.0.0.0"));
    // An octet above 255 becomes 0 while the other octets are kept.
    EXPECT_EQ(DottedAddress(QStringLiteral("300.1.2.3")), QStringLiteral("0.1.2.3"));
}
