// Arbitrary answers to the classic drivers' identification: the first byte
// chooses the driver, the rest is what the instrument says, in order. An
// accepted identity must carry the driver's family code and its required
// fields; the listening driver of type 39 reads at most 50 bytes.
#include "FuzzLink.h"

#include "drivers/ClassicTextDevice.h"
#include "drivers/Harvolt3SeDevice.h"
#include "drivers/HumitrackDevice.h"
#include "drivers/LongFrameDevice.h"
#include "drivers/RegisterDrivers.h"

#include "device/IdAnswer.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

bool FamilyMatches(const QString &signature, std::uint8_t family)
{
    std::uint32_t value = 0;
    return Device::ReadHex32(signature, value) && (value >> 24) == family;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool registered = [] {
        Device::RegisterClassicDrivers();
        return true;
    }();
    (void)registered;
    static constexpr std::array<Device::NTypes, 12> types{
        Device::DevHarvolt3Se, Device::DevSpinett,   Device::DevRikosch,     Device::DevPaperRikosch,
        Device::DevGalvastor2, Device::DevUltrakLab, Device::DevOhmivex,     Device::DevPhenolix,
        Device::DevPullmax,    Device::DevVevaVar,   Device::DevRockRikosch, Device::DevHumitrack};
    if (size < 1) {
        return 0;
    }
    const Device::NTypes type = types[data[0] % types.size()];
    std::unique_ptr<Device::CZvDevice> driver(Device::CreateDevice(type));
    if (!driver || !driver->Attach(new FuzzLink(data + 1, size - 1), Device::PortSerial)) {
        std::abort();
    }
    TDeviceIdent ident;
    const bool identified = driver->Identify(ident);
    driver->GetInfoText();
    const std::uint8_t family = driver->GetFamilyCode();
    if (auto *text = dynamic_cast<Device::CClassicTextDevice *>(driver.get())) {
        if (identified && type != Device::DevHumitrack) {
            if (ident.appVersion.isEmpty()) {
                std::abort();
            }
            Device::CContents contents;
            if (!text->GetContents(contents) || contents.Count() != 1) {
                std::abort();
            }
        }
    } else if (auto *longFrame = dynamic_cast<Device::CLongFrameDevice *>(driver.get())) {
        TBootDeviceIdent record;
        longFrame->GetIdentityRecord(record);
        if (identified && (!FamilyMatches(record.signature, family) || record.hwRevision.isEmpty())) {
            std::abort();
        }
    } else if (auto *tester = dynamic_cast<Device::CHarvolt3SeDevice *>(driver.get())) {
        THarvolt3Ident record;
        tester->GetIdentityRecord(record);
        if (identified && (!FamilyMatches(record.signature, family) || record.timezoneId.isEmpty())) {
            std::abort();
        }
    }

    // The listening reader on the raw bytes: never more than 50 of them.
    std::size_t taken = 0;
    Device::CHumitrackDevice::HearsReadings([&](char &c) {
        if (taken >= size) {
            return false;
        }
        c = char(data[taken++]);
        return true;
    });
    if (taken > 50) {
        std::abort();
    }
    return 0;
}
