/*
 * Runs the positioning instrument's updates, choosing the path by the package's contents. A
 * kind-12 entry updates the radio module through its own loader. A kind-13 entry needs no
 * preparation or restart here. Anything else goes through the instrument's boot loader, erased
 * first and started at the end. m_linkState records whether the link was left in the loader or the
 * application, and UpdateLeaveMode reads it. UpdateCheck first corrects the recorded hardware
 * revision for early instruments.
 */
#include "drivers/GPSLiveDevice.h"
#include "resources/StringIds.h"

#include "drivers/RawModuleLink.h"

#include "streams/Version.h"

namespace Device {

namespace {

using G = TGPSDeviceIdent;

enum : int { KindModule1 = 12, KindReceiver = 13 };

bool HasModuleEntry(const CPackageHeader &package)
{
    return package.m_contents.FindEntry(KindModule1) >= 0;
}

bool HasReceiverEntry(const CPackageHeader &package)
{
    return package.m_contents.FindEntry(KindReceiver) >= 0;
}

} // namespace

// The revision is compared upper-cased. For revision "-", name "-" and sixth field "1.0.3" the
// record becomes "D0", and "1.0.4" or later gives "D1". For revision "D0" and serial
// "MQ30-500-5123" the 10-character prefix "MQ30-500-5" gives "D2".
NError_code CGPSLiveDevice::UpdateCheck(const CPackageHeader &package)
{
    if (!m_stream || !IsStreamOpen() || !m_commands) {
        return ErrNotReady;
    }
    QString revision;
    GetHardwareRevision(revision);
    revision = revision.toUpper();
    QString adjusted;
    if (revision == QLatin1String("-") && m_ident[G::Name] == QLatin1String("-") && m_ident[G::SixthField].size() > 4) {
        adjusted = CVersion(m_ident[G::SixthField]) < CVersion(QStringLiteral("1.0.4")) ? QStringLiteral("D0")
                                                                                        : QStringLiteral("D1");
    } else if (revision == QLatin1String("D0") && m_ident[G::Serial].size() == 13) {
        const QString prefix = m_ident[G::Serial].left(10);
        if (prefix == QLatin1String("MQ30-004-0") || prefix == QLatin1String("MQ30-500-0")) {
            adjusted = QStringLiteral("D1");
        } else if (prefix == QLatin1String("MQ30-004-5") || prefix == QLatin1String("MQ30-500-5")) {
            adjusted = QStringLiteral("D2");
        }
    }
    // Writing the revision back would need the service mode, which this
    // instrument does not offer; only the record follows.
    if (!adjusted.isEmpty()) {
        m_ident[G::HwRevision] = adjusted;
    }
    return CZvDevice::UpdateCheck(package);
}

// The module entry is checked first, so a package holding both kinds takes the module path.
NError_code CGPSLiveDevice::UpdateInit(const CPackageHeader &package)
{
    if (HasModuleEntry(package)) {
        return InitModuleUpdate();
    }
    if (HasReceiverEntry(package)) {
        return ErrOk;
    }
    return InitInstrumentUpdate(package);
}

NError_code CGPSLiveDevice::InitModuleUpdate()
{
    if (!m_commands || !m_stream) {
        return ErrNotReady;
    }
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    ReportMessage(LoadResString(IdsInit));
    try {
        // Needs an answer of at least 2 characters starting with "OK". One more try follows after
        // 3 s.
        auto bootAnswered = [this] {
            char answer[64] = {};
            return m_commands->QueryText("BBS", answer, sizeof answer, 4000, false, false) >= 2 &&
                   QByteArray(answer).startsWith("OK");
        };
        if (!bootAnswered()) {
            Clock::Sleep(3000);
            if (!bootAnswered()) {
                return ErrCommunication;
            }
        }
        Clock::Sleep(1500);
        m_stream->PurgeInput();
        char reply[64] = {};
        // Only a reply of exactly 15 bytes counts as the module's loader answering.
        if (RawModuleExchange(*m_stream, ModuleFrame(0x38), reply) == 15) {
            m_linkState = ModeLoader;
            return ErrOk;
        }
    } catch (const FileException &) {
        return ErrCommunication;
    }
    // Any other reply sends the module back to its application before the communication error is
    // reported.
    if (ResetModule(false, 0)) {
        m_linkState = ModeApplication;
    }
    return ErrCommunication;
}

NError_code CGPSLiveDevice::InitInstrumentUpdate(const CPackageHeader &package)
{
    // Any failure of the shared preparation is reported as not ready, whatever it returned.
    if (CZvDevice::UpdateInit(package) != ErrOk) {
        return ErrNotReady;
    }
    return EnterLoaderAndErase({6000, 10000});
}

NError_code CGPSLiveDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    if (!m_commands || !m_updateFile || !m_updateFile->IsOpen()) {
        return ErrNotReady;
    }
    ReportMessage(LoadResString(IdsTransfer) + m_statusSuffix);
    // The layout is the high nibble of payloadKind; for example, 0x52 gives layout 5. Layout 6 is
    // sent as a flash block, 5 and 7 start with a sub-header, and every other layout is skipped
    // with success.
    const int layout = block.payloadKind >> 4;
    if (layout == 0x6) {
        return SendFlashBlock(block, true);
    }
    if (layout != 0x5 && layout != 0x7) {
        return ErrOk;
    }
    SBlockSubHeader header;
    if (!ReadBlockSubHeader(*m_updateFile, block.dataLength, header)) {
        return ErrNotReady;
    }
    if (layout == 0x7) {
        // The header only; the job skips the rest of the block.
        return ErrOk;
    }
    const int sent = m_commands->SendHexRecords(m_updateFile, header.textLength, m_callback);
    // The ":"-record sender counts the text without its last byte.
    if (header.textLength == 0 || sent != int(header.textLength) - 1) {
        if (ResetModule(false, 0)) {
            m_linkState = ModeApplication;
        }
        return IsDeviceThreadAborted(0) ? ErrAborted : ErrTransfer;
    }
    return ErrOk;
}

NError_code CGPSLiveDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &)
{
    // The module path ends with a reset that waits 2 s, and it reports success even when that
    // reset fails.
    if (HasModuleEntry(package)) {
        if (ResetModule(false, 2000)) {
            m_linkState = ModeApplication;
        }
        return ErrOk;
    }
    // Nothing is restarted when the receiver was the target or the link is already in the
    // application.
    if (HasReceiverEntry(package) || m_linkState == ModeApplication) {
        return ErrOk;
    }
    return StartFirmware(3500);
}

} // namespace Device
