/*
 * Holds the decisions of the connection wizard's interface page apart from its widgets: which
 * interfaces a port mask offers, which entry to select, which settings controls are usable and how
 * address text is normalised.
 */
#include "device/ui/PortSelectLogic.h"

#include "device/DeviceTypes.h"
#include "resources/StringIds.h"

#include <QStringList>

namespace ConnWizard {

std::vector<SInterfaceEntry> InterfaceEntries(std::uint32_t portMask)
{
    // The list keeps this fixed order filtered by the mask bits; a mask with none of these bits
    // gives an empty list.
    static constexpr SInterfaceEntry order[] = {
        {Device::PortUsb, IdsPortUsb},
        {Device::PortEthernet, IdsPortEthernet},
        {Device::PortSerial, IdsPortSerial},
        {Device::PortWlan, IdsWlan},
    };
    std::vector<SInterfaceEntry> out;
    for (const SInterfaceEntry &entry : order) {
        if (portMask & std::uint32_t(entry.value)) {
            out.push_back(entry);
        }
    }
    return out;
}

int InterfaceIndex(const std::vector<SInterfaceEntry> &entries, int interfaceValue)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == interfaceValue) {
            return int(i);
        }
    }
    return entries.empty() ? -1 : 0;
}

SPortControls PortControlStates(int interfaceValue, bool scanOn)
{
    SPortControls controls;
    // For Serial the scan box is usable and its state chooses between the COM number (scan off)
    // and stop-after-first (scan on). Ethernet enables only the address. Any other value, USB and
    // WLAN included, leaves every control off.
    switch (interfaceValue) {
    case Device::PortSerial:
        controls.scan = true;
        controls.comPort = !scanOn;
        controls.stop = scanOn;
        break;
    case Device::PortEthernet: controls.ipAddress = true; break;
    default: break;
    }
    return controls;
}

QString DottedAddress(const QString &text)
{
    const QStringList fields = text.split(u'.');
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = i < fields.size() ? fields[i].trimmed().toInt(&ok) : 0;
        out << QString::number(ok && value >= 0 && value <= 255 ? value : 0);
    }
    return out.join(u'.');
}

} // namespace ConnWizard
