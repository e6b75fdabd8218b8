// The firmware-update steps of the driver base, run by the update job one
// block at a time. Every step but the transfer and the skip first honours an
// abort, before it looks for the command object.
#include "device/ZvDevice.h"
#include "resources/StringIds.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"

#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

#include <limits>

namespace Device {

namespace {

// Only the low 13 bits of the package's revision bounds are compared.
constexpr std::uint16_t RevisionMask = 0x1FFF;
// Passed unchanged to SwitchMode: 100 percent of its wait time.
constexpr int WaitFactorPercent = 100;

} // namespace

int CZvDevice::ParseHardwareRevision(const QString &text)
{
    // Upper-casing lets "b12" read like "B12".
    const QString upper = text.toUpper();
    if (upper.isEmpty())
        return -1;
    const char16_t letter = upper.at(0).unicode();
    if (letter < u'A' || letter > u'Z')
        return -1;
    // Read like "%c%d": blanks, then an optionally signed decimal number;
    // whatever follows it is ignored.
    qsizetype i = 1;
    while (i < upper.size() && upper.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < upper.size() && (upper.at(i) == u'+' || upper.at(i) == u'-'))
        negative = upper.at(i++) == u'-';
    long number = 0;
    const qsizetype firstDigit = i;
    // Digits stop being added once the value passes 255. "B12" gives 1*256+12 = 268, while "C300",
    // "A", "B-1" and "7A" all give -1.
    while (i < upper.size() && upper.at(i) >= u'0' && upper.at(i) <= u'9' && number <= 255)
        number = number * 10 + (upper.at(i++).unicode() - u'0');
    if (i == firstDigit || negative || number > 255)
        return -1;
    return (letter - u'A') * 256 + static_cast<int>(number);
}

NError_code CZvDevice::CheckStepReady() const
{
    // Abort is checked before the command object, the opposite of the shared forms' order.
    if (IsDeviceThreadAborted(0))
        return ErrAborted;
    return m_commands ? ErrOk : ErrNotReady;
}

NError_code CZvDevice::CheckHardwareRange(const CPackageHeader &package) const
{
    // Bounds of zero and zero mean the package names no range.
    if (package.m_hwRevisionLow == 0 && package.m_hwRevisionHigh == 0)
        return ErrOk;
    QString revision;
    const auto &entries = package.m_contents.entries;
    // A package that begins with a second-module component is checked against that module's
    // revision.
    if (!entries.empty() && entries.front().kind == KindModule2)
        GetModuleHardwareRevision(revision);
    else
        GetHardwareRevision(revision);
    if (revision.isEmpty())
        return ErrOk;
    const int value = ParseHardwareRevision(revision);
    // Unparsable text fails. A high bound of 0 means there is no upper limit. For example, with
    // bounds 0x100 to 0x1FF, "B12" (268) fits.
    if (value < 0 || value < (package.m_hwRevisionLow & RevisionMask))
        return ErrHardwareRevision;
    if (package.m_hwRevisionHigh != 0 && value > (package.m_hwRevisionHigh & RevisionMask))
        return ErrHardwareRevision;
    return ErrOk;
}

bool CZvDevice::SendKey(const CPackageHeader &package)
{
    if (!m_commands->SendKeyBlock(package.m_keyBlock.data(), GetTransferChecksum()))
        return false;
    // Set only when the instrument accepted the key, so a refused key can be sent again in a later
    // step.
    m_keySent = true;
    return true;
}

NError_code CZvDevice::UpdateCheck(const CPackageHeader &package)
{
    if (IsDeviceThreadAborted(0))
        return ErrAborted;
    ReportMessage(LoadResString(IdsChecks));
    const std::int32_t id = GetHardwareId();
    // -1 means the query failed, which is reported as a communication error and not as a wrong
    // type.
    if (id == -1)
        return ErrCommunication;
    // Compared as unsigned against the package's device type.
    if (static_cast<std::uint32_t>(id) != package.m_deviceType)
        return ErrDeviceType;
    return CheckHardwareRange(package);
}

NError_code CZvDevice::UpdateInit(const CPackageHeader &)
{
    if (const NError_code ready = CheckStepReady())
        return ready;
    ReportMessage(LoadResString(IdsInit));
    return ErrOk;
}

NError_code CZvDevice::UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (const NError_code ready = CheckStepReady())
        return ready;
    ReportMessage(LoadResString(IdsEnterMode) + m_statusSuffix);
    bool switched = false;
    if (!m_commands->SwitchMode(block.enterMode, &switched, m_callback, WaitFactorPercent))
        return ErrModeChange;
    // The key is resent after an actual mode switch, or sent when none has been sent yet.
    if ((block.enterMode & SBlockDescriptor::ModeSendKey) && (switched || !m_keySent)) {
        if (!SendKey(package))
            return ErrKeyBlock;
    }
    ReportStepDone();
    return ErrOk;
}

NError_code CZvDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    if (!m_commands || !m_updateFile || !m_updateFile->IsOpen())
        return ErrNotReady;
    ReportMessage(LoadResString(IdsTransfer) + m_statusSuffix);
    const std::uint32_t sent = m_commands->TransferBlock(m_updateFile, block.dataLength, GetTransferChecksum(),
                                                         GetTransferBlockSize(), m_callback);
    // Only the full block length counts. Any shorter count is an abort or a transfer failure.
    if (sent == block.dataLength)
        return ErrOk;
    return IsDeviceThreadAborted(0) ? ErrAborted : ErrTransfer;
}

NError_code CZvDevice::UpdateWrite(const SBlockDescriptor &block)
{
    if (const NError_code ready = CheckStepReady())
        return ready;
    if (!(block.leaveMode & SBlockDescriptor::ModeProgram))
        return ErrOk;
    ReportMessage(LoadResString(IdsWrite) + m_statusSuffix);
    // Stage 2 without a time query, unlike WriteBlockWithTimeQuery.
    if (!m_commands->WriteDataBlock(m_callback, 2, false))
        return ErrProgram;
    return ErrOk;
}

NError_code CZvDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (const NError_code ready = CheckStepReady())
        return ready;
    ReportMessage(LoadResString(IdsLeaveMode) + m_statusSuffix);
    // The mode is switched only when the low nibble of leave and enter modes differ or the reopen
    // bit is set.
    if (((block.leaveMode ^ block.enterMode) & 0x0F) || (block.leaveMode & SBlockDescriptor::ModeReopen)) {
        bool switched = false;
        if (!m_commands->SwitchMode(block.leaveMode, &switched, m_callback, WaitFactorPercent))
            return ErrModeChange;
    }
    // The key is sent here only if no step has sent it yet.
    if (!m_keySent && (block.leaveMode & SBlockDescriptor::ModeSendKey)) {
        if (!SendKey(package))
            return ErrKeyBlock;
    }
    ReportStepDone();
    return ErrOk;
}

NError_code CZvDevice::UpdateFinish()
{
    if (IsDeviceThreadAborted(0))
        return ErrAborted;
    ReportMessage(LoadResString(IdsFinished));
    // Always ends the progress at 100.
    ReportProgress(100);
    return ErrOk;
}

NError_code CZvDevice::UpdateSkipBlock(const SBlockDescriptor &block)
{
    if (!m_commands || !m_updateFile || !m_updateFile->IsOpen() || !m_updateFile->IsSeekable())
        return ErrNotReady;
    try {
        // Summed in 64 bits so that the limit check sees an overflow: 0xFFFFFF00 plus 0x200
        // exceeds the 32-bit maximum.
        const std::uint64_t target = static_cast<std::uint64_t>(m_updateFile->GetPosition()) + block.dataLength;
        // A block reaching past what a stream position can name cannot be in
        // the package.
        if (target > std::numeric_limits<std::uint32_t>::max())
            return ErrFileRead;
        m_updateFile->SeekTo(static_cast<std::uint32_t>(target));
    } catch (const FileException &) {
        // The package cannot be moved: nothing of the update may go on.
        return ErrFileRead;
    }
    return ErrOk;
}

} // namespace Device
