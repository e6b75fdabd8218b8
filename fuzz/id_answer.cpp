// Arbitrary "@ID@" answers, decoded as the wire's 8-bit text: the parser
// must take fields without reading past the answer, and an accepted answer
// must carry every field it promised. The first two bytes also choose a
// field table for the drivers' general reader, which must keep the same
// promises for every table.
#include "device/IdAnswer.h"
#include "device/IdFields.h"
#include "platform/Ansi.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = Ansi::ToUnicode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    TDeviceInfo info;
    const Device::IdAnswerResult result = Device::ParseIdAnswer(answer, info, 13);
    if (result == Device::IdAnswerResult::Accepted &&
        ((info.signature >> 24) != 13 || info.ident.name.isEmpty() || info.osVersion.isEmpty())) {
        std::abort();
    }
    if (Device::FillEmptyFields(answer).contains(QStringLiteral(";;"))) {
        std::abort();
    }
    if (size < 2) {
        return 0;
    }
    Device::SIdFieldSpec spec;
    spec.repeatedFill = data[0] & 1;
    spec.dropCommandEcho = data[0] & 2;
    spec.stripDleOk = data[0] & 4;
    spec.skipLeadingSeparator = data[0] & 8;
    spec.fieldCount = data[1] & 0x0F;
    spec.requiredMask = data[1] & 0x10 ? 0xFFFF : 0;
    spec.signatureField = (data[0] >> 4) % 6 - 1;
    spec.serialField = data[1] & 0x20 ? 2 : -1;
    spec.serialPlaceholder = QStringLiteral("XX00-000-0000");
    spec.collapseSeparators = data[1] & 0x40;
    spec.lastOptional = data[1] & 0x80;
    spec.optionalFields = (data[0] >> 4) & 3;
    const QString rest = answer.mid(2);
    Device::SIdFields fields;
    const Device::IdAnswerResult general = Device::ReadIdFields(rest, spec, 0x1A, fields);
    if (fields.fields.size() > spec.fieldCount) {
        std::abort();
    }
    if (general == Device::IdAnswerResult::Accepted) {
        if (fields.fields.size() != spec.fieldCount) {
            std::abort();
        }
        if (spec.signatureField >= 0 && spec.signatureField < spec.fieldCount && (fields.signature >> 24) != 0x1A) {
            std::abort();
        }
        for (const QString &field : fields.fields) {
            if (spec.requiredMask != 0 && field.isEmpty()) {
                std::abort();
            }
        }
    }
    return 0;
}
