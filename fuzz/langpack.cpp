// Language packs come from the user's disk: any bytes must give a pack or a
// clear refusal, never a crash or a runaway allocation.
#include "platform/LanguagePack.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const auto pack = LanguagePack::Parse(QByteArrayView(data, static_cast<qsizetype>(size)), &error);
    if (pack) {
        (void)pack->Matches(2, 3);
        for (auto it = pack->Strings().cbegin(); it != pack->Strings().cend(); ++it) {
            if (it->size() > LanguagePack::kMaxTextLength) {
                __builtin_trap();
            }
        }
    } else if (error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
