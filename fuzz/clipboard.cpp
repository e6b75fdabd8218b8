// The clipboard may hold anything under the program's type: another
// version's stream, another program's bytes, a length word that lies.
// Pasting must take all the series or none, without a crash, a hang or a
// leak, and "Paste" must be offered only for what can be read at all.
#include "data/ByteArrayStream.h"
#include "data/DeviceDoc.h"
#include "QuietDocument.h"
#include "data/DocumentHooks.h"
#include "streams/StreamTable.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

QByteArray &Clipboard()
{
    static QByteArray entry;
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        DocumentHooks hooks;
        hooks.clipboardData = [](const QString &) { return std::optional<QByteArray>(Clipboard()); };
        StartQuietDocument(std::move(hooks));
        return true;
    }();
    (void)started;
    Clipboard() = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    CDeviceDoc doc;
    std::unique_ptr<StreamIO::CIoStream> none;
    doc.AddFile(none, QStringLiteral("\\F\\"), {}, false);
    CDeviceData *folder = doc.LookupFolder(QStringLiteral("\\F\\"));
    doc.SetCurrentFolder(folder, QStringLiteral("\\F\\"), true);
    doc.ClearModified();

    const bool offered = doc.CanPaste();
    const bool pasted = doc.Paste();
    const int count = folder->GetSeriesCount();
    if (!pasted && (count != 0 || doc.IsModified() || doc.GetFolders().size() != 2)) {
        std::abort();
    }
    if (pasted && count != 0 && !offered) {
        std::abort();
    }
    return 0;
}
