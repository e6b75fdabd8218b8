#pragma once

#include "tools/instrument-sim/Config.h"
#include "tools/instrument-sim/DeviceTree.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace InstrumentSim {

// The state of the one simulated instrument, shared by all its connections
// and kept across them (a reconnect finds the files it deleted gone and the
// mode it switched to still set). Every member function locks; the
// connections never hold the lock while they wait on the wire.
class Instrument
{
public:
    explicit Instrument(Config config);

    Config GetConfig() const;
    // Like powering on with new settings: the tree is read again, and the
    // line-end and operating modes start from the configuration.
    void SetConfig(Config config);
    void Reload();

    // Text in UTF-8 rather than Windows-1252, and whether the firmware is
    // newer than 2.2.0.0 (it then knows "REQF").
    bool Utf8() const;
    bool NewFirmware() const;

    void SetFault(const QString &command, Fault fault, int times);
    void ClearFaults();
    Fault TakeFault(const QString &command);
    void SetScriptedAnswer(const QString &command, const QByteArray &answer);
    std::optional<QByteArray> ScriptedAnswer(const QString &command) const;

    void Log(const QString &command, const QByteArray &bytes, int connection);
    std::vector<LogEntry> CommandLog() const;
    void ClearLog();
    void SetLogSink(std::function<void(const LogEntry &)> sink);

    // File system.
    QString Listing() const;
    std::optional<DeviceTree::Body> FileBody(const QString &devicePath) const;
    void RefuseDeleteOf(const QString &devicePath);
    bool Delete(const QString &devicePath, bool refuseNonEmpty);
    bool Save(const QString &devicePath, const QByteArray &data);
    bool Move(const QString &from, const QString &to);

    // Line-end mode, remote lock, login and operating mode.
    bool CrLf() const;
    void SetCrLf(bool crlf);
    void SetRemoteLock(bool on, int seconds);
    bool RemoteLocked() const;
    int LockSeconds() const;
    void SetLogin(const LoginAttempt &login);
    void ClearLogin();
    LoginAttempt LastLogin() const;
    int OperatingMode() const;
    void SetOperatingMode(int mode);

    // Update transfers.
    void SetKeyBlock(const QByteArray &key);
    QByteArray KeyBlock() const;
    void AddBlock(const QByteArray &block);
    std::vector<QByteArray> Blocks() const;
    bool ProgramBlock();
    int ProgrammedBlocks() const;

private:
    bool NewFirmwareLocked() const;

    mutable std::mutex m_mutex;
    Config m_config;
    DeviceTree m_tree;
    QStringList m_refusedDeletes;
    std::map<QString, std::pair<Fault, int>> m_faults;
    std::map<QString, QByteArray> m_scripted;
    std::vector<LogEntry> m_log;
    std::function<void(const LogEntry &)> m_sink;

    bool m_crlf = false;
    int m_mode = 0;
    bool m_locked = false;
    int m_lockSeconds = 0;
    std::chrono::steady_clock::time_point m_lockDeadline;
    LoginAttempt m_login;
    QByteArray m_key;
    std::vector<QByteArray> m_blocks;
    bool m_blockPending = false;
    int m_programmed = 0;
};

// A dotted version packed as the program compares it: three or four parts as
// 16-bit fields from the top, two parts as two 32-bit halves, anything else 0.
std::uint64_t PackVersion(const QString &text);

} // namespace InstrumentSim
