/*
 * Serves the simulated instrument over TCP on a loopback address. Start binds a nonblocking
 * listener and creates an eventfd, and then an accept thread polls both. Each accepted socket gets
 * its own thread, which runs a Session against the one shared Instrument. Writing to the eventfd
 * wakes the accept loop and every session that was handed it, after which Stop joins all the
 * threads. The remaining methods forward configuration, faults and state queries to the
 * Instrument.
 */
#include "tools/instrument-sim/Simulator.h"

#include "tools/instrument-sim/Checksums.h"
#include "tools/instrument-sim/Instrument.h"
#include "tools/instrument-sim/Session.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace InstrumentSim {

namespace {

// Sockets accepted past this count are closed at once. Finished sessions are reaped first, so only
// live ones count.
constexpr std::size_t kMaxConnections = 16;

// Reads errno, so it must be called straight after the failing call.
QString SystemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

Simulator::Simulator(Config config) : m_instrument(std::make_unique<Instrument>(std::move(config))) {}

Simulator::~Simulator()
{
    Stop();
}

bool Simulator::Start(const QString &address, quint16 port)
{
    if (m_running) {
        m_error = QStringLiteral("already running");
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        m_error = QStringLiteral("%1 is not a loopback address (127.0.0.0/8)").arg(address);
        return false;
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        m_error = SystemError("socket");
        return false;
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof addr;
    // getsockname reads back the bound port, so port 0 stores the port the kernel chose. A failure
    // of any of the three calls is reported as "bind".
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        m_error = SystemError("bind");
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0) {
        m_error = SystemError("eventfd");
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_address = address;
    m_port = ntohs(addr.sin_port);
    m_error.clear();
    m_running = true;
    // m_running is set before the thread starts, so a Stop that follows always sees it.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void Simulator::Stop()
{
    if (!m_running) {
        return;
    }
    const std::uint64_t one = 1;
    // The eventfd is never read, so its counter stays nonzero and every poller keeps seeing it as
    // readable.
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    // The accept thread is joined first, so no connection can be added to m_open while the
    // sessions are being joined.
    m_acceptThread.join();
    {
        std::lock_guard lock(m_connectionsMutex);
        for (Connection &c : m_open) {
            c.thread.join();
        }
        m_open.clear();
    }
    ::close(m_listenFd);
    ::close(m_stopFd);
    m_listenFd = m_stopFd = -1;
    m_running = false;
}

void Simulator::ReapFinished()
{
    std::lock_guard lock(m_connectionsMutex);
    for (auto it = m_open.begin(); it != m_open.end();) {
        // done is set only after Run returns, so joining here does not wait on a live session.
        if (*it->done) {
            it->thread.join();
            it = m_open.erase(it);
        } else {
            ++it;
        }
    }
}

void Simulator::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // After EINTR the revents stay zero, so the loop reaches the nonblocking accept4, which
        // fails and loops again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // Stop is checked before accepting, so connections still pending at stop are never
        // accepted.
        if (fds[1].revents != 0) {
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) { // out of descriptors: do not spin
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        ReapFinished();
        std::lock_guard lock(m_connectionsMutex);
        if (m_open.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        // Disabling Nagle's algorithm sends short answers without a coalescing delay.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Ids start at 1. Sockets refused by the limit are not counted.
        const int id = ++m_connections;
        // The flag is shared between the thread and the list entry, so it stays alive for
        // whichever of the two outlives the other.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_open.push_back({std::thread([this, fd, id, done] {
                              // The Session is a temporary, destroyed when Run returns and before
                              // done is set.
                              Session(*m_instrument, fd, m_stopFd, id).Run();
                              *done = true;
                          }),
                          done});
    }
}

Config Simulator::GetConfig() const
{
    return m_instrument->GetConfig();
}

void Simulator::SetConfig(const Config &config)
{
    m_instrument->SetConfig(config);
}

void Simulator::ReloadTree()
{
    m_instrument->Reload();
}

void Simulator::SetFault(const QString &command, Fault fault, int times)
{
    m_instrument->SetFault(command, fault, times);
}

void Simulator::ClearFaults()
{
    m_instrument->ClearFaults();
}

void Simulator::SetBinaryAnswer(const QString &command, const QByteArray &answer)
{
    m_instrument->SetScriptedAnswer(command, answer);
}

QByteArray Simulator::ExtendedAnswer(quint8 kind, const QByteArray &data, bool corruptChecksum)
{
    QByteArray out;
    // For example, 300 data bytes with kind 2 give EF 02 2C 01 00, then the data, then the two
    // little-endian bytes of the CRC-16.
    out += static_cast<char>(0xEF);
    out += static_cast<char>(kind);
    for (int i = 0; i < 3; ++i) {
        out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    }
    out += data;
    std::uint32_t sum = 0;
    int width = 0;
    switch (kind) {
    case 1:
        sum = Checksum::Crc8Maxim(data);
        width = 1;
        break;
    case 2:
        sum = Checksum::Crc16Arc(data);
        width = 2;
        break;
    case 4:
        sum = Checksum::Crc32(data);
        width = 4;
        break;
    // Unknown kinds get width 0, so no checksum is appended and corruptChecksum has no effect.
    default: break;
    }
    if (corruptChecksum) {
        // Flipping bit 0 changes only the lowest byte, which is the first checksum byte sent.
        sum ^= 1;
    }
    for (int i = 0; i < width; ++i) {
        out += static_cast<char>((sum >> (8 * i)) & 0xFF);
    }
    return out;
}

void Simulator::RefuseDeleteOf(const QString &devicePath)
{
    m_instrument->RefuseDeleteOf(devicePath);
}

std::vector<LogEntry> Simulator::CommandLog() const
{
    return m_instrument->CommandLog();
}

std::vector<QByteArray> Simulator::Commands(const QString &command) const
{
    std::vector<QByteArray> out;
    // Filters a copy of the whole log by exact command name, keeping log order.
    for (const LogEntry &entry : m_instrument->CommandLog()) {
        if (entry.command == command) {
            out.push_back(entry.bytes);
        }
    }
    return out;
}

void Simulator::ClearLog()
{
    m_instrument->ClearLog();
}

void Simulator::SetLogSink(std::function<void(const LogEntry &)> sink)
{
    m_instrument->SetLogSink(std::move(sink));
}

bool Simulator::RemoteLocked() const
{
    return m_instrument->RemoteLocked();
}

int Simulator::LockSeconds() const
{
    return m_instrument->LockSeconds();
}

bool Simulator::CrLf() const
{
    return m_instrument->CrLf();
}

int Simulator::OperatingMode() const
{
    return m_instrument->OperatingMode();
}

LoginAttempt Simulator::LastLogin() const
{
    return m_instrument->LastLogin();
}

QByteArray Simulator::KeyBlock() const
{
    return m_instrument->KeyBlock();
}

std::vector<QByteArray> Simulator::ReceivedBlocks() const
{
    return m_instrument->Blocks();
}

int Simulator::ProgrammedBlocks() const
{
    return m_instrument->ProgrammedBlocks();
}

} // namespace InstrumentSim
