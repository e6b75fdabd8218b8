// Arbitrary received lines of the newer cover meter's download: the walk
// must stay within the bytes received, never give an object number twice,
// and take exactly one reading per line when it reports success.
#include "drivers/KardoLiveDevice.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int lineCount = data[0];
    // An exact copy, so that a read past the received bytes is caught.
    const std::size_t received = size - 1;
    std::unique_ptr<char[]> bytes(new char[received ? received : 1]);
    for (std::size_t i = 0; i < received; ++i)
        bytes[i] = char(data[i + 1]);
    Device::CKardoSmartDevice::TObjectList list;
    const bool complete =
        Device::CKardoLiveDevice::ReadLines(QByteArrayView(bytes.get(), qsizetype(received)), lineCount, {}, list);
    std::set<std::uint16_t> numbers;
    qsizetype readings = 0;
    for (const auto &object : list.objects) {
        if (!numbers.insert(object.info.objectNumber).second || object.readings.isEmpty())
            std::abort();
        for (const auto &reading : object.readings) {
            if (reading.rawDiameter > Device::CKardoLiveDevice::MaxRawDiameter)
                std::abort();
        }
        readings += object.readings.size();
    }
    if (readings > lineCount || (complete && readings != lineCount))
        std::abort();
    return 0;
}
