#pragma once

#include <QByteArray>

#include <cstddef>

namespace InstrumentSim {

// Buffered byte I/O on one connected, non-blocking socket. Every wait also
// watches the simulator's stop descriptor, so stopping never hangs on a peer
// that neither sends nor reads.
class SocketIo
{
public:
    static constexpr int kClosed = -2;
    static constexpr int kTimeout = -1;

    SocketIo(int fd, int stopFd);
    ~SocketIo();
    SocketIo(const SocketIo &) = delete;
    SocketIo &operator=(const SocketIo &) = delete;

    // The next byte, kTimeout when none came within timeoutMs (-1: no
    // limit), kClosed when the peer closed or the simulator stops.
    int GetByte(int timeoutMs);
    // Exactly n bytes, each gap between arrivals at most timeoutMs.
    bool Read(char *dest, std::size_t n, int timeoutMs);
    bool HasBuffered() const { return m_pos < m_len; }
    unsigned char PeekBuffered() const { return static_cast<unsigned char>(m_buf[m_pos]); }

    bool Write(const char *data, std::size_t n);
    bool Write(const QByteArray &data) { return Write(data.constData(), static_cast<std::size_t>(data.size())); }
    // One byte at a time, gapMs apart: a slow link or a busy instrument.
    // Ends early when the simulator stops or the peer goes.
    bool Trickle(const QByteArray &data, int gapMs);

    // Ends the connection with FIN after what was written, or with RST.
    void Close();
    void Reset();
    bool IsOpen() const { return m_fd >= 0; }

private:
    bool WaitFor(short events, int timeoutMs, bool &timedOut);
    int Fill(int timeoutMs);

    int m_fd;
    int m_stopFd;
    char m_buf[65536];
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
};

} // namespace InstrumentSim
