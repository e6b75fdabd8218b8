// Arbitrary bodies as token and error replies of the workspace service: the
// readers must not fail on any of them, a token comes only from a JSON
// object, and an error reply without a code always yields a message.
#include "device/ServerReplies.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> token = Device::ReadTokenReply(body);
    if (token && !body.trimmed().startsWith('{')) {
        std::abort();
    }
    const std::map<QString, QString> known{{QStringLiteral("K"), QStringLiteral("known")}};
    const QString message = Device::ReadErrorReply(body, known);
    if (message.isEmpty() && !body.isEmpty() && !body.contains("code")) {
        std::abort();
    }
    return 0;
}
