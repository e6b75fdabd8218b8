/*
 * Drives one instrument type over USB or Ethernet. It identifies the instrument through an ID
 * query and keeps the parsed answer in m_info. Info text, contents, hardware revision and OS
 * version are served from that record, and the instrument is queried again only while the OS
 * version is still empty. The update steps wrap the base driver's steps with extra checks.
 * UpdateLeaveMode marks in m_restart a mode switch after which the instrument restarts, and
 * UpdateFinish then drops the link and clears that mark.
 */
#include "device/PlatformDevice.h"

#include "platform/OutParam.h"
#include "resources/StringIds.h"

#include "device/Callback.h"
#include "device/Clock.h"
#include "device/DeviceThread.h"
#include "device/IdAnswer.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

#include <QStringList>

namespace Device {

CPlatformDevice::CPlatformDevice()
    : CZvDevice(DevPlatform, QStringLiteral("Raveruda"), PortUsb | PortEthernet, FamilyCode)
{
    m_portSettings.baudRate = 19200;
}

CPlatformDevice::~CPlatformDevice() = default;

CZvDevice *CPlatformDevice::CreateInstance() const
{
    // Returns a fresh driver with no link or identity; nothing is copied from this one.
    return new CPlatformDevice;
}

bool CPlatformDevice::GetClassFlag() const
{
    return true;
}

bool CPlatformDevice::HasLink() const
{
    return m_commands != nullptr && IsStreamOpen();
}

bool CPlatformDevice::Identify(TDeviceIdent &ident)
{
    if (!HasLink()) {
        return false;
    }
    // A failed line-end switch is sent once more and its result ignored; the ID query below shows
    // whether the link answers.
    if (!m_commands->SetLineEndMode(false, true)) {
        m_commands->SetLineEndMode(false, true);
    }
    QString answer;
    if (!m_commands->QueryId(answer, 2000)) {
        return false;
    }
    const IdAnswerResult result = ParseIdAnswer(answer, m_info, FamilyCode);
    // Missing fields leave `ident` untouched. Any other result copies the parsed identity out, but
    // only an accepted answer counts as identified.
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    ident = m_info.ident;
    return result == IdAnswerResult::Accepted;
}

QString CPlatformDevice::GetInfoText()
{
    m_infoText =
        FormatTableText(LoadResString(IdsDeviceInfoTable),
                        {m_info.ident.name, m_info.ident.serialNumber, m_info.ident.appVersion, m_info.hwRevision,
                         m_info.osVersion, m_info.bootloaderVersion, m_info.multimediaVersion, m_info.localization,
                         m_info.timezoneId, m_info.signatureText});
    return m_infoText;
}

QString CPlatformDevice::GetSerialNumber() const
{
    return m_info.ident.serialNumber;
}

void CPlatformDevice::GetHardwareRevision(QString &out) const
{
    out = m_info.hwRevision;
}

bool CPlatformDevice::GetIdentityRecord(TDeviceInfo &out) const
{
    out = m_info;
    return true;
}

void CPlatformDevice::GetDeviceInfo(TDeviceInfo &out) const
{
    out = m_info;
}

bool CPlatformDevice::RemoteLogin(TDeviceLogin &login)
{
    return HasLink() && LoginAndKeep(login);
}

bool CPlatformDevice::RemoteLogout()
{
    return LogoutAndClear();
}

bool CPlatformDevice::GetPowerInfo(TPowerInfo &out)
{
    QString answer;
    if (!HasLink() || !m_commands->QueryPower(answer)) {
        return false;
    }
    const QStringList fields = FillEmptyFields(answer).split(QLatin1Char(';'));
    // Each slot of out.fields needs its own non-empty field, taken in order. Fields beyond the
    // slots are ignored, and a failure leaves the earlier slots already filled.
    for (std::size_t i = 0; i < out.fields.size(); ++i) {
        if (qsizetype(i) >= fields.size() || fields[qsizetype(i)].isEmpty()) {
            return false;
        }
        out.fields[i] = fields[qsizetype(i)];
    }
    return true;
}

bool CPlatformDevice::GetContents(CContents &out)
{
    if (m_info.osVersion.isEmpty()) {
        TDeviceIdent ident;
        if (!Identify(ident)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 2, KindOperatingSystem, m_info.osVersion);
    AddContentEntry(out, 1, KindApplication, m_info.ident.appVersion);
    // A multimedia version of "-" is listed as 0.0.0.0.
    AddContentEntry(out, 0, KindMultimedia,
                    m_info.multimediaVersion == QLatin1String("-") ? QStringLiteral("0.0.0.0")
                                                                   : m_info.multimediaVersion);
    return true;
}

bool CPlatformDevice::CheckState(TDeviceIdent &ident, int purpose, int *waitMs)
{
    SetOut(waitMs, 0);
    // Purpose 2 asks for a 70000 wait and reports not ready; any purpose other than 1 or 2 passes
    // at once.
    if (purpose == 2) {
        SetOut(waitMs, 70000);
        return false;
    }
    if (purpose != 1) {
        return true;
    }
    if (!HasLink()) {
        return false;
    }
    if (!Identify(ident)) {
        // A failed identification gets one more try after a pause of 10000, scaled by the command
        // layer.
        Clock::Sleep(CZvCommands::ScaledMs(10000));
        if (!Identify(ident)) {
            return false;
        }
    }
    // The stored login carries the password, so that the instrument can be
    // logged in again after it restarted.
    TDeviceLogin login = m_login;
    return RemoteLogin(login);
}

CVersion CPlatformDevice::InstrumentOsVersion() const
{
    QString text = m_info.osVersion;
    text.remove(QLatin1Char(' '));
    return CVersion(text);
}

NError_code CPlatformDevice::EnsureIdentified()
{
    if (m_info.osVersion.isEmpty()) {
        TDeviceIdent ident;
        if (!Identify(ident)) {
            return ErrCommunication;
        }
    }
    // Both fields must be filled even after a successful Identify. Callers return any result that
    // tests true and go on otherwise.
    if (m_info.hwRevision.isEmpty() || m_info.osVersion.isEmpty()) {
        return ErrNotReady;
    }
    return ErrOk;
}

NError_code CPlatformDevice::CompareOsVersions(const CVersion &required, const CVersion &installed)
{
    // The installed OS must be at least the required one and share its first part. Required 2.1
    // passes on 2.4, fails on 2.0, and fails on 3.0 although 3.0 is newer.
    if (required > installed || required.GetPart(0) != installed.GetPart(0)) {
        return ErrOsVersion;
    }
    return ErrOk;
}

NError_code CPlatformDevice::UpdateCheck(const CPackageHeader &package)
{
    if (!HasLink()) {
        return ErrNotReady;
    }
    const NError_code base = CZvDevice::UpdateCheck(package);
    if (base != ErrOk) {
        return base;
    }
    if (const NError_code known = EnsureIdentified()) {
        return known;
    }
    if (!package.m_osVersion.IsEmpty()) {
        const NError_code os = CompareOsVersions(package.m_osVersion, InstrumentOsVersion());
        if (os != ErrOk) {
            return os;
        }
    }
    // A failing power query does not stop the update.
    TPowerInfo power;
    // The battery is checked only when the power source is not line power and the level parses;
    // below MinBattery the update is refused.
    if (GetPowerInfo(power) && power.PowerSource() != QLatin1String("AC_LINE_ONLINE")) {
        bool ok = false;
        const int battery = power.Battery().trimmed().toInt(&ok);
        if (ok && battery < MinBattery) {
            return ErrLowBattery;
        }
    }
    return ErrOk;
}

NError_code CPlatformDevice::CheckPackage(const CContents &contents, const CPackageHeader &package)
{
    if (!HasLink()) {
        return ErrNotReady;
    }
    if (const NError_code known = EnsureIdentified()) {
        return known;
    }
    const NError_code range = CheckHardwareRange(package);
    if (range != ErrOk) {
        return range;
    }
    // A package without a required OS passes after the hardware range check. Otherwise the OS
    // entry of the given contents, not a fresh query, is compared.
    if (package.m_osVersion.IsEmpty()) {
        return ErrOk;
    }
    const int os = contents.FindEntry(KindOperatingSystem, 0);
    if (os < 0) {
        return ErrNotReady;
    }
    return CompareOsVersions(package.m_osVersion, contents.entries[std::size_t(os)].version);
}

NError_code CPlatformDevice::UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (const NError_code ready = CheckStepReady()) {
        return ready;
    }
    // Packages of fewer than 10 blocks turn on the callback's per-step progress.
    if (m_callback != nullptr && package.m_blockCount < 10) {
        m_callback->m_stepProgress = true;
    }
    // Whatever an earlier step left on the link must not be taken for the
    // answer to the mode switch.
    try {
        m_stream->Abort();
        m_stream->PurgeInput();
    } catch (const FileException &) {
        // The switch below finds out whether the link still works.
    }
    return CZvDevice::UpdateEnterMode(package, block);
}

NError_code CPlatformDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    if (m_commands == nullptr || m_updateFile == nullptr) {
        return ErrNotReady;
    }
    bool open = false;
    try {
        open = m_updateFile->IsOpen();
    } catch (const FileException &) {
    }
    if (!open) {
        return ErrNotReady;
    }
    ReportMessage(LoadResString(IdsTransfer) + m_statusSuffix);
    const std::uint32_t sent =
        m_commands->TransferBlock(m_updateFile, block.dataLength, GetTransferChecksum(), TransferChunk, m_callback);
    // The whole length must go through. A short count, and also a block of length 0, ends as a
    // transfer error, or as an abort when the device thread was aborted.
    if (sent != 0 && sent == block.dataLength) {
        return ErrOk;
    }
    return IsDeviceThreadAborted(0) ? ErrAborted : ErrTransfer;
}

NError_code CPlatformDevice::UpdateWrite(const SBlockDescriptor &block)
{
    return WriteBlockWithTimeQuery(block);
}

NError_code CPlatformDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (const NError_code ready = CheckStepReady()) {
        return ready;
    }
    // A switch is a change in the low nibble of the mode, or a set reopen bit. A restart is marked
    // when the new low nibble is 0 or the bits under 0x2F read 0x21. Going from 0x01 to 0x00 marks
    // a restart, as does going from 0x02 to 0x21; going from 0x01 to 0x01 without reopen marks
    // none.
    const bool switches =
        (block.leaveMode & 0x0F) != (block.enterMode & 0x0F) || (block.leaveMode & SBlockDescriptor::ModeReopen) != 0;
    if (switches && ((block.leaveMode & 0x0F) == 0 || (block.leaveMode & 0x2F) == 0x21)) {
        m_restart = 1;
    }
    return CZvDevice::UpdateLeaveMode(package, block);
}

NError_code CPlatformDevice::UpdateFinish()
{
    // The base step's result is returned unchanged whether or not the link is dropped.
    const NError_code result = CZvDevice::UpdateFinish();
    if (m_restart != 0) {
        // The instrument restarts, aborted or not: the link is gone, and the
        // driver stays unattached until a search finds the instrument again.
        m_commands.reset();
        m_stream.reset();
        m_portType = PortNone;
        m_restart = 0;
    }
    return result;
}

} // namespace Device
