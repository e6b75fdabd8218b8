#pragma once

#include "tests/support/ScriptedPeer.h"

#include <QString>

#include <termios.h>

namespace KvTest {

// The line settings the host last gave the port, as the master side sees
// them.
struct PeerLineSettings
{
    speed_t speed = 0;
    int dataBits = 0;
    bool parity = false;
    bool twoStopBits = false;
    bool rtsCts = false;
};

// A scripted instrument behind a pseudo terminal: the slave side's path is
// mapped to serial port number `port`, so that a serial stream opened on
// that number talks to this peer. The peer keeps the slave open itself, so
// the host may close and reopen the port. The mapping is removed again on
// destruction.
class PtyPeer : public ScriptedPeer
{
public:
    explicit PtyPeer(unsigned port);
    ~PtyPeer() override;

    unsigned Port() const { return m_port; }
    const QString &SlavePath() const { return m_slavePath; }
    // The settings read from the master when the last message came.
    PeerLineSettings LineSettings() const;
    bool IsOpen() const { return m_master >= 0; }

protected:
    void OnMessage(int fd) override;

private:
    unsigned m_port;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    mutable std::mutex m_settingsMutex;
    PeerLineSettings m_settings;
};

// The same peer on a TCP socket of 127.0.0.1 with an ephemeral port; it
// accepts the next connection when the host closes one.
class TcpPeer : public ScriptedPeer
{
public:
    TcpPeer();
    ~TcpPeer() override;

    unsigned short Port() const { return m_port; }
    // The stream name of the peer: "IP:127.0.0.1:<port>".
    QString Address() const;

protected:
    int OnReadFailure(int fd) override;

private:
    int m_listen = -1;
    unsigned short m_port = 0;
};

} // namespace KvTest
