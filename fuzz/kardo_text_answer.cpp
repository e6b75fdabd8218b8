// Arbitrary text download answers of the type-3 cover meter: the walk must
// never throw, never take more objects than the answer announces (at most
// 500), and stop at the text's first NUL.
#include "drivers/KardoSmartDevice.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Device::CKardoSmartDevice device;

    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    Device::TKardoObjectList list;
    int refused = 0;
    if (device.ReadTextAnswer(answer, list, refused) && list.objects.size() + refused > 500)
        std::abort();
    for (const auto &object : list.objects) {
        if (object.readings.size() > 99)
            std::abort();
    }
    // Nothing behind a NUL counts.
    const qsizetype nul = answer.indexOf('\0');
    if (nul >= 0) {
        Device::TKardoObjectList cut;
        int cutRefused = 0;
        device.ReadTextAnswer(answer.left(nul), cut, cutRefused);
        if (cut.objects.size() != list.objects.size() || cutRefused != refused)
            std::abort();
    }
    return 0;
}
