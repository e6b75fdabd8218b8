/*
 * Wraps one instrument reached over a single stream. Attach takes an open stream, builds a
 * CZvCommands on it and sets its cancel hook, line-end mode and UTF-8 mode. Detach destroys that
 * command object before handing the stream back. Nearly every operation forwards to m_commands and
 * yields false, 0, -1 or ReqBadArgs when nothing is attached. The update file and the callback are
 * each set once: a second Set fails until the matching Detach call clears the pointer. The rest
 * builds user texts: update error messages and the %-escaped info string.
 */
#include "device/ZvDevice.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/DeviceTypeTable.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "resources/StringIds.h"

#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <utility>

namespace Device {

CZvDevice::CZvDevice(NTypes type, const QString &displayName, std::uint32_t portMask, std::uint8_t familyCode)
    : m_type(type), m_portMask(portMask), m_displayName(displayName), m_familyCode(familyCode)
{
}

// Delegates through the type-table row, so display name, port mask, family code and port settings
// all come from one lookup of the type.
CZvDevice::CZvDevice(NTypes type) : CZvDevice(DriverTypeRow(type)) {}

CZvDevice::CZvDevice(const SDeviceTypeRow &row)
    : CZvDevice(row.type, QString::fromUtf16(row.displayName), row.portMask, row.familyCode)
{
    // Only these four port settings come from the row; any other field of m_portSettings keeps its
    // default.
    m_portSettings.baudRate = row.baudRate;
    m_portSettings.flowControl = row.flowControl;
    m_portSettings.readTimeout = row.readTimeoutMs;
    m_portSettings.writeTimeout = row.writeTimeoutMs;
}

// The command object goes before the stream it talks on (member order).
CZvDevice::~CZvDevice() = default;

// The first six codes map to fixed texts. Every other code, known or not, gets a formatted text
// that carries its number, followed by the restart advice. For example, an unlisted code 57 gives
// the IdsUpdateError text filled with "57".
void CZvDevice::GetUpdateErrorText(QString &out, int code) const
{
    switch (code) {
    case ErrFileRead: out = LoadResString(IdsFileRead); return;
    case ErrDeviceType: out = LoadResString(IdsDeviceTypeMismatch); return;
    case ErrAborted: out = LoadResString(IdsAborted); return;
    case ErrHardwareRevision: out = LoadResString(IdsHardware); return;
    case ErrOsVersion: out = LoadResString(IdsOsVersion); return;
    case ErrLowBattery: out = LoadResString(IdsLowBattery); return;
    default: break;
    }
    StringId id = IdsUpdateError;
    switch (code) {
    case ErrTransfer: id = IdsUpload; break;
    case ErrProgram: id = IdsProgram; break;
    case ErrModeChange: id = IdsModeChange; break;
    case ErrCommunication: id = IdsCommunication; break;
    default: break;
    }
    out = FormatTableText(id, {QString::number(code)}) + LoadResString(IdsRestartAdvice);
}

bool CZvDevice::AcceptsPort(NPorts port) const
{
    return port == PortSerial || port == PortUsb || port == PortEthernet;
}

// Refused when a stream is already attached, the port type is set, the stream is null, the port is
// not accepted or the stream is closed; on refusal the caller keeps the stream. On success
// m_stream owns it.
bool CZvDevice::Attach(StreamIO::CIoStream *stream, NPorts port)
{
    if (m_stream || m_portType != PortNone || !stream || !AcceptsPort(port))
        return false;
    if (!stream->IsOpen())
        return false;
    m_portType = port;
    m_stream.reset(stream);
    m_commands = std::make_unique<CZvCommands>(stream);
    m_commands->SetCancelHook(&IsDeviceThreadAborted, 0);
    // Starts in CR line-end mode without asking the instrument. The UTF-8 flag is copied so that a
    // SetUtf8Mode made before Attach still applies.
    m_commands->SetLineEndMode(false, false);
    m_commands->SetUtf8Mode(m_utf8);
    return true;
}

StreamIO::CIoStream *CZvDevice::Detach()
{
    // The commands go first because they talk over the stream that is released below; returns null
    // when nothing was attached.
    m_commands.reset();
    m_portType = PortNone;
    return m_stream.release();
}

StreamIO::CIoStream *CZvDevice::GetStream() const
{
    return m_stream.get();
}

QString CZvDevice::GetPortName() const
{
    return m_stream ? m_stream->GetName() : QString();
}

NPorts CZvDevice::GetPortType() const
{
    return m_portType;
}

bool CZvDevice::SetUpdateFile(StreamIO::CIoStream *stream)
{
    if (m_updateFile || !stream || !stream->IsOpen())
        return false;
    m_updateFile = stream;
    return true;
}

StreamIO::CIoStream *CZvDevice::DetachUpdateFile()
{
    // Returns the stream and clears the slot, so SetUpdateFile accepts a new one.
    return std::exchange(m_updateFile, nullptr);
}

bool CZvDevice::SetCallback(CCallback *callback)
{
    if (m_callback || !callback)
        return false;
    m_callback = callback;
    return true;
}

CCallback *CZvDevice::DetachCallback()
{
    return std::exchange(m_callback, nullptr);
}

std::uint32_t CZvDevice::GetTransferBlockSize() const
{
    // 0x8000 is 32768 bytes.
    return 0x8000;
}

std::uint32_t CZvDevice::GetTransferChecksum() const
{
    return 2;
}

StreamIO::TRs232Settings *CZvDevice::GetPortSettings()
{
    return &m_portSettings;
}

bool CZvDevice::RemoteLogin(TDeviceLogin &login)
{
    // No exchange with the instrument happens: the login is built locally, with an empty password,
    // and is always accepted with super-user rights.
    m_login.user = LoadResString(IdsNoRemoteLogin);
    m_login.password.clear();
    m_login.flags = TDeviceLogin::FlagSuperUser | TDeviceLogin::FlagAccepted;
    // RequiresWorkspaceLogin returns false here, so the workspace flag is always set.
    if (!RequiresWorkspaceLogin())
        m_login.flags |= TDeviceLogin::FlagWorkspace;
    login = m_login;
    return true;
}

bool CZvDevice::RemoteLogout()
{
    m_login = TDeviceLogin();
    return true;
}

bool CZvDevice::SetRemoteMode(bool on, int timeoutMs)
{
    // A negative time-out is clamped to 0 before the unsigned conversion, so it cannot wrap into a
    // huge value.
    return m_commands && m_commands->SetRemoteMode(on, static_cast<unsigned>(std::max(timeoutMs, 0)));
}

bool CZvDevice::SendModeControl()
{
    return m_commands && m_commands->SendModeControl();
}

bool CZvDevice::ListDirectory(std::uint16_t id, QString &out)
{
    return m_commands && m_commands->ListDirectory(id, out);
}

bool CZvDevice::ReadFile(StreamIO::CIoStream *dest, const QString &path)
{
    return m_commands && m_commands->ReadFile(dest, path);
}

bool CZvDevice::RequestFile(const QString &path, StreamIO::CIoStream *dest)
{
    return m_commands && m_commands->RequestFile(path, dest);
}

bool CZvDevice::WriteFile(const QString &path, StreamIO::CIoStream *src)
{
    return m_commands && m_commands->UploadFile(path, src);
}

bool CZvDevice::CreateEmptyFile(const QString &path)
{
    return m_commands && m_commands->CreateEmptyFile(path);
}

bool CZvDevice::MoveFile(const QString &from, const QString &to)
{
    return m_commands && m_commands->MoveFile(from, to);
}

bool CZvDevice::DeleteFile(const QString &path)
{
    return m_commands && m_commands->DeleteFile(path);
}

bool CZvDevice::RecoverConnection()
{
    // Resync must succeed before the mode switch is tried; whether the mode actually changed
    // (switched) is not looked at.
    if (!m_stream || !m_commands || !m_commands->Resync())
        return false;
    bool switched = false;
    return m_commands->SwitchMode(12, &switched, m_callback, 100);
}

// Escapes %, &, =, #, control characters below 0x20 and DEL as % plus two upper-case hex digits.
// For example "a=b" becomes "a%3Db" and a tab becomes "%09"; all other characters pass unchanged.
QString EscapeInfoValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'%' || u == u'&' || u == u'=' || u == u'#' || u < 0x20 || u == 0x7F) {
            out += u'%' + QStringLiteral("%1").arg(unsigned(u), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

// Each pair becomes key name, joiner (key name 23) and escaped value, with key name 24 between
// pairs; an empty list gives an empty string.
QString JoinInfoPairs(std::initializer_list<std::pair<int, QString>> pairs)
{
    const QString is = GetInfoKeyName(23);
    const QString sep = GetInfoKeyName(24);
    QString out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty()) {
            out += sep;
        }
        out += GetInfoKeyName(key) + is + EscapeInfoValue(value);
    }
    return out;
}

void CZvDevice::GetInfoQuery(QString &out)
{
    const QString is = GetInfoKeyName(23);
    TDeviceIdent ident;
    // Asks the instrument for its identity. On success the output holds three pairs (keys 0, 1 and
    // 2); otherwise it holds only key 0 with the local display name.
    if (GetIdentity(ident)) {
        const QString sep = GetInfoKeyName(24);
        out = GetInfoKeyName(0) + is + EscapeInfoValue(ident.name) + sep + GetInfoKeyName(1) + is +
              EscapeInfoValue(ident.appVersion) + sep + GetInfoKeyName(2) + is + EscapeInfoValue(ident.serialNumber);
    } else {
        out = GetInfoKeyName(0) + is + EscapeInfoValue(m_displayName);
    }
}

bool CZvDevice::RequiresWorkspaceLogin() const
{
    return false;
}

void CZvDevice::SetWorkspaceLogin(bool done)
{
    if (done)
        m_login.flags |= TDeviceLogin::FlagWorkspace;
    else
        m_login.flags &= static_cast<std::uint16_t>(~TDeviceLogin::FlagWorkspace);
}

bool CZvDevice::GetIdentity(TDeviceIdent &out)
{
    return m_commands && m_commands->QueryIdentity(out);
}

std::int32_t CZvDevice::GetHardwareId()
{
    return m_commands ? m_commands->GetHardwareId() : -1;
}

void CZvDevice::GetHardwareRevision(QString &out) const
{
    out.clear();
}

void CZvDevice::GetModuleHardwareRevision(QString &out) const
{
    out.clear();
}

bool CZvDevice::SetLineEndMode(bool crlf)
{
    return m_commands && m_commands->SetLineEndMode(crlf, false);
}

bool CZvDevice::GetScreenshot(std::uint8_t *buffer, std::uint32_t &size, std::uint16_t &header)
{
    return m_commands && m_commands->GetScreenshot(buffer, size, header);
}

int CZvDevice::QueryText(const char *command, char *buffer, int size, int timeoutMs)
{
    // A null command or a missing command object gives 0. A negative time-out means 1000. The
    // answer is read as one line, with the echo dropped.
    if (!command || !m_commands)
        return 0;
    return m_commands->QueryText(command, buffer, size, timeoutMs < 0 ? 1000 : timeoutMs, false, false);
}

int CZvDevice::QueryTextRaw(const char *command, char *buffer, int size, int timeoutMs)
{
    if (!command || !m_commands)
        return 0;
    // Same as QueryText except that the raw reader is used: bytes are taken until time-out or the
    // buffer is full, not up to a line end.
    return m_commands->QueryText(command, buffer, size, timeoutMs < 0 ? 1000 : timeoutMs, true, false);
}

int CZvDevice::RequestData(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int *received, int bufferSize,
                           int timeoutMs, int totalMs)
{
    // Argument and attach errors return the request-specific ReqBadArgs code; a negative time-out
    // means 2000.
    if (!m_commands || !buffer || bufferSize <= 0)
        return CZvCommands::ReqBadArgs;
    return m_commands->BinaryRequest(command, buffer, payloadLength, received, bufferSize,
                                     timeoutMs < 0 ? 2000 : timeoutMs, totalMs, m_callback);
}

void CZvDevice::SetUpdateOption(std::uint8_t option)
{
    m_updateOption = option;
}

std::uint8_t CZvDevice::GetUpdateOption() const
{
    return m_updateOption;
}

int CZvDevice::SendBinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                                 int timeoutMs)
{
    if (!m_commands || !buffer || bufferSize <= 0)
        return 0;
    return m_commands->BinaryCommand(command, payloadLength, buffer, bufferSize, timeoutMs < 0 ? 1000 : timeoutMs);
}

bool CZvDevice::GetClassFlag() const
{
    return false;
}

NError_code CZvDevice::CheckPackage(const CContents &, const CPackageHeader &)
{
    return ErrNotReady;
}

bool CZvDevice::CheckState(TDeviceIdent &ident, int purpose, int *waitMs)
{
    // waitMs is zeroed first, so only purpose 2 reports a wait.
    if (waitMs)
        *waitMs = 0;
    switch (purpose) {
    case 1:
    case 12:
    case 13:
        if (!IsStreamOpen() || !m_commands)
            return false;
        try {
            // A second Identify is tried only when the first fails; a FileException from the
            // stream counts as failure, not as an error passed on.
            return Identify(ident) || Identify(ident);
        } catch (const FileException &) {
            return false;
        }
    case 2:
        // Purpose 2 never succeeds here; it only reports a wait of 70000.
        if (waitMs)
            *waitMs = 70000;
        return false;
    default: return true;
    }
}

void CZvDevice::CloseConnection(bool) {}

void CZvDevice::SetUtf8Mode(bool on)
{
    m_utf8 = on;
    if (m_commands)
        m_commands->SetUtf8Mode(on);
}

// IsOpen may throw FileException; that is treated as a closed stream.
bool CZvDevice::IsStreamOpen() const
{
    try {
        return m_stream && m_stream->IsOpen();
    } catch (const FileException &) {
        return false;
    }
}

void CZvDevice::ReportMessage(const QString &text) const
{
    if (m_callback)
        m_callback->OnMessage(text);
}

void CZvDevice::ReportProgress(int percent) const
{
    if (m_callback)
        m_callback->OnProgress(percent, 1, 0);
}

void CZvDevice::ReportStepDone() const
{
    // The step-done 100 % is sent only when the callback asked for step progress.
    if (m_callback && m_callback->m_stepProgress)
        m_callback->OnProgress(100, 1, 0);
}

} // namespace Device
