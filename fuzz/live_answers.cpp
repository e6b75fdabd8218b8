// Arbitrary answers to the live instruments' readers. The first byte picks
// the reader: the identity object (JSON), the battery text, a frame answer
// read into a small buffer, or a whole identification of a WLAN instrument
// or of an instrument behind a radio module with its module (and
// receiver) queries.
// None may read past its input or its buffer, and what they accept must
// keep their promises.
#include "FuzzLink.h"
#include "InstantClock.h"

#include "drivers/GPRLiveDevice.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/GlossLiveDevice.h"
#include "drivers/PileIntegLiveDevice.h"
#include "drivers/UsMcDevice.h"

#include "device/Clock.h"
#include "device/DeviceRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

template <class Driver>
void IdentifyOver(const std::uint8_t *data, std::size_t size, Driver &driver)
{
    driver.Attach(new FuzzLink(data, size), Device::PortSerial);
    TDeviceIdent ident;
    driver.Identify(ident);
    driver.GetInfoText();
    QString query;
    driver.GetInfoQuery(query);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static InstantClock clock;
    const auto instant = Device::Clock::ClockSlot().Override(&clock);
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0] % 7;
    ++data;
    --size;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    switch (choice) {
    case 0: {
        Device::CGPRLiveDevice driver(3);
        const nlohmann::json value =
            nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        driver.ParseJsonIdentity(value);
        Device::TLiveBatteryInfo battery;
        if (driver.GetBatteryInfo(battery) && (battery.capacity == 0 || battery.status.isEmpty())) {
            std::abort();
        }
        break;
    }
    case 1: {
        int state = 0, level = 0, voltage = 0, current = 0;
        QString text;
        if (Device::CUsMcDevice::ReadBatteryText(bytes, state, text, level, voltage, current) &&
            (state < 1 || state > 4 || level < 0 || level > 100 || voltage < 0 || voltage > 50000 || current < -5000 ||
             current > 5000)) {
            std::abort();
        }
        break;
    }
    case 2: {
        Device::CUsMcDevice driver(3);
        driver.Attach(new FuzzLink(data, size), Device::PortSerial);
        std::uint8_t buffer[24] = {};
        int length = -1;
        const int capacity = size > 0 ? 1 + data[0] % 24 : 24;
        driver.ReadLiveAnswer(buffer, length, capacity, 10);
        if (length < 0 || length > capacity) {
            std::abort();
        }
        break;
    }
    case 3: {
        Device::CGPRLiveDevice driver(3);
        IdentifyOver(data, size, driver);
        if (driver.IsIdentified() && (driver.GetSignatureNumber() >> 24) != driver.GetFamilyCode()) {
            std::abort();
        }
        break;
    }
    case 4: {
        Device::CGlossLiveDevice driver;
        IdentifyOver(data, size, driver);
        break;
    }
    case 5: {
        Device::CPileIntegLiveDevice driver;
        IdentifyOver(data, size, driver);
        break;
    }
    default: {
        Device::CGPSLiveDevice driver;
        IdentifyOver(data, size, driver);
        break;
    }
    }
    return 0;
}
