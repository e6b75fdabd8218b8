/*
 * Identifies an instrument that sits behind a Bluetooth radio module, reads the module's own texts
 * and writes identity texts to both. Identify() runs IdentifyOnLink(), which tries the
 * application's ID query, then the loader's identity, then a module reset. It stores the five ID
 * fields in m_ident and then waits for the module and reads its four texts. The getters call
 * Identify() when m_ident has no signature yet. m_linkState records whether the application or the
 * loader answered last, and m_moduleInfo whether the module texts were read completely. The family
 * chooses the module-query routine and whether Guarded turns stream failures into failure results.
 */
#include "drivers/BleModuleDevice.h"

#include "drivers/FieldText.h"
#include "drivers/IdentityForms.h"
#include "drivers/RawModuleLink.h"
#include "resources/StringIds.h"

#include "device/Clock.h"
#include "device/IdFields.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstring>

namespace Device {

namespace {

// Longest time WaitForModule waits for the module to report a usable name: 15 s.
constexpr int ModuleWaitMs = 15000;
// Between two unanswered name queries while waiting for the module.
constexpr int ModulePollMs = 500;

// Stream failures of a Rikosch driver become the failure result; the probe
// drivers pass them on.
template <typename T, typename F>
T Guarded(bool catchFailures, T failed, F &&body)
{
    // With catching off, a FileException thrown by body reaches the caller unchanged.
    if (!catchFailures) {
        return body();
    }
    try {
        return body();
    } catch (const FileException &) {
        return failed;
    }
}

} // namespace

CBleModuleDevice::CBleModuleDevice(NTypes type, Family family) : CZvDevice(type), m_family(family) {}

bool CBleModuleDevice::GetIdentityRecord(TBleDeviceIdent &out) const
{
    // Always true; returns the cached record, whose texts are empty until an identification has
    // stored them.
    out = m_ident;
    return true;
}

void CBleModuleDevice::PurgeInput()
{
    m_stream->PurgeInput();
}

// With no command object the answer is empty and the result is 0. Otherwise the text is cut to
// AnswerBuffer - 1 = 63 bytes, and the returned count comes from QueryText, not from the shortened
// text.
int CBleModuleDevice::Query(const char *command, QString &answer, int timeoutMs)
{
    answer.clear();
    if (!m_commands) {
        return 0;
    }
    QByteArray bytes;
    const int n = m_commands->QueryText(QByteArrayView(command), bytes, AnswerBuffer, timeoutMs, false, false);
    answer = Ansi::ToUnicode(bytes.left(AnswerBuffer - 1));
    return n;
}

bool CBleModuleDevice::AnswersOk(const char *command)
{
    QString answer;
    // Only an answer exactly equal to lowercase "ok" within 4 s counts; "OK" or "ok " fail.
    return Query(command, answer, 4000) > 0 && answer == QLatin1String("ok");
}

bool CBleModuleDevice::IsWritableText(const QString &text, int limit)
{
    return IsFieldText(text, limit);
}

bool CBleModuleDevice::SendWrite(const char *prefix, const QString &text)
{
    const QByteArray command = QByteArray(prefix) + Ansi::FromUnicode(text);
    // The instrument builds the line in a buffer of the answer's size.
    if (!m_commands || command.size() >= AnswerBuffer) {
        return false;
    }
    return AnswersOk(command.constData());
}

int CBleModuleDevice::ProbeCommand(std::uint8_t sub, std::uint8_t *answer, int timeoutMs)
{
    // The sub-command byte is written into the caller's buffer, which then takes the reply, so the
    // buffer must hold AnswerBuffer bytes.
    answer[0] = sub;
    return SendBinaryCommand(0xC9, 1, answer, AnswerBuffer, timeoutMs);
}

bool CBleModuleDevice::SendProbeStatusCommand()
{
    std::uint8_t buffer[1] = {0x01};
    // The same byte serves as request and as a one-byte reply; any result up to 239 counts as
    // success.
    const int result = SendBinaryCommand(0xC9, 1, buffer, 1, 3000);
    return result <= 239;
}

QString CBleModuleDevice::NoModuleName() const
{
    // Rikosch has no such name, so the result is empty and callers end up comparing against an
    // empty text.
    switch (m_family) {
    case Family::Leeb: return QStringLiteral("No_BTMod");
    case Family::Uci: return QStringLiteral("Zevrak No_BLE_Mod");
    case Family::Rikosch: break;
    }
    return {};
}

QString CBleModuleDevice::RawCommand(const QByteArray &text)
{
    if (!m_stream) {
        return {};
    }
    // Only Rikosch turns a stream failure into an empty text; for the probes the FileException
    // passes through.
    return Guarded(m_family == Family::Rikosch, QString(), [&] { return RawModuleCommand(*m_stream, text); });
}

int CBleModuleDevice::RawExchange(const QByteArray &bytes, char *reply)
{
    if (!m_stream) {
        return -1;
    }
    return Guarded(m_family == Family::Rikosch, -1, [&] { return RawModuleExchange(*m_stream, bytes, reply); });
}

bool CBleModuleDevice::QueryUpdateIdentity(QString &out)
{
    if (!m_stream || !m_commands) {
        return false;
    }
    try {
        // Output is flushed and input purged before the frames, so the read below sees only the
        // loader's reply.
        m_stream->Flush();
        PurgeInput();
        // The first frame must be acknowledged by 'G'; the second has no acknowledgement byte, and
        // its reply is the identity text.
        if (!SendModeFrame(ModeFrame('C', 0x01, 0x02), 'G') || !SendModeFrame(ModeFrame('I'), 0)) {
            return false;
        }
        char text[66];
        const std::uint32_t got = m_stream->Read(text, sizeof text);
        // A reply of 3 bytes or fewer is not taken as an identity; all families catch stream
        // failures here.
        if (got <= 3) {
            return false;
        }
        out = QString::fromLatin1(text, qsizetype(got));
        return true;
    } catch (const FileException &) {
        return false;
    }
}

bool CBleModuleDevice::ResetModule(bool viaCommand, int waitMs)
{
    if (!m_stream || !m_commands) {
        return false;
    }
    // Leeb uses "BBE" as the reset text; Uci and Rikosch use "BBoEx".
    const QByteArray text = m_family == Family::Leeb ? QByteArray("BBE") : QByteArray("BBoEx");
    return Guarded(m_family == Family::Rikosch, false, [&] {
        // In command mode the text goes out twice, 100 ms apart (here and again after the branch).
        // In frame mode module frame 0x3B is sent first, then after waitMs and a purge the text
        // goes out once.
        if (viaCommand) {
            RawCommand(text);
            Clock::Sleep(100);
        } else {
            char reply[AnswerBuffer];
            RawExchange(ModuleFrame(0x3B), reply);
            Clock::Sleep(waitMs);
            PurgeInput();
        }
        RawCommand(text);
        // The raw results are not checked: true means only that the body ran to its end.
        return true;
    });
}

bool CBleModuleDevice::ModuleQuery(const char *command, QString &out, int tries)
{
    return m_family == Family::Rikosch ? RikoschModuleQuery(command, out, tries)
                                       : ProbeModuleQuery(command, out, tries);
}

bool CBleModuleDevice::RikoschModuleQuery(const char *command, QString &out, int tries)
{
    out.clear();
    if (command == nullptr || tries <= 0 || !m_commands || !m_stream) {
        return false;
    }
    try {
        PurgeInput();
        // Trace for tries = 5: a run of "nok" answers gives up to six queries, with 500 ms pauses
        // after the first four; a sixth "nok" stops the loop.
        int count = tries;
        int n = 0;
        for (;;) {
            QString answer;
            n = Query(command, answer, 400);
            if (n >= 1) {
                out = answer;
            }
            // The comparison ignores case, so "NOK" also means busy; any other answer, or none,
            // ends the loop.
            if (n < 1 || answer.toLower() != QLatin1String("nok")) {
                break;
            }
            // The module is busy: a "nok" is asked again, one more time
            // than the count says.
            out.clear();
            if (count > 1) {
                Clock::Sleep(500);
            }
            if (count-- == 0) {
                break;
            }
        }
        // True only when the last query was answered with non-empty text other than "nok"; after a
        // final "nok" `out` is empty.
        return n >= 1 && !out.isEmpty();
    } catch (const FileException &) {
        return false;
    }
}

bool CBleModuleDevice::ProbeModuleQuery(const char *command, QString &out, int tries)
{
    if (command == nullptr || tries <= 0 || !m_commands || !m_stream) {
        return false;
    }
    // Lines that arrive while the module is not yet giving its real answer; they are skipped.
    auto isFiller = [](const QString &line) {
        return line == QLatin1String("BLE_CON_NOK") || line == QLatin1String("BLE_RDY") || line == QLatin1String("?");
    };
    try {
        PurgeInput();
    } catch (const FileException &) {
        return false;
    }
    // Each pass sends the command again. Unlike the Rikosch variant, `out` is not cleared first,
    // so on failure it holds its old text or the last filler line.
    for (int pass = 0; pass < tries; ++pass) {
        QString answer;
        if (Query(command, answer, 400) <= 0) {
            continue;
        }
        out = answer;
        int examined = 1;
        bool lineMissing = false;
        // Looks at no more than six lines per pass: the answer plus five lines read after it.
        while (isFiller(out) && examined < 6) {
            char line[AnswerBuffer];
            // A missing line ends this pass, and the next pass asks again.
            if (m_commands->ReadLine(line, sizeof line) <= 0) {
                lineMissing = true;
                break;
            }
            QByteArray bytes(line);
            // Trailing CR and LF are removed so that, for example, "BLE_RDY\r\n" is recognised as
            // filler.
            while (bytes.endsWith('\n') || bytes.endsWith('\r')) {
                bytes.chop(1);
            }
            out = Ansi::ToUnicode(bytes);
            ++examined;
        }
        if (!lineMissing && !isFiller(out)) {
            return true;
        }
    }
    return false;
}

bool CBleModuleDevice::Identify(TDeviceIdent &out)
{
    // Needs an open stream and a command object; otherwise it fails without touching the link.
    if (!IsStreamOpen() || !m_commands) {
        return false;
    }
    // Every family fails on a broken link here: the search that calls this
    // catches nothing.
    try {
        return IdentifyOnLink(out);
    } catch (const FileException &) {
        return false;
    }
}

bool CBleModuleDevice::IdentifyOnLink(TDeviceIdent &out)
{
    // The flag is cleared so that it turns true only if ReadModuleTexts completes this time; its
    // earlier value decides whether to wait for the module.
    const bool moduleWasRead = m_moduleInfo;
    m_moduleInfo = false;
    // When the loader answered last, or the state is unknown, the module is reset by its frame
    // with no wait before querying.
    if (m_linkState != LinkApplication) {
        ResetModule(false, 0);
    }
    QString answer;
    // Resets the module, pauses 100 ms, purges and sends the ID query again; the new answer
    // overwrites `answer`.
    auto askAgain = [&](bool viaCommand) {
        ResetModule(viaCommand, 0);
        Clock::Sleep(100);
        PurgeInput();
        return m_commands->QueryId(answer, 2000);
    };
    // Order of attempts: the application's ID, then the loader's identity, then one reset by frame
    // and a new ID query.
    if (m_commands->QueryId(answer, 2000)) {
        m_linkState = LinkApplication;
    } else if (QueryUpdateIdentity(answer)) {
        m_linkState = LinkUpdate;
    } else {
        if (!askAgain(false)) {
            return false;
        }
        m_linkState = LinkApplication;
    }
    // A one-character answer is not taken as an identity and triggers another reset and query.
    if (answer.size() == 1) {
        if (!askAgain(false)) {
            return false;
        }
        m_linkState = LinkApplication;
    }
    const QString notConnected = QStringLiteral("BLE_CON_NOK");
    // Uci skips this check. The other families retry once with a reset by text command and fail if
    // the answer still reports no connection.
    if (m_family != Family::Uci && answer.contains(notConnected)) {
        if (!askAgain(true) || answer.contains(notConnected)) {
            return false;
        }
        m_linkState = LinkApplication;
    }

    SIdFields fields;
    const IdAnswerResult result =
        ReadIdFields(answer, IdSpecWithSerial(5, SerialPlaceholder()), GetFamilyCode(), fields);
    // With missing fields m_ident is left as it was. With a bad signature the fields are stored
    // and reported but the module is not read and the result is false.
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    // The answer's field order is name, hardware revision, serial, signature, application version,
    // which differs from the struct's order.
    m_ident.name = fields.fields[0];
    m_ident.hwRevision = fields.fields[1];
    m_ident.serialNumber = fields.fields[2];
    m_ident.signature = fields.fields[3];
    m_ident.appVersion = fields.fields[4];
    out = m_ident.Ident();
    if (result == IdAnswerResult::BadSignature) {
        return false;
    }
    if (moduleWasRead) {
        WaitForModule();
    }
    ReadModuleTexts();
    // Results other than Accepted still read the module texts but return false.
    return result == IdAnswerResult::Accepted;
}

void CBleModuleDevice::WaitForModule()
{
    // Rikosch asks each module text up to 5 times per query, the probes 4 times.
    const int tries = m_family == Family::Rikosch ? 5 : 4;
    QString name;
    if (m_family == Family::Leeb) {
        // Leeb asks once; if that fails or reports no module it sleeps the full 15 s once and does
        // not ask again.
        if (!ModuleQuery("RMInNa", name, tries) || name == NoModuleName()) {
            Clock::Sleep(ModuleWaitMs);
        }
        return;
    }
    const std::int64_t start = Clock::NowMs();
    for (;;) {
        const bool answered = ModuleQuery("RMInNa", name, tries);
        // The other families poll every 500 ms until a name other than empty or the no-module name
        // arrives, or 15 s have passed.
        if (answered && !name.isEmpty() && name != NoModuleName()) {
            return;
        }
        if (Clock::ElapsedMs(start) >= ModuleWaitMs) {
            return;
        }
        Clock::Sleep(ModulePollMs);
    }
}

void CBleModuleDevice::ReadModuleTexts()
{
    const int tries = m_family == Family::Rikosch ? 5 : 4;
    const struct
    {
        const char *command;
        QString *field;
    } texts[] = {
        {"RMInNa", &m_ident.moduleName},
        {"RMSeNu", &m_ident.moduleSerial},
        {"RMFWVe", &m_ident.moduleFirmware},
        {"RMHWVe", &m_ident.moduleHardware},
    };
    for (const auto &text : texts) {
        QString value;
        // The first unanswered text clears its own field and stops. Later fields keep their old
        // values, and m_moduleInfo stays false.
        if (!ModuleQuery(text.command, value, tries)) {
            text.field->clear();
            return;
        }
        *text.field = value;
    }
    const QString none = NoModuleName();
    // Uci counts the module as read only when its name is not "Zevrak No_BLE_Mod"; Leeb and
    // Rikosch count it once all four texts arrived.
    m_moduleInfo = m_family != Family::Uci || m_ident.moduleName != none;
}

QString CBleModuleDevice::GetInfoText()
{
    // Fills the resource's table text with nine values in this order and keeps the result in
    // m_infoText.
    m_infoText =
        FormatTableText(LoadResString(IdsModuleInfo),
                        {m_ident.name, m_ident.serialNumber, m_ident.appVersion, m_ident.hwRevision, m_ident.signature,
                         m_ident.moduleName, m_ident.moduleSerial, m_ident.moduleFirmware, m_ident.moduleHardware});
    return m_infoText;
}

void CBleModuleDevice::GetInfoQuery(QString &out)
{
    out = JoinInfoPairs({
        {0, m_ident.name},
        {1, m_ident.appVersion},
        {2, m_ident.serialNumber},
        {3, m_ident.signature},
        {4, m_ident.hwRevision},
        {5, m_ident.moduleName},
        {6, m_ident.moduleFirmware},
        {7, m_ident.moduleSerial},
        {8, m_ident.moduleHardware},
        {9, GetInfoKeyName(10)},
        {19, GetInfoKeyName(22)},
    });
}

bool CBleModuleDevice::GetContents(CContents &out)
{
    // An empty signature is taken to mean no identification has been stored yet; if Identify
    // fails, `out` is left untouched.
    if (m_ident.signature.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 1, KindApplication, m_ident.appVersion);
    // Rikosch counts a module when it has any name; the other families count it when its name
    // differs from their no-module name.
    const bool module =
        m_family == Family::Rikosch ? !m_ident.moduleName.isEmpty() : m_ident.moduleName != NoModuleName();
    if (module) {
        AddContentEntry(out, 2, KindModule2, m_ident.moduleFirmware);
    }
    return true;
}

bool CBleModuleDevice::GetIdentity(TDeviceIdent &out)
{
    if (!m_commands) {
        return false;
    }
    // Uses the cache when name, serial and version are all present; otherwise it tries the command
    // object's identity query, then a full Identify.
    if (!m_ident.name.isEmpty() && !m_ident.serialNumber.isEmpty() && !m_ident.appVersion.isEmpty()) {
        out = m_ident.Ident();
        return true;
    }
    if (m_commands->QueryIdentity(out)) {
        m_linkState = LinkApplication;
        return true;
    }
    return Identify(out);
}

std::int32_t CBleModuleDevice::GetHardwareId()
{
    if (!m_commands) {
        return -1;
    }
    if (m_ident.signature.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return -1;
        }
    }
    std::uint32_t value = 0;
    // Returns -1 when there is no command object, identification fails or ReadHex32 rejects the
    // signature. Otherwise the 32-bit value is cast, so a value with the top bit set comes out
    // negative.
    return ReadHex32(m_ident.signature, value) ? std::int32_t(value) : -1;
}

bool CBleModuleDevice::WriteDeviceIdentity(const QString &serial, const QString &hwRevision, const QString &serialData)
{
    if (!m_commands || serial.isEmpty() || hwRevision.isEmpty() || serialData.isEmpty()) {
        return false;
    }
    // The Rikosch commands carry a space between the prefix and the text.
    const bool spaced = m_family == Family::Rikosch;
    // Every text is checked before anything goes out.
    if (!IsWritableText(serial, 16) || !IsWritableText(hwRevision, 4) || !IsWritableText(serialData, 10)) {
        return false;
    }
    QString current;
    const bool currentRead = ReadSerialData(current);
    // Rikosch goes on without the current serial data; the equality check below then cannot pass,
    // so all three texts are written.
    if (!currentRead && m_family != Family::Rikosch) {
        return false;
    }
    // Nothing is sent only when all three texts already match; if any differs, all three are
    // written.
    if (serial == m_ident.serialNumber && hwRevision == m_ident.hwRevision && currentRead && current == serialData) {
        return true;
    }
    // A 100 ms pause comes before each write command.
    Clock::Sleep(100);
    if (!SendWrite(spaced ? "WDSeNu " : "WDSeNu", serial)) {
        return false;
    }
    Clock::Sleep(100);
    if (!SendWrite(spaced ? "WDHWVe " : "WDHWVe", hwRevision)) {
        return false;
    }
    Clock::Sleep(100);
    // The Rikosch family writes through its own operation, which type 36
    // keeps in the driver; the probes send the command.
    const bool dataWritten =
        m_family == Family::Rikosch ? WriteSerialData(serialData) : SendWrite("WDSeDa", serialData);
    if (!dataWritten) {
        return false;
    }
    TDeviceIdent ident;
    // The result of Identify is ignored: the check uses m_ident as it now stands and a fresh read
    // of the serial data.
    Identify(ident);
    QString written;
    return m_ident.serialNumber == serial && m_ident.hwRevision == hwRevision && ReadSerialData(written) &&
           written == serialData;
}

bool CBleModuleDevice::WriteModuleIdentity(const QString &moduleSerial, const QString &moduleHardware)
{
    if (!m_commands || moduleSerial.isEmpty() || moduleHardware.isEmpty()) {
        return false;
    }
    const bool spaced = m_family == Family::Rikosch;
    if (!IsWritableText(moduleSerial, 16) || !IsWritableText(moduleHardware, 4)) {
        return false;
    }
    // When both module texts already match, nothing is sent.
    if (moduleSerial == m_ident.moduleSerial && moduleHardware == m_ident.moduleHardware) {
        return true;
    }
    Clock::Sleep(100);
    if (!SendWrite(spaced ? "WMSeNu " : "WMSeNu", moduleSerial)) {
        return false;
    }
    Clock::Sleep(100);
    if (!SendWrite(spaced ? "WMHWVe " : "WMHWVe", moduleHardware)) {
        return false;
    }
    TDeviceIdent ident;
    // Fails unless identification succeeds and all module texts were read again, so the comparison
    // uses fresh values.
    if (!Identify(ident) || !HasModuleInfo()) {
        return false;
    }
    return m_ident.moduleSerial == moduleSerial && m_ident.moduleHardware == moduleHardware;
}

bool CBleModuleDevice::ReadModuleUniqueId(QString &out)
{
    QString answer;
    // Waits up to 4 s; an empty answer counts as no answer.
    if (Query("RMUnId", answer, 4000) <= 0 || answer.isEmpty()) {
        return false;
    }
    out = answer;
    return true;
}

} // namespace Device
