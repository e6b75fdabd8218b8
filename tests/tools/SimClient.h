#pragma once

// A tiny raw TCP client for talking to the simulated instrument byte by byte,
// so the tests check the simulator against bytes they build themselves.

#include "tests/support/TestEnv.h"
#include "tools/instrument-sim/Simulator.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SimTest {

// Every test binary of the tools folder talks on its own loopback address.
inline const QString kAddress = QStringLiteral("127.0.0.8");

// How long a read waits for bytes that are due. Generous, as a sanitizer
// build on a busy machine may take seconds to answer; a read that expects
// silence passes a short time of its own.
constexpr int kDueMs = 10000;

class Client
{
public:
    explicit Client(quint16 port, const QString &address = kAddress)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool Connected() const { return m_connected; }

    void Send(const QByteArray &bytes)
    {
        ASSERT_EQ(::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL), bytes.size());
    }

    // Up to n bytes; fewer when nothing more arrives within timeoutMs or the
    // peer ends the connection.
    QByteArray Read(qsizetype n, int timeoutMs = kDueMs)
    {
        QByteArray out;
        while (out.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) {
                break;
            }
            char buf[65536];
            const ssize_t got = ::recv(m_fd, buf, std::min<qsizetype>(sizeof buf, n - out.size()), 0);
            if (got <= 0) {
                m_ended = true;
                m_reset = got < 0 && errno == ECONNRESET;
                break;
            }
            out.append(buf, got);
        }
        return out;
    }

    // Bytes up to and including `end`.
    QByteArray ReadUntil(char end, int timeoutMs = kDueMs)
    {
        QByteArray out;
        while (!out.endsWith(end)) {
            const QByteArray b = Read(1, timeoutMs);
            if (b.isEmpty()) {
                break;
            }
            out += b;
        }
        return out;
    }

    // Wake-up, command and CR; the answer line up to CR (CR mode).
    QByteArray Text(const QByteArray &command)
    {
        Send(QByteArray(1, 0x10));
        EXPECT_EQ(Read(1), QByteArray(1, 0x10)) << "wake-up reply";
        Send(command + '\r');
        return ReadUntil('\r');
    }

    // True when the peer closed (FIN) or reset the connection.
    bool Ended(int timeoutMs = kDueMs)
    {
        while (!m_ended && !Read(1 << 20, timeoutMs).isEmpty()) {
        }
        return m_ended;
    }
    bool WasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    bool m_reset = false;
};

inline QByteArray Le32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A started simulator serving a fresh folder.
class SimFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = KvTest::NewTempFolder(QStringLiteral("sim"));
        Restart();
    }

    void Restart(InstrumentSim::Config config = {})
    {
        config.root = m_root;
        m_sim.Stop();
        m_sim.SetConfig(config);
        ASSERT_TRUE(m_sim.Start(kAddress, 0)) << qPrintable(m_sim.ErrorString());
    }

    QString m_root;
    InstrumentSim::Simulator m_sim;
};

} // namespace SimTest
