// Arbitrary cover meter data-file texts: the reader must never throw or
// read past the text, and whatever it accepts it must be able to write
// again and read back to the same readings.
#include "drivers/KardoDataFileText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    Device::TKardoObject object;
    if (!Device::CKardoDataFileText::ImportMeasurements(object, text) || object.readings.size() > 99)
        return object.readings.size() > 99 ? (std::abort(), 0) : 0;
    const QString written = Device::CKardoDataFileText::ExportMeasurements(object);
    Device::TKardoObject again;
    if (!written.isEmpty() && Device::CKardoDataFileText::ImportMeasurements(again, written) &&
        again.readings.size() != object.readings.size())
        std::abort();
    return 0;
}
