#pragma once

#include "streams/WakeupFd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>

struct addrinfo;

namespace StreamIO {

// The transport under a socket stream: one socket, client or server, with
// the stream's time-outs. Results are 0 or Winsock codes; 1460 is a wait
// that timed out, 995 a wait ended by Cancel.
//
// Sockets are non-blocking and every wait is a poll() that also watches a
// wake-up descriptor, so Cancel from another thread ends any wait at once.
class CIpSocket
{
public:
    // name: "IP:host:port" (the host is the text between the first and the
    // last ':'; an empty host makes a server).
    explicit CIpSocket(const QString &name);
    virtual ~CIpSocket();
    CIpSocket(const CIpSocket &) = delete;
    CIpSocket &operator=(const CIpSocket &) = delete;

    virtual std::uint32_t Open() = 0;
    virtual std::uint32_t Close();
    // Up to size bytes into buffer, waiting up to waitMs (-1 no limit).
    virtual std::uint32_t Receive(void *buffer, int size, int &count, int waitMs) = 0;
    virtual std::uint32_t Send(const void *buffer, int size, int &count) = 0;
    // Bytes that a receive would return at once.
    virtual std::uint32_t ReadableCount();

    int ReadTimeout() const { return m_readTimeoutMs; }
    int WriteTimeout() const { return m_writeTimeoutMs; }
    void SetTimeouts(int readMs, int writeMs)
    {
        m_readTimeoutMs = readMs;
        m_writeTimeoutMs = writeMs;
    }
    bool IsConnected() const { return m_connected; }
    bool IsServer() const { return m_host.isEmpty(); }
    // A client whose peer closed the connection in an orderly way: nothing
    // more will come on this connection.
    bool PeerClosed() const { return m_peerClosed; }
    const QByteArray &Host() const { return m_host; }
    const QByteArray &Port() const { return m_port; }

    // The owning thread brackets each stream transfer with these. A Cancel
    // finds a transfer or not in one step with them: before or after a
    // transfer it does nothing; during one it ends every wait until the
    // transfer ends, and the connection is replaced before the next one.
    void BeginTransfer();
    void EndTransfer();
    // Any thread: ends the waits of the transfer in progress with 995; a
    // connected TCP socket is shut down as well (its state is unknown after
    // a cut-off transfer). True when a transfer was in progress.
    bool Cancel();
    // Close, then Open: the result of the Open.
    std::uint32_t Reestablish();

protected:
    // Owning thread; the descriptor is changed under the lock that Cancel
    // takes, so Cancel never touches a closed or reused descriptor.
    int Socket() const { return m_socket; }
    void SetSocket(int fd);
    // Waits for events on fd: 0 ready, 1460 time-out, 995 cancelled, or the
    // failing poll's code.
    std::uint32_t Wait(int fd, short events, int timeoutMs, short *revents = nullptr) const;
    // Client: a connected (for UDP: peer-fixed) socket of type in Socket().
    std::uint32_t Connect(int type);
    // Server: a socket of type bound to the port on the server bind address
    // (every IPv4 address unless the settings name one).
    std::uint32_t Bind(int type, int &fd);
    // Shut down by Cancel or seen reset: the next transfer reconnects.
    bool m_broken = false;
    bool m_connected = false;
    bool m_peerClosed = false;

private:
    std::uint32_t ResolveClient(int type, ::addrinfo **list);
    std::uint32_t ConnectOne(int type, const sockaddr *address, unsigned length);

    QByteArray m_host;
    QByteArray m_port;
    int m_socket = -1;
    int m_readTimeoutMs = 500;
    int m_writeTimeoutMs = 100;
    CWakeupFd m_wake;
    mutable std::mutex m_mutex;
    bool m_inTransfer = false;
    bool m_cancelled = false;
};

// Parses "a.b.c.d" of four decimal numbers 0..255 into address; false for
// anything else (such a host is resolved by name).
bool ParseNumericIPv4(const QByteArray &host, sockaddr_in &address);

// Every TCP socket of the program sends at once: the protocol's short
// commands and answers are exchanges, and waiting to fill a segment (Nagle)
// costs a delayed acknowledgement of tens of milliseconds each time.
void SetNoDelay(int fd);

} // namespace StreamIO
