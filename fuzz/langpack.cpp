// Language packs come from the user's disk: any bytes must give a pack or a
// clear refusal, never a crash or a runaway allocation.
#include "platform/LanguagePack.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const auto pack = LanguagePack::Parse(QByteArrayView(data, static_cast<qsizetype>(size)), &error);
    if (pack) {
        (void)pack->Matches(2, 3);
        // A recorded name that passes the check names a file in the pack's own folder.
        const QString recorded = pack->VersionText(QStringLiteral("OriginalFileName"));
        if (!recorded.isEmpty() && LanguagePack::IsPlainRecordedName(recorded)) {
            const QString folder = QStringLiteral("/packs/");
            const QString joined = QDir::cleanPath(folder + recorded);
            if (!joined.startsWith(folder) || joined.indexOf(u'/', folder.size()) >= 0 || recorded.contains(u'\\')) {
                __builtin_trap();
            }
        }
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
