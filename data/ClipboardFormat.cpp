#include "data/ClipboardFormat.h"

#include <QtEndian>

#include <cstdint>

namespace ClipboardFormat {

QByteArray Wrap(const QByteArray &stream)
{
    QByteArray entry(4, '\0');
    qToLittleEndian(static_cast<std::uint32_t>(stream.size()), entry.data());
    entry.append(stream);
    return entry;
}

std::optional<QByteArray> Unwrap(const QByteArray &entry)
{
    if (entry.size() < 4) {
        return std::nullopt;
    }
    // In 64 bits: a length word near 4 GiB must not wrap past the check.
    const std::uint64_t n = qFromLittleEndian<std::uint32_t>(entry.constData());
    if (n + 4 > static_cast<std::uint64_t>(entry.size())) {
        return std::nullopt;
    }
    return entry.mid(4, static_cast<qsizetype>(n));
}

} // namespace ClipboardFormat
