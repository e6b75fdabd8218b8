// Measurement-file blocks come from the instrument and from project files
// and the clipboard. Whatever the bytes, both bodies must load or refuse
// without a crash, a hang or a leak; a refused block leaves the store empty;
// and a block that loads must store and load back, reaching fixed bytes.
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "streams/IoStream.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace StreamIO;

namespace {

constexpr std::uint32_t SharedFile = OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite;
constexpr std::uint32_t BufferSize = 4096;

template <typename TStore>
bool LoadFrom(TStore &store, const QByteArray &bytes, std::int32_t &mode)
{
    const QString name = QStringLiteral("RAM:fuzz-in");
    CRamStream holder(name, SharedFile);
    holder.Write(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
    CZVArchive ar(std::make_unique<CRamStream>(name, OpenRead | ShareRead | ShareWrite), CZVArchive::Load, BufferSize);
    return store.Serialize(ar, mode);
}

template <typename TStore>
QByteArray StoreOf(TStore &store, std::int32_t mode)
{
    const QString name = QStringLiteral("RAM:fuzz-out");
    CRamStream holder(name, SharedFile);
    {
        CZVArchive ar(std::make_unique<CRamStream>(name, OpenWrite | ShareRead | ShareWrite), CZVArchive::Store,
                      BufferSize);
        if (!store.Serialize(ar, mode)) {
            std::abort();
        }
        ar.Close();
    }
    QByteArray out(static_cast<qsizetype>(holder.GetLength()), '\0');
    holder.SeekTo(0);
    holder.Read(out.data(), static_cast<std::uint32_t>(out.size()));
    return out;
}

std::unique_ptr<CCovermeterData> NewStore(const CCovermeterData *)
{
    return std::make_unique<CCovermeterData>();
}

std::unique_ptr<CCorrosionData> NewStore(const CCorrosionData *)
{
    return std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
}

bool IsEmpty(const CCovermeterData &store)
{
    for (int line = 0; line < CoverLineCount; ++line) {
        if (store.LineReadings(line) != nullptr || store.LineSnapshots(line) != nullptr) {
            return false;
        }
    }
    return store.TimeStamp() == 0 && store.Comment().isEmpty();
}

bool IsEmpty(const CCorrosionData &store)
{
    return store.IsEmpty() && store.GetComments().empty() && store.GetTimeStamp() == 0 && store.GetComment().isEmpty();
}

template <typename TStore>
void Exercise(const QByteArray &bytes)
{
    auto store = NewStore(static_cast<const TStore *>(nullptr));
    std::int32_t mode = 0;
    if (!LoadFrom(*store, bytes, mode)) {
        if (!IsEmpty(*store)) {
            std::abort();
        }
        return;
    }
    // A first store may still drop what a writer never writes (a line
    // without readings, which only moved the current line); from then on
    // storing and loading must not change a byte.
    QByteArray stored = StoreOf(*store, mode);
    QByteArray previous;
    for (int round = 0; round < 2; ++round) {
        auto again = NewStore(static_cast<const TStore *>(nullptr));
        std::int32_t modeAgain = 0;
        if (!LoadFrom(*again, stored, modeAgain) || modeAgain != mode) {
            std::abort();
        }
        previous = std::move(stored);
        stored = StoreOf(*again, modeAgain);
    }
    if (stored != previous) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        InitStreamIO();
        return true;
    }();
    (void)started;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Exercise<CCovermeterData>(bytes);
    // A corrosion store is costly to build (fixed tables for 10000 lines)
    // and its loader treats every version from 3 up alike, so only the
    // versions its instruments wrote go to it; the cover loader refuses
    // those after the frame anyway.
    const unsigned version = size >= 6 ? data[4] | (data[5] << 8) : 0;
    if (version < 13) {
        Exercise<CCorrosionData>(bytes);
    }
    return 0;
}
