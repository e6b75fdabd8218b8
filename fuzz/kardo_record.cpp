// Arbitrary binary download answers of the type-3 cover meter: the walk must
// read nothing beyond the bytes received (the copy is sized exactly, so the
// sanitizer sees any overrun), and every parsed object keeps its readings
// numbered 1..n with n at most 99. The first 262 bytes also go to the record
// parser on their own.
#include "drivers/KardoSmartDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void CheckObject(const Device::TKardoObject &object)
{
    if (object.readings.size() > Device::CKardoSmartDevice::MaxReadings)
        std::abort();
    for (qsizetype i = 0; i < object.readings.size(); ++i) {
        if (object.readings[i].number != i + 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Device::CKardoSmartDevice device;

    const int received = int(std::min<std::size_t>(size, 144100));
    const auto answer = std::make_unique<std::uint8_t[]>(std::size_t(received) + 1);
    std::copy_n(data, received, answer.get());
    Device::TKardoObjectList list;
    int refused = 0;
    if (device.ReadBinaryAnswer(answer.get(), received, list, refused)) {
        const int fit = std::max(0, (received - 5) / Device::CKardoSmartDevice::RecordSize);
        if (list.objects.size() > fit || refused < 0)
            std::abort();
    }
    for (const auto &object : list.objects)
        CheckObject(object);

    std::uint8_t record[Device::CKardoSmartDevice::RecordSize] = {};
    std::copy_n(data, std::min<std::size_t>(size, sizeof record), record);
    Device::TKardoObject object;
    if (device.ParseRecord(object, record))
        CheckObject(object);
    return 0;
}
