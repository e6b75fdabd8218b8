#pragma once

#include "tools/instrument-sim/Config.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace InstrumentSim {

class Instrument;

// A simulated instrument of the program's own type, reachable over TCP on a
// loopback address. It runs on its own threads (one accepting, one per
// connection) and may be driven from a test while a client talks to it:
// every setter takes effect with the next command.
class Simulator
{
public:
    explicit Simulator(Config config = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Listens on an address of 127.0.0.0/8 (nothing else is accepted); port
    // 0 takes a free one. False with ErrorString() when that fails.
    bool Start(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 3728);
    // Closes the listener and every connection and waits for the threads.
    void Stop();
    bool IsRunning() const { return m_running; }
    QString Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    QString ErrorString() const { return m_error; }
    // Connections accepted since the start.
    int ConnectionCount() const { return m_connections; }

    Config GetConfig() const;
    // Like powering on with new settings: the file tree is read again (files
    // deleted or saved before are back as on disk), the line-end and
    // operating modes start afresh. Faults and the log stay.
    void SetConfig(const Config &config);
    // Reads the root folder again (after a test added files to it).
    void ReloadTree();

    // Injects a fault on the command ("DIRS", "REQF", "@ID@", "F4.10", "DLE"
    // for the wake-up, ...) for its next `times` uses, or for ever (-1).
    void SetFault(const QString &command, Fault fault, int times = -1);
    // Forgets every fault and scripted answer.
    void ClearFaults();
    // The exact bytes to answer a binary command with ("F5", "F4.20", ...),
    // for commands the instrument does not know or to override one.
    void SetBinaryAnswer(const QString &command, const QByteArray &answer);
    // An extended answer: 0xEF, the checksum kind, the 24-bit length, the
    // data and its checksum (kind 1 CRC-8/MAXIM, 2 CRC-16/ARC, 4 CRC-32,
    // others none), with the checksum's first byte spoilt when asked.
    static QByteArray ExtendedAnswer(quint8 kind, const QByteArray &data, bool corruptChecksum = false);
    // DELF of this device path is answered with "?".
    void RefuseDeleteOf(const QString &devicePath);

    std::vector<LogEntry> CommandLog() const;
    // The bytes of every logged command of that name, in order.
    std::vector<QByteArray> Commands(const QString &command) const;
    void ClearLog();
    // Called on the connection's thread for every command as it is logged.
    void SetLogSink(std::function<void(const LogEntry &)> sink);

    // The instrument's state as the commands left it.
    bool RemoteLocked() const;
    int LockSeconds() const;
    bool CrLf() const;
    int OperatingMode() const;
    LoginAttempt LastLogin() const;
    QByteArray KeyBlock() const;
    std::vector<QByteArray> ReceivedBlocks() const;
    int ProgrammedBlocks() const;

private:
    struct Connection
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void AcceptLoop();
    void ReapFinished();

    std::unique_ptr<Instrument> m_instrument;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_connections{0};
    int m_listenFd = -1;
    int m_stopFd = -1;
    QString m_address;
    quint16 m_port = 0;
    QString m_error;
    std::thread m_acceptThread;
    std::mutex m_connectionsMutex;
    std::list<Connection> m_open;
};

} // namespace InstrumentSim
