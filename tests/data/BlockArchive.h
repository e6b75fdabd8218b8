#pragma once

// Runs a store's Serialize over bytes held in memory, through the real
// archive and a registered stream, so that refills and seeks happen as they
// do on a file.

#include "streams/ZVArchive.h"
#include "tests/streams/StreamFixture.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace BlockArchive {

inline QByteArray ToQt(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

inline std::vector<std::uint8_t> FromQt(const QByteArray &bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A small buffer by default, so that values straddle refills.
template <typename TStore>
bool Load(TStore &store, const std::vector<std::uint8_t> &bytes, std::int32_t &mode, std::uint32_t bufferSize = 64,
          std::uint32_t *endPosition = nullptr)
{
    SpyStream spy(ToQt(bytes));
    StreamIO::CZVArchive ar(spy.GetHandle(), StreamIO::CZVArchive::Load, bufferSize);
    const bool ok = store.Serialize(ar, mode);
    if (endPosition != nullptr) {
        *endPosition = ar.GetPosition();
    }
    return ok;
}

template <typename TStore>
std::vector<std::uint8_t> Store(TStore &store, std::int32_t mode, bool *ok = nullptr)
{
    SpyStream spy;
    {
        StreamIO::CZVArchive ar(spy.GetHandle(), StreamIO::CZVArchive::Store, 64);
        const bool stored = store.Serialize(ar, mode);
        if (ok != nullptr) {
            *ok = stored;
        }
    }
    return FromQt(spy.data);
}

} // namespace BlockArchive
