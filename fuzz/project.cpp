// Project files come from disk, from other installations and from other
// versions. Whatever the bytes, loading must succeed or change nothing,
// without a crash, a hang or a leak; and a project that loads must save,
// and its save must load and save again to the same bytes.
#include "data/ByteArrayStream.h"
#include "data/DeviceDoc.h"
#include "QuietDocument.h"
#include "data/DocumentHooks.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

using StreamIO::CZVArchive;

namespace {

constexpr std::uint32_t BufferSize = 4096;

// Nothing when the stream is refused; the document then holds nothing.
std::optional<QByteArray> LoadAndSave(const QByteArray &bytes)
{
    CDeviceDoc doc;
    bool loaded = false;
    try {
        CZVArchive load(std::make_unique<CByteArrayStream>(bytes), CZVArchive::Load, BufferSize);
        loaded = doc.LoadProject(load, nullptr);
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        if (doc.HasFolders()) {
            std::abort();
        }
        return std::nullopt;
    }
    auto stream = std::make_unique<CByteArrayStream>();
    CByteArrayStream *out = stream.get();
    CZVArchive store(std::move(stream), CZVArchive::Store, BufferSize);
    if (!doc.WriteProject(store, nullptr)) {
        std::abort();
    }
    store.Flush();
    return out->Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        StartQuietDocument();
        return true;
    }();
    (void)started;
    const auto saved = LoadAndSave(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!saved) {
        return 0;
    }
    // A first save may still drop what a writer never writes; from then on
    // saving and loading must not change a byte.
    const auto again = LoadAndSave(*saved);
    if (!again) {
        std::abort();
    }
    const auto third = LoadAndSave(*again);
    if (!third || *third != *again) {
        std::abort();
    }
    return 0;
}
