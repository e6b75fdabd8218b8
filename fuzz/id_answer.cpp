// Arbitrary "@ID@" answers, decoded as the wire's 8-bit text: the parser
// must take fields without reading past the answer, and an accepted answer
// must carry every field it promised.
#include "device/IdAnswer.h"
#include "platform/Ansi.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = Ansi::ToUnicode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    TDeviceInfo info;
    const Device::IdAnswerResult result = Device::ParseIdAnswer(answer, info, 13);
    if (result == Device::IdAnswerResult::Accepted
        && ((info.signature >> 24) != 13 || info.ident.name.isEmpty() || info.osVersion.isEmpty())) {
        std::abort();
    }
    if (Device::FillEmptyFields(answer).contains(QStringLiteral(";;"))) {
        std::abort();
    }
    return 0;
}
