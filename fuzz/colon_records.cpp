// Arbitrary ":"-record texts: the reader must find where the records begin
// and take each record without reading past it, and a record it accepts
// holds exactly the data its count announced.
#include "device/ColonRecords.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of exactly the input, so that reading past it is caught.
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype pos = Device::ColonRecordsStart(text);
    if (pos < 0) {
        pos = 0;
    }
    while (pos < text.size()) {
        qsizetype end = text.indexOf("\r\n:", pos);
        if (end < 0) {
            end = text.size();
        }
        Device::SColonRecord record;
        if (Device::ReadColonRecord(QByteArrayView(text).sliced(pos, end - pos), record) &&
            (record.data.size() != record.Count() || end - pos < 12 + 2 * qsizetype(record.Count()))) {
            std::abort();
        }
        pos = end + 3;
    }
    return 0;
}
