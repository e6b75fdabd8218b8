#pragma once

#include <QByteArray>
#include <QString>

namespace StreamIO {
class CIoStream;
}

namespace Device {

// The raw exchanges with a radio module in front of an instrument, past the
// command protocol. Both set the stream's time-outs to 1000 ms; stream
// failures pass to the caller.

// 0x10, the text (at most 254 bytes) and CR in one write, then one read of
// up to 255 bytes; empty when nothing went out or came back.
QString RawModuleCommand(StreamIO::CIoStream &stream, const QByteArray &text);

// The bytes as they are, then one read of up to 50 bytes into reply (which
// holds at least 50): the count read, -1 when nothing went out.
int RawModuleExchange(StreamIO::CIoStream &stream, const QByteArray &bytes, char *reply);

} // namespace Device
