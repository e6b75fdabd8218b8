#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Series travel between folders, projects and program instances as one
// clipboard entry: a 32-bit little-endian length n, then n bytes of a
// one-folder project stream. Windows knows the entry as the registered
// format "ZADiro-Format"; here it is a private MIME type with the same bytes.
namespace ClipboardFormat {

inline const QString MimeType = QStringLiteral("application/x-kardometer-vada-zadiro");

// The clipboard entry of a stream.
QByteArray Wrap(const QByteArray &stream);

// The stream of a clipboard entry. An entry shorter than its length word
// says, or without one, gives nothing; bytes after the stream (a system may
// round the block up) are ignored.
std::optional<QByteArray> Unwrap(const QByteArray &entry);

} // namespace ClipboardFormat
