// Arbitrary bytes through a RAM stream into a loading archive: the input's
// first byte picks the buffer size and byte order, the rest is the archive,
// whose own bytes choose what is read next. Every string read must survive
// being stored and loaded again.
#include "platform/FileException.h"
#include "streams/RamDisk.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace StreamIO;

namespace {

constexpr std::uint32_t Shared = OpenRead | OpenWrite | ShareRead | ShareWrite;

std::unique_ptr<CIoStream> SharedStream(const QString &name, std::uint32_t disposition)
{
    return std::make_unique<CRamStream>(name, Shared | disposition);
}

void CheckRoundTrip(const QString &text, std::uint16_t order)
{
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    const QString expected = zero < 0 ? text : text.left(zero); // the format keeps C strings
    const QString name = QStringLiteral("RAM:fuzz-copy");
    try {
        CRamStream holder(name, Shared | CreateAlways); // keeps the file between the archives
        {
            CZVArchive out(SharedStream(name, OpenExisting), CZVArchive::Store | order, 32);
            out.WriteString(text);
        }
        CZVArchive in(SharedStream(name, OpenExisting), CZVArchive::Load | order, 32);
        if (in.ReadString() == expected) {
            return;
        }
    } catch (const FileException &) {
    }
    std::abort(); // any string read must store and load again
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        InitStreamIO();
        return true;
    }();
    (void)started;
    if (size == 0 || size > 0x100000) {
        return 0;
    }
    const std::uint32_t bufferSize = 16 + (data[0] & 0x3F); // small: many refills
    const std::uint16_t order = (data[0] & 0x80) ? CZVArchive::BigEndian : 0;

    auto ram = std::make_unique<CRamStream>(QStringLiteral("RAM:fuzz"), OpenRead | OpenWrite | CreateAlways);
    ram->Write(data + 1, static_cast<std::uint32_t>(size - 1));
    try {
        CZVArchive ar(std::move(ram), CZVArchive::Load | order, bufferSize);
        std::vector<std::uint8_t> block;
        for (int step = 0; step < 1000; ++step) {
            switch (ar.Read<std::uint8_t>() % 8) {
            case 0: ar.Read<std::int8_t>(); break;
            case 1: ar.Read<std::uint16_t>(); break;
            case 2: ar.Read<float>(); break;
            case 3: ar.Read<double>(); break;
            case 4: CheckRoundTrip(ar.ReadString(), order); break;
            case 5: {
                const auto count = ar.Read<std::uint16_t>();
                block.resize(count);
                ar.ReadBytes(block.data(), count);
                break;
            }
            case 6: {
                const auto count = ar.Read<std::uint16_t>();
                block.resize(std::size_t(count) * 2);
                ar.ReadWords(reinterpret_cast<std::uint16_t *>(block.data()), count);
                break;
            }
            case 7: ar.Seek(ar.Read<std::uint16_t>()); break;
            }
        }
    } catch (const FileException &) {
        // The expected end of most inputs.
    }
    if (RegisteredStreamCount() != 0 || GetRamDisk()->FileCount() != 0) {
        std::abort(); // a stream or RAM file outlived its archive
    }
    return 0;
}
