#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace StreamIO {

class CIoStream;

// The transport a stream name stands for, tested in this order:
// "COMn:" (n 1..256, one to three digits, anything after the ':' ignored),
// "RAM:...", "IP:..." (all in any case), and everything else a disk file.
enum class StreamKind {
    Disk,
    Serial,
    Ram,
    Ip,
};

// The kind of a name; for Serial, *port receives the port number.
StreamKind ClassifyStreamName(const QString &name, unsigned *port = nullptr);

// A new, open stream for the name, owned by the caller. Throws the
// transport's FileException when it cannot be opened. Serial and socket
// names are recognised but their transports are not built in yet: they
// throw 50 (not supported) with the name.
//
// Only names that may address any transport go through here; a path the
// user chose is a disk file whatever it looks like and is opened with
// CFileStream directly.
std::unique_ptr<CIoStream> OpenStream(const QString &name, std::uint32_t flags);

} // namespace StreamIO
