/*
 * Runs the scripted peer either behind a pseudo terminal mapped to a serial port number or behind
 * a loopback TCP listener. The pty peer records the line settings from the master before each
 * message is answered. The TCP peer switches between its listening socket and one accepted
 * connection whenever reading fails.
 */
#include "tests/support/PtyPeer.h"

#include "streams/ComPortMap.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

namespace KvTest {

PtyPeer::PtyPeer(unsigned port) : m_port(port)
{
    char name[256] = {};
    // On failure both descriptors stay -1, no port is mapped and no loop runs, so IsOpen() reports
    // false.
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw mode keeps the line discipline from editing or translating the bytes either side sends.
    termios raw{};
    ::tcgetattr(m_master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_master, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(name);
    StreamIO::SetComPortDevicePath(port, m_slavePath);
    Start(m_master);
}

PtyPeer::~PtyPeer()
{
    // The loop is stopped before the descriptors close, so it never polls a closed one.
    Stop();
    if (m_master >= 0) {
        StreamIO::SetComPortDevicePath(m_port, {});
        ::close(m_slave);
        ::close(m_master);
    }
}

PeerLineSettings PtyPeer::LineSettings() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

void PtyPeer::OnMessage(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    PeerLineSettings s;
    // A termios speed code such as B9600, not a number of baud.
    s.speed = ::cfgetospeed(&t);
    switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
    }
    s.parity = (t.c_cflag & PARENB) != 0;
    s.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    s.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    std::lock_guard lock(m_settingsMutex);
    m_settings = s;
}

TcpPeer::TcpPeer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listen, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    // Port 0 at bind lets the kernel pick a free port, and getsockname reads back which one.
    m_port = ntohs(address.sin_port);
    // Until a host connects the loop polls the listening socket, and its
    // first readiness is the connection.
    Start(m_listen);
}

TcpPeer::~TcpPeer()
{
    Stop();
    if (CurrentFd() != m_listen)
        ::close(CurrentFd());
    ::close(m_listen);
}

QString TcpPeer::Address() const
{
    return QStringLiteral("IP:127.0.0.1:%1").arg(m_port);
}

int TcpPeer::OnReadFailure(int fd)
{
    // The loop may hand over the listening socket itself, which must stay open.
    if (fd != m_listen)
        ::close(fd);
    pollfd p{m_listen, POLLIN, 0};
    // With no connection pending within 5 ms, the loop goes on polling the listening socket, and
    // its next readiness comes back here.
    if (::poll(&p, 1, 5) <= 0)
        return m_listen;
    return ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
}

} // namespace KvTest
