/*
 * Drives the positioning instrument over a serial link through its radio module. Identify reads
 * the six answer fields into m_ident, then queries the module ("IDBT") and the receiver ("IDUB")
 * for their texts, and the info, contents and identity getters read back from that record.
 * ResetModule, RawCommand and RawExchange wrap the raw module link, and each turns a FileException
 * into a failure value. AdminLogin builds the login argument from the identified serial and, for
 * the administrator, from a digest over the process-wide secret and a challenge. GetContents calls
 * Identify itself while no signature has been read.
 */
#include "drivers/GPSLiveDevice.h"

#include "drivers/IdentityForms.h"
#include "drivers/RawModuleLink.h"
#include "resources/StringIds.h"

#include "device/IdFields.h"
#include "platform/StringTable.h"
#include "platform/Ansi.h"
#include "streams/Hash.h"
#include "streams/Version.h"
#include "streams/XorScrambler.h"

#include <mutex>

namespace Device {

namespace {

using G = TGPSDeviceIdent;

// Limits in bytes: the challenge holds at most 50 bytes, read from the first 100 hex digits of an
// answer. The hashed text is cut to 279 bytes, and the text, secret and challenge together may not
// exceed 299.
constexpr int ChallengeBytes = 50;
constexpr int MaxHashedText = 279;
constexpr int MaxHashInput = 299;

// Indexed by ComposeCommand's id: 20 words, so valid ids run from 0 to 19, with 18 being "GRSQ"
// and 19 "SUSR".
const char *const CommandWords[] = {
    "TBTC", "SHUTDOWN", "RESTART",   "WSNM", "WHRV", "IGNS", "TGNS", "GLEM", "LEDP", "TANT",
    "LEDL", "BTLEDSP",  "BATTLEDST", "GBAT", "R100", "R110", "R200", "R210", "GRSQ", "SUSR",
};
const char *const UserNames[] = {"User", "Admin"};
enum : int { CommandChallenge = 18, CommandLogin = 19 };

// One secret for the whole process, since SetAdminSecret is static. The mutex lets one thread
// replace it while another is logging in.
std::mutex g_secretMutex;
QByteArray g_scrambledSecret;

// Returns a copy taken under the lock, so a later SetAdminSecret does not change bytes already in
// use by a login.
QByteArray ScrambledSecret()
{
    const std::lock_guard lock(g_secretMutex);
    return g_scrambledSecret;
}

// Compares by CVersion rather than as text. Because Identify turns a "-" firmware field into
// "0.0.0", an unknown firmware always counts as below the limit.
bool BelowVersion(const QString &version, const char *limit)
{
    return CVersion(version) < CVersion(QString::fromLatin1(limit));
}

} // namespace

CGPSLiveDevice::CGPSLiveDevice() : TBootLoaderDevice(DevGPSLive, WlanTransport)
{
    m_portSettings.baudRate = 115200;
    m_portSettings.flowControl = 0;
    m_portSettings.readTimeout = 6000;
    m_portSettings.writeTimeout = 3000;
}

void CGPSLiveDevice::SetAdminSecret(const QByteArray &scrambled)
{
    const std::lock_guard lock(g_secretMutex);
    g_scrambledSecret = scrambled;
}

// Refuses a null stream. Any other stream is attached as the serial port, whatever port the caller
// names.
bool CGPSLiveDevice::Attach(StreamIO::CIoStream *stream, NPorts)
{
    return stream != nullptr && CZvDevice::Attach(stream, PortSerial);
}

QString CGPSLiveDevice::RawCommand(const QByteArray &command)
{
    if (!m_stream) {
        return {};
    }
    try {
        return RawModuleCommand(*m_stream, command);
    } catch (const FileException &) {
        return {};
    }
}

int CGPSLiveDevice::RawExchange(const QByteArray &frame, char *reply)
{
    if (!m_stream) {
        return -1;
    }
    try {
        return RawModuleExchange(*m_stream, frame, reply);
    } catch (const FileException &) {
        return -1;
    }
}

// The reply to the reset frame is not examined. In the full reset, the purge after the wait drops
// whatever the module sent while restarting, so it cannot be read as the answer to "BBoEx". With
// leaveLoaderOnly, "BBoEx" goes out twice, 100 ms apart.
bool CGPSLiveDevice::ResetModule(bool leaveLoaderOnly, int waitMs)
{
    if (!m_stream) {
        return false;
    }
    try {
        if (leaveLoaderOnly) {
            RawModuleCommand(*m_stream, "BBoEx");
            Clock::Sleep(100);
        } else {
            char reply[64] = {};
            RawModuleExchange(*m_stream, ModuleFrame(0x3B), reply);
            Clock::Sleep(waitMs);
            m_stream->PurgeInput();
        }
        RawModuleCommand(*m_stream, "BBoEx");
        return true;
    } catch (const FileException &) {
        return false;
    }
}

// A first failed ID query is taken as the module still sitting in its loader. The code sleeps,
// purges, sends "BBoEx" and asks once more, and marks the link as application when that reset
// succeeds.
bool CGPSLiveDevice::Identify(TDeviceIdent &out)
{
    if (!m_stream || !IsStreamOpen() || !m_commands) {
        return false;
    }
    QString answer;
    try {
        if (!m_commands->QueryId(answer, 2000)) {
            Clock::Sleep(100);
            m_stream->PurgeInput();
            if (ResetModule(true, 0)) {
                m_linkState = ModeApplication;
            }
            if (!m_commands->QueryId(answer, 2000)) {
                return false;
            }
        }
    } catch (const FileException &) {
        // Go on with what came.
    }
    SIdFields fields;
    const IdAnswerResult result =
        ReadIdFields(answer, IdSpecWithSerial(6, QStringLiteral("MQ30-000-0000")), GetFamilyCode(), fields);
    // With missing fields, m_ident and `out` keep their earlier contents.
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    m_ident[G::Name] = fields.fields[0];
    m_ident[G::HwRevision] = fields.fields[1];
    m_ident[G::Serial] = fields.fields[2];
    m_ident[G::Signature] = fields.fields[3];
    // A "-" firmware becomes "0.0.0", so the version checks in ReadModuleIdentity and
    // ReadModule2Identity still parse it and skip the module queries.
    m_ident[G::Firmware] = fields.fields[4] == QLatin1String("-") ? QStringLiteral("0.0.0") : fields.fields[4];
    m_ident[G::SixthField] = fields.fields[5];
    out = {m_ident[G::Name], m_ident[G::Firmware], m_ident[G::Serial]};
    // A bad signature still stores the fields and fills `out`, but the module and receiver queries
    // are skipped. Only an Accepted answer with both module reads completing returns true.
    if (result == IdAnswerResult::BadSignature) {
        return false;
    }
    try {
        ReadModuleIdentity();
        ReadModule2Identity();
    } catch (const FileException &) {
        return false;
    }
    return result == IdAnswerResult::Accepted;
}

// Clears every field from ModuleName to ModuleSecondField, including the two unused slots, so a
// failed or skipped query leaves no values from an earlier instrument.
void CGPSLiveDevice::ReadModuleIdentity()
{
    for (int field = G::ModuleName; field <= G::ModuleSecondField; ++field) {
        m_ident[field].clear();
    }
    if (BelowVersion(m_ident[G::Firmware], "1.0.1")) {
        return;
    }
    char buffer[512] = {};
    QueryText("IDBT", buffer, sizeof buffer, 2000);
    QByteArray answer(buffer);
    if (answer.size() < 3 || answer.startsWith("ERR")) {
        return;
    }
    // An answer that starts with three empty fields is asked for once more, and the second answer
    // is used as it comes, as long as it has at least 3 characters.
    if (answer.startsWith(";;;")) {
        char again[512] = {};
        QueryText("IDBT", again, sizeof again, 2000);
        answer = QByteArray(again);
        if (answer.size() < 3) {
            return;
        }
    }
    const QStringList parts = FillEmptyFields(Ansi::ToUnicode(answer)).split(QLatin1Char(';'));
    // The module answers serial, second field, firmware and hardware in that order. A shorter
    // answer fills only the leading fields it has.
    const int order[] = {G::ModuleSerial, G::ModuleSecondField, G::ModuleFirmware, G::ModuleHardware};
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i) {
        m_ident[order[i]] = parts[i];
    }
    // The module name is set whenever an answer was accepted, even if it split into fewer than
    // four parts.
    m_ident[G::ModuleName] = QStringLiteral("Universal BTH module");
}

// Takes the version from between the marker and " (" if that follows the marker, otherwise up to
// ";PROTVER=". It strips spaces and appends ".0" to any version longer than 2 characters. For
// example, ";FWVER=HPG 1.32;PROTVER=27.31;MOD=x" gives version "1.32.0" and protocol "27.31", with
// loader flag 0.
void CGPSLiveDevice::ReadModule2Identity()
{
    m_ident[G::Module2Version].clear();
    m_ident[G::Module2Protocol].clear();
    if (BelowVersion(m_ident[G::Firmware], "1.0.1")) {
        return;
    }
    char buffer[512] = {};
    QueryText("IDUB", buffer, sizeof buffer, 2000);
    if (std::strlen(buffer) < 3 || QByteArray(buffer).startsWith("ERR")) {
        return;
    }
    const QString answer = FillEmptyFields(Ansi::ToUnicode(QByteArray(buffer)));
    const QString firmware = QStringLiteral(";FWVER=HPG");
    const QString loader = QStringLiteral("ROM BOOT");
    const QString protocolMarker = QStringLiteral(";PROTVER=");
    // The application marker is searched from index 1 and accepted only at index 1 or later. The
    // "ROM BOOT" form may start at 0 and sets the loader flag to 1, which switches GetInfoText's
    // module-2 label.
    qsizetype marker = answer.indexOf(firmware, 1);
    qsizetype start = -1;
    if (marker >= 1) {
        m_module2Loader = 0;
        start = marker + firmware.size();
    } else if ((marker = answer.indexOf(loader)) >= 0) {
        m_module2Loader = 1;
        start = marker + loader.size();
    } else {
        return;
    }
    const qsizetype protocol = answer.indexOf(protocolMarker, marker);
    const qsizetype bracket = answer.indexOf(QStringLiteral(" ("), marker);
    const qsizetype end = bracket >= 0 ? bracket : protocol;
    // Both forms need ";PROTVER=" after the marker. Without it, the version also stays empty.
    if (start < 1 || protocol < 1 || end < start) {
        return;
    }
    QString version = answer.mid(start, end - start).remove(QLatin1Char(' '));
    if (version.size() > 2) {
        version += QStringLiteral(".0");
    }
    m_ident[G::Module2Version] = version;
    const qsizetype protocolStart = protocol + protocolMarker.size();
    const qsizetype module = answer.indexOf(QStringLiteral(";MOD="), protocolStart);
    // The protocol is stored only when ";MOD=" follows it, taking the text between the two without
    // spaces.
    if (module >= 1) {
        m_ident[G::Module2Protocol] = answer.mid(protocolStart, module - protocolStart).remove(QLatin1Char(' '));
    }
}

QString CGPSLiveDevice::GetInfoText()
{
    m_infoText = FormatTableText(LoadResString(IdsModuleInfo),
                                 {m_ident[G::Name], m_ident[G::Serial], m_ident[G::Firmware], m_ident[G::HwRevision],
                                  m_ident[G::Signature], m_ident[G::ModuleName], m_ident[G::ModuleSerial],
                                  m_ident[G::ModuleFirmware], m_ident[G::ModuleHardware]});
    // The module-2 lines use the loader label when the last IDUB answer came from the receiver's
    // boot ROM.
    m_infoText += (m_module2Loader ? QStringLiteral("\r\n\r\nModule2 BL Version:\t%1\r\nModule2 Protocol V.:\t%2")
                                   : QStringLiteral("\r\n\r\nModule2 Version:\t%1\r\nModule2 Protocol V.:\t%2"))
                      .arg(m_ident[G::Module2Version], m_ident[G::Module2Protocol]);
    return m_infoText;
}

void CGPSLiveDevice::GetInfoQuery(QString &out)
{
    out = JoinInfoPairs({
        {0, m_ident[G::Name]},
        {1, m_ident[G::Firmware]},
        {2, m_ident[G::Serial]},
        {3, m_ident[G::Signature]},
        {4, m_ident[G::HwRevision]},
        {5, m_ident[G::ModuleName]},
        {6, m_ident[G::ModuleFirmware]},
        {7, m_ident[G::ModuleSerial]},
        {8, m_ident[G::ModuleHardware]},
        {9, GetInfoKeyName(10)},
        {12, GetInfoKeyName(13)},
        {14, QString()},
        {15, m_ident[G::Module2Version]},
        {16, QString()},
        {17, GetInfoKeyName(18)},
        {19, GetInfoKeyName(22)},
    });
}

// An empty signature means no accepted identity yet, so the instrument is identified first. A
// failed identification returns false with `out` untouched.
bool CGPSLiveDevice::GetContents(CContents &out)
{
    if (m_ident[G::Signature].isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    // The instrument firmware is always listed. The module firmware and the receiver version are
    // listed only when their queries gave a value, the receiver under kind 13, the kind the update
    // code checks for the receiver.
    AddContentEntry(out, 2, KindApplication, m_ident[G::Firmware]);
    if (!m_ident[G::ModuleFirmware].isEmpty()) {
        AddContentEntry(out, 1, KindModule2, m_ident[G::ModuleFirmware]);
    }
    if (!m_ident[G::Module2Version].isEmpty()) {
        AddContentEntry(out, 0, 13, m_ident[G::Module2Version]);
    }
    return true;
}

bool CGPSLiveDevice::GetIdentity(TDeviceIdent &out)
{
    return StoredOrQueriedIdentity(*this, {m_ident[G::Name], m_ident[G::Firmware], m_ident[G::Serial]}, out);
}

std::int32_t CGPSLiveDevice::GetHardwareId()
{
    return SignatureHardwareId(*this, m_ident[G::Signature]);
}

// Purpose 13 waits 10 s and purpose 12 waits 2 s before the shared check. Any other purpose checks
// at once.
bool CGPSLiveDevice::CheckState(TDeviceIdent &ident, int purpose, int *waitMs)
{
    if (purpose == 13) {
        Clock::Sleep(10000);
    } else if (purpose == 12) {
        Clock::Sleep(2000);
    }
    return CLiveDevice::CheckState(ident, purpose, waitMs);
}

// Copies fields 0 to 12, Name through ModuleSecondField, leaving out the receiver version and
// protocol.
void CGPSLiveDevice::GetIdentityRecord(std::array<QString, 13> &out) const
{
    std::copy_n(m_ident.fields.begin(), out.size(), out.begin());
}

bool CGPSLiveDevice::ComposeCommand(int id, int argumentLength)
{
    if (id < 0 || id >= int(std::size(CommandWords))) {
        return false;
    }
    SetCommandWord(CommandWords[id]);
    m_command.argumentLength = argumentLength;
    return false;
}

// Only 0 and 1 are accepted. Identify runs first because the serial goes into the administrator's
// hashed text, and an empty serial stops both logins.
bool CGPSLiveDevice::AdminLogin(int user)
{
    if (user < 0 || user >= int(std::size(UserNames))) {
        return false;
    }
    TDeviceIdent scratch;
    if (!Identify(scratch) || m_ident[G::Serial].isEmpty()) {
        return false;
    }
    if (user == 1) {
        const QByteArray secret = ScrambledSecret();
        // The challenge would come back as the request's answer; nothing
        // carries the request yet, so the login ends here.
        SetArgument({});
        if (!ComposeCommand(CommandChallenge, 0) || secret.isEmpty()) {
            return false;
        }
        QByteArray challenge;
        // Two hex digits make one challenge byte, at most 50 bytes from 100 digits. Any pair that
        // does not parse as hex ends the login.
        const QByteArray hex = m_command.answer.left(2 * ChallengeBytes);
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            bool ok = false;
            const int value = hex.mid(i, 2).toInt(&ok, 16);
            if (!ok) {
                return false;
            }
            challenge.append(char(value));
        }
        // The text is "SUSR", "Admin" and the serial joined without separators, for example
        // "SUSRAdminMQ30-004-0123", cut to 279 bytes.
        const QByteArray text =
            (QByteArray(CommandWords[CommandLogin]) + UserNames[1] + Ansi::FromUnicode(m_ident[G::Serial]))
                .left(MaxHashedText);
        char digest[280] = {};
        if (!ComputeAdminDigest(text, digest, sizeof digest, secret, challenge)) {
            return false;
        }
        // The argument becomes "Admin", a space and the 32-digit digest.
        SetArgument(QByteArray(UserNames[1]) + ' ' + digest);
    } else {
        SetArgument(UserNames[0]);
    }
    SetCommandWord(CommandWords[CommandLogin]);
    return false;
}

bool CGPSLiveDevice::ComputeAdminDigest(QByteArrayView text, char *out, int capacity, QByteArrayView scrambledSecret,
                                        QByteArrayView challenge)
{
    // 33 bytes are the least that hold 32 hex digits and the NUL.
    if (out == nullptr || capacity < 33 || text.isNull()) {
        return false;
    }
    // Checked before anything is copied, so an oversized secret or challenge never enters the
    // buffer.
    if (text.size() + scrambledSecret.size() + challenge.size() > MaxHashInput) {
        return false;
    }
    QByteArray input;
    // Reserving 300 bytes, more than the 299 allowed, keeps every append in this one buffer. The
    // descrambled secret therefore exists only here, where fill clears it.
    input.reserve(MaxHashInput + 1);
    input.append(text);
    const qsizetype secretAt = input.size();
    input.append(scrambledSecret);
    // Only the secret's bytes are descrambled, in place after the text.
    ScrambleXor(input.data() + secretAt, std::size_t(scrambledSecret.size()));
    input.append(challenge);
    std::uint8_t digest[64] = {};
    std::size_t length = 0;
    const bool hashed = ComputeHash(QStringLiteral("SHA256"), input.constData(), std::size_t(input.size()), digest,
                                    sizeof digest, length);
    // Nothing of the secret stays behind in memory.
    input.fill('\0');
    if (!hashed || length < 16) {
        return false;
    }
    // Folds the digest into 16 bytes. For SHA-256, length is 32, so digest[0] ^= digest[16]
    // through digest[15] ^= digest[31].
    for (std::size_t i = 16; i < length; ++i) {
        digest[i % 16] ^= digest[i];
    }
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(digest), 16).toHex().toUpper();
    std::memcpy(out, hex.constData(), 32);
    out[32] = '\0';
    return true;
}

} // namespace Device
