/*
 * Drives the type-0 hardness tester on top of CZvDevice. Identify parses the eight-field ID answer
 * into m_ident. GetInfoText, GetContents and UpdateCheck reuse m_ident, and the last two identify
 * again first whenever the OS version is still empty. The parameter block is reached only through
 * Prepare, which sets switches 0xF4, 0xF0 and 0x09 in that order, with a readiness poll between
 * the second and third. ReadParams and WriteParams then send one or two 0xF3 commands. Once
 * Prepare has succeeded, they clear the switches in reverse order on every path.
 */
#include "drivers/Harvolt3SeDevice.h"

#include "device/Clock.h"
#include "device/IdFields.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/Version.h"

#include <cstring>

namespace Device {

namespace {

constexpr int IdTimeoutMs = 2000;
constexpr std::uint8_t SwitchCommand = 0xE0;
constexpr std::uint8_t BlockCommand = 0xF3;
constexpr std::uint8_t SwitchA = 0xF4;
constexpr std::uint8_t SwitchB = 0xF0;
constexpr std::uint8_t SwitchC = 0x09;
// Size of the switch answer buffer and of the text read while polling for readiness.
constexpr int SwitchAnswer = 64;
constexpr int BlockTimeoutMs = 4000;
// Six polls 500 ms apart give the instrument about three seconds to report ready.
constexpr int ReadyTries = 6;
constexpr int ReadyPauseMs = 500;
// Hardware revisions of this instrument run from A to H.
constexpr int RevisionLimit = 8 * 256;
// Keeps the low eleven bits of a package's revision bounds, so a bound lies in 0..2047, the same
// range that RevisionLimit (2048) allows for the parsed code.
constexpr std::uint16_t RevisionMask = 0x7FF;

} // namespace

CHarvolt3SeDevice::CHarvolt3SeDevice() : CZvDevice(DevHarvolt3Se) {}

QString CHarvolt3SeDevice::GetTypeName()
{
    return GetDeviceTypeName(DevHarvolt3Se);
}

bool CHarvolt3SeDevice::HasLink() const
{
    return m_commands && IsStreamOpen();
}

bool CHarvolt3SeDevice::Identify(TDeviceIdent &out)
{
    if (!HasLink()) {
        return false;
    }
    m_commands->SetLineEndMode(false, true);
    QString answer;
    if (!m_commands->QueryId(answer, IdTimeoutMs)) {
        return false;
    }
    SIdFieldSpec spec;
    spec.repeatedFill = false;
    spec.collapseSeparators = true;
    spec.fieldCount = 8;
    spec.lastOptional = true;
    spec.requiredMask = 0xFF;
    spec.signatureField = 3;
    // The pointers follow the order the answer carries its fields, which differs from the member
    // order of THarvolt3Ident. The fourth pointer is the signature, matching signatureField 3.
    const IdAnswerResult result =
        ReadIdFieldsInto(answer, spec, GetFamilyCode(),
                         {&m_ident.name, &m_ident.hwRevision, &m_ident.serialNumber, &m_ident.signature,
                          &m_ident.appVersion, &m_ident.osVersion, &m_ident.localization, &m_ident.timezoneId});
    // Only missing fields stop before `out` is written. Any other result that is not Accepted
    // still copies m_ident to `out` but reports false.
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    out = m_ident.Ident();
    return result == IdAnswerResult::Accepted;
}

QString CHarvolt3SeDevice::GetInfoText()
{
    // The values are passed in the order the table text fills them, not the member order. The
    // result is also kept in m_infoText.
    m_infoText = FormatTableText(LoadResString(IdsHarvolt3Info),
                                 {m_ident.name, m_ident.serialNumber, m_ident.appVersion, m_ident.hwRevision,
                                  m_ident.osVersion, m_ident.localization, m_ident.timezoneId, m_ident.signature});
    return m_infoText;
}

bool CHarvolt3SeDevice::GetContents(CContents &out)
{
    // Identifies first when nothing has been read yet, judged by an empty OS version.
    if (m_ident.osVersion.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 2, KindOperatingSystem, m_ident.osVersion);
    AddContentEntry(out, 1, KindApplication, m_ident.appVersion);
    return true;
}

bool CHarvolt3SeDevice::RemoteLogin(TDeviceLogin &login)
{
    if (!HasLink()) {
        return false;
    }
    TDeviceIdent ident;
    if (GetIdentity(ident)) {
        QString version = ident.appVersion;
        // Spaces are dropped before CVersion reads the text.
        version.remove(QLatin1Char(' '));
        // Before 0.2.13 the instrument has no login of its own.
        if (CVersion(version) < CVersion(QStringLiteral("0.2.13"))) {
            // An app version below 0.2.13, such as 0.2.12, gets these fixed flags without asking
            // the instrument. The workspace flag is added only when no workspace login is
            // required.
            login.flags = TDeviceLogin::FlagHasPassword | TDeviceLogin::FlagSuperUser | TDeviceLogin::FlagAccepted;
            if (!RequiresWorkspaceLogin()) {
                login.flags |= TDeviceLogin::FlagWorkspace;
            }
            m_login = login;
            return true;
        }
    }
    // Also reached when GetIdentity fails, so an unknown version goes through the instrument's own
    // login.
    return LoginAndKeep(login);
}

NError_code CHarvolt3SeDevice::UpdateCheck(const CPackageHeader &package)
{
    if (!HasLink()) {
        return ErrNotReady;
    }
    // The base check runs first, and any error it gives is returned unchanged.
    if (const NError_code base = CZvDevice::UpdateCheck(package)) {
        return base;
    }
    if (m_ident.osVersion.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return ErrCommunication;
        }
    }
    if (m_ident.hwRevision.isEmpty() || m_ident.osVersion.isEmpty()) {
        return ErrNotReady;
    }
    // The revision check applies only when the package gives at least one bound. A zero upper
    // bound means no upper limit.
    if (package.m_hwRevisionLow != 0 || package.m_hwRevisionHigh != 0) {
        // The upper-case form is stored back into m_ident before parsing.
        m_ident.hwRevision = m_ident.hwRevision.toUpper();
        const int code = ParseHardwareRevision(m_ident.hwRevision);
        // The parsed code must be non-negative, below 2048 and not below the masked lower bound.
        if (code < 0 || code >= RevisionLimit || code < (package.m_hwRevisionLow & RevisionMask)) {
            return ErrHardwareRevision;
        }
        if (package.m_hwRevisionHigh != 0 && code > (package.m_hwRevisionHigh & RevisionMask)) {
            return ErrHardwareRevision;
        }
    }
    if (package.m_osVersion.IsEmpty()) {
        return ErrOk;
    }
    QString os = m_ident.osVersion;
    os.remove(QLatin1Char(' '));
    const CVersion installed(os);
    // The package's OS version may not be newer than the installed one and must share its first
    // part. Installed 2.4.1 accepts 2.3 but refuses 2.5 (newer) and 1.9 (other first part).
    if (package.m_osVersion > installed || package.m_osVersion.GetPart(0) != installed.GetPart(0)) {
        return ErrOsVersion;
    }
    return ErrOk;
}

int CHarvolt3SeDevice::Switch(std::uint8_t number, bool on, std::uint8_t (&answer)[4])
{
    // Four request bytes go out, and the same 64-byte buffer receives the answer, so only its
    // first four bytes are handed back.
    std::uint8_t buffer[SwitchAnswer] = {0x0B, number, std::uint8_t(on ? 1 : 0), 0x00};
    const int result = SendBinaryCommand(SwitchCommand, 4, buffer, SwitchAnswer, -1);
    std::memcpy(answer, buffer, sizeof answer);
    return result;
}

void CHarvolt3SeDevice::Clear(std::uint8_t number)
{
    std::uint8_t answer[4];
    // The answer and result are ignored, so clearing never reports failure.
    Switch(number, false, answer);
}

void CHarvolt3SeDevice::ClearAll()
{
    // Clears in the reverse of the order in which Prepare sets the switches.
    Clear(SwitchC);
    Clear(SwitchB);
    Clear(SwitchA);
}

bool CHarvolt3SeDevice::Prepare(bool checkWholeF0Answer)
{
    auto allZero = [](const std::uint8_t(&a)[4]) { return a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0; };
    std::uint8_t answer[4];
    // Switch 0xF4 must answer four zero bytes. Nothing is set yet, so a failure here needs no
    // clean-up.
    if (Switch(SwitchA, true, answer) != 4 || !allZero(answer)) {
        return false;
    }
    // ReadParams requires all four answer bytes of 0xF0 to be zero, WriteParams only the first. On
    // failure, 0xF4 is cleared again.
    if (Switch(SwitchB, true, answer) != 4 || (checkWholeF0Answer ? !allZero(answer) : answer[0] != 0)) {
        Clear(SwitchA);
        return false;
    }
    bool ready = false;
    // Waits 500 ms before each poll, up to six times, until the PNAM? text contains TA.
    for (int i = 0; i < ReadyTries && !ready; ++i) {
        Clock::Sleep(ReadyPauseMs);
        char text[SwitchAnswer] = {};
        const int got = QueryText("PNAM?", text, SwitchAnswer, -1);
        // qstrnlen bounds the text at the buffer size, so an answer without a terminating zero is
        // not read past the buffer.
        ready = got > 0 && QByteArray(text, qsizetype(qstrnlen(text, SwitchAnswer))).contains("TA");
    }
    if (!ready) {
        // Not left set: the instrument would stay in the parameter state.
        Clear(SwitchB);
        Clear(SwitchA);
        return false;
    }
    // Only the answer length of 0x09 is checked.
    if (Switch(SwitchC, true, answer) != 4) {
        Clear(SwitchB);
        Clear(SwitchA);
        return false;
    }
    return true;
}

bool CHarvolt3SeDevice::ReadParams(THarvolt3Params &out)
{
    if (!HasLink() || !Prepare(true)) {
        return false;
    }
    Harvolt3Block block{};
    // The four request bytes are overwritten by the answer, which must be exactly the 20 block
    // bytes.
    std::uint8_t buffer[20] = {0x0A, SwitchB, 0x00, 0x14};
    if (SendBinaryCommand(BlockCommand, 4, buffer, int(sizeof buffer), BlockTimeoutMs) != 20) {
        ClearAll();
        return false;
    }
    std::memcpy(block.data(), buffer, block.size());
    out = DecodeHarvolt3Block(block);
    // Switches are cleared after success as well as failure, since Prepare left all three set.
    ClearAll();
    return true;
}

bool CHarvolt3SeDevice::WriteParams(const THarvolt3Params &in)
{
    if (!HasLink()) {
        return false;
    }
    // Encoding comes before Prepare, so a record outside the limits never touches the switches.
    const std::optional<Harvolt3Block> block = EncodeHarvolt3Block(in);
    if (!block || !Prepare(false)) {
        return false;
    }
    // A four-byte header followed by the 20 encoded bytes. The instrument must answer with the
    // single byte 0x14.
    std::uint8_t buffer[24] = {0x12, SwitchB, 0x00, 0x14};
    std::memcpy(buffer + 4, block->data(), block->size());
    if (SendBinaryCommand(BlockCommand, 24, buffer, 24, BlockTimeoutMs) != 1 || buffer[0] != 0x14) {
        ClearAll();
        return false;
    }
    // A second two-byte command follows, and it must answer with no bytes before the write counts
    // as done.
    std::uint8_t store[24] = {0x1A, SwitchB};
    if (SendBinaryCommand(BlockCommand, 2, store, 24, BlockTimeoutMs) != 0) {
        ClearAll();
        return false;
    }
    ClearAll();
    return true;
}

} // namespace Device
