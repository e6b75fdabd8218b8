// Arbitrary answers to the type-3 cover meter's service exchanges and its
// raw register reads. The first byte picks the exchange, the rest is what
// the instrument says, in order. A raw block is only accepted whole, and
// nothing may read past the answer or the caller's 44 bytes.
#include "FuzzLink.h"
#include "InstantClock.h"

#include "drivers/KardoSmartDevice.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static InstantClock clock;
    Device::Clock::SetClock(&clock);
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0] % 4;
    Device::CKardoSmartDevice driver;
    if (!driver.Attach(new FuzzLink(data + 1, size - 1), Device::PortSerial)) {
        std::abort();
    }
    switch (choice) {
    case 0: {
        // Exactly the promised size, so that a longer copy is caught.
        std::vector<std::uint8_t> block(Device::CKardoSmartDevice::RawBlockSize);
        driver.ReadRawBlock(block.data());
        break;
    }
    case 1: driver.PulseRawRegister(); break;
    case 2:
        driver.QueryTextCommand();
        driver.QueryStatusByte();
        driver.QueryReady();
        driver.RunAndWait();
        break;
    default: {
        QString loader;
        driver.QueryUpdateIdentity(loader);
        TDeviceIdent ident;
        driver.Identify(ident);
        driver.GetInfoText();
        break;
    }
    }
    return 0;
}
