/*
 * Holds the simulated instrument's shared state behind one mutex: the configuration, the file tree
 * built from it, per-command faults and scripted answers, the command log, and the line-end, lock,
 * login, mode and update-transfer state. Each public method takes the lock for its whole body, so
 * a value read in one call may have changed by the next. SetConfig and Reload rebuild the tree
 * from the configured root. NewFirmwareLocked is split out because Utf8 needs the firmware test
 * while already holding the non-recursive mutex.
 */
#include "tools/instrument-sim/Instrument.h"

namespace InstrumentSim {

std::uint64_t PackVersion(const QString &text)
{
    const QStringList parts = text.split(u'.');
    std::uint64_t fields[4] = {};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        bool ok = false;
        // Any part that is not an unsigned number, an empty part included, makes the whole version
        // 0.
        fields[i] = parts[i].toULongLong(&ok);
        if (!ok) {
            return 0;
        }
    }
    if (parts.size() == 2) {
        // Two parts fill the upper and lower 32-bit halves.
        return (fields[0] << 32) | (fields[1] & 0xFFFFFFFFu);
    }
    // One part, or more than four, packs to 0; the loop above parsed only the first four.
    if (parts.size() < 3 || parts.size() > 4) {
        return 0;
    }
    // Each of three or four parts is cut to 16 bits, and a missing fourth stays 0.
    return ((fields[0] & 0xFFFF) << 48) | ((fields[1] & 0xFFFF) << 32) | ((fields[2] & 0xFFFF) << 16) |
           (fields[3] & 0xFFFF);
}

Instrument::Instrument(Config config)
{
    // SetConfig builds the tree and seeds the line-end and mode state, so construction acts like a
    // power-on.
    SetConfig(std::move(config));
}

Config Instrument::GetConfig() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

void Instrument::SetConfig(Config config)
{
    std::lock_guard lock(m_mutex);
    m_config = std::move(config);
    m_tree.Build(m_config.root, m_config.listSiblings);
    m_crlf = m_config.crlf;
    m_mode = m_config.operatingMode;
}

void Instrument::Reload()
{
    std::lock_guard lock(m_mutex);
    m_tree.Build(m_config.root, m_config.listSiblings);
}

bool Instrument::NewFirmwareLocked() const
{
    return PackVersion(m_config.appVersion) > PackVersion(QStringLiteral("2.2.0.0"));
}

bool Instrument::NewFirmware() const
{
    std::lock_guard lock(m_mutex);
    return NewFirmwareLocked();
}

bool Instrument::Utf8() const
{
    std::lock_guard lock(m_mutex);
    // When utf8 is not set, the choice follows the firmware version.
    return m_config.utf8.value_or(NewFirmwareLocked());
}

void Instrument::SetFault(const QString &command, Fault fault, int times)
{
    std::lock_guard lock(m_mutex);
    // A count of 0 removes the fault. A negative count is stored, and since TakeFault counts down
    // only positive ones, it fires on every call.
    if (fault == Fault::None || times == 0) {
        m_faults.erase(command);
    } else {
        m_faults[command] = {fault, times};
    }
}

void Instrument::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_scripted.clear();
}

Fault Instrument::TakeFault(const QString &command)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_faults.find(command);
    if (it == m_faults.end()) {
        return Fault::None;
    }
    const Fault fault = it->second.first;
    // With times set to 2, the fault is returned twice and erased on the second take.
    if (it->second.second > 0 && --it->second.second == 0) {
        m_faults.erase(it);
    }
    return fault;
}

void Instrument::SetScriptedAnswer(const QString &command, const QByteArray &answer)
{
    std::lock_guard lock(m_mutex);
    m_scripted[command] = answer;
}

std::optional<QByteArray> Instrument::ScriptedAnswer(const QString &command) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_scripted.find(command);
    return it == m_scripted.end() ? std::nullopt : std::optional(it->second);
}

void Instrument::Log(const QString &command, const QByteArray &bytes, int connection)
{
    LogEntry entry{command, bytes, connection};
    std::function<void(const LogEntry &)> sink;
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(entry);
        // The sink is copied and called after the lock is released, so it may call back into the
        // instrument without deadlocking.
        sink = m_sink;
    }
    if (sink) {
        sink(entry);
    }
}

std::vector<LogEntry> Instrument::CommandLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void Instrument::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void Instrument::SetLogSink(std::function<void(const LogEntry &)> sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

QString Instrument::Listing() const
{
    std::lock_guard lock(m_mutex);
    return m_tree.Listing();
}

std::optional<DeviceTree::Body> Instrument::FileBody(const QString &devicePath) const
{
    std::lock_guard lock(m_mutex);
    return m_tree.FileBody(devicePath);
}

void Instrument::RefuseDeleteOf(const QString &devicePath)
{
    std::lock_guard lock(m_mutex);
    // Stored with empty parts dropped and no leading backslash, the same form Delete compares
    // against.
    m_refusedDeletes.append(devicePath.split(u'\\', Qt::SkipEmptyParts).join(u'\\'));
}

bool Instrument::Delete(const QString &devicePath, bool refuseNonEmpty)
{
    std::lock_guard lock(m_mutex);
    // The comparison ignores case, as tree lookups do.
    if (m_refusedDeletes.contains(devicePath.split(u'\\', Qt::SkipEmptyParts).join(u'\\'), Qt::CaseInsensitive)) {
        return false;
    }
    // A path that names nothing is an error, as on the instrument; a folder
    // goes with everything in it.
    return m_tree.Delete(devicePath, refuseNonEmpty) == DeviceTree::DeleteResult::Deleted;
}

bool Instrument::Save(const QString &devicePath, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    return m_tree.Save(devicePath, data);
}

bool Instrument::Move(const QString &from, const QString &to)
{
    std::lock_guard lock(m_mutex);
    return m_tree.Move(from, to);
}

bool Instrument::CrLf() const
{
    std::lock_guard lock(m_mutex);
    return m_crlf;
}

void Instrument::SetCrLf(bool crlf)
{
    std::lock_guard lock(m_mutex);
    m_crlf = crlf;
}

void Instrument::SetRemoteLock(bool on, int seconds)
{
    std::lock_guard lock(m_mutex);
    m_locked = on;
    // LockSeconds reads 0 while the lock is off.
    m_lockSeconds = on ? seconds : 0;
    m_lockDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

bool Instrument::RemoteLocked() const
{
    std::lock_guard lock(m_mutex);
    // A watchdog of 0 seconds never runs out.
    return m_locked && (m_lockSeconds == 0 || std::chrono::steady_clock::now() < m_lockDeadline);
}

int Instrument::LockSeconds() const
{
    std::lock_guard lock(m_mutex);
    return m_lockSeconds;
}

void Instrument::SetLogin(const LoginAttempt &login)
{
    std::lock_guard lock(m_mutex);
    m_login = login;
}

void Instrument::ClearLogin()
{
    std::lock_guard lock(m_mutex);
    m_login = {};
}

LoginAttempt Instrument::LastLogin() const
{
    std::lock_guard lock(m_mutex);
    return m_login;
}

int Instrument::OperatingMode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

void Instrument::SetOperatingMode(int mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

void Instrument::SetKeyBlock(const QByteArray &key)
{
    std::lock_guard lock(m_mutex);
    m_key = key;
}

QByteArray Instrument::KeyBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_key;
}

void Instrument::AddBlock(const QByteArray &block)
{
    std::lock_guard lock(m_mutex);
    m_blocks.push_back(block);
    // A single pending flag, not a count: two blocks added before programming still let
    // ProgramBlock succeed only once.
    m_blockPending = true;
}

std::vector<QByteArray> Instrument::Blocks() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks;
}

bool Instrument::ProgramBlock()
{
    std::lock_guard lock(m_mutex);
    // With no block added since the last programming, nothing is programmed.
    if (!m_blockPending) {
        return false;
    }
    m_blockPending = false;
    ++m_programmed;
    return true;
}

int Instrument::ProgrammedBlocks() const
{
    std::lock_guard lock(m_mutex);
    return m_programmed;
}

} // namespace InstrumentSim
