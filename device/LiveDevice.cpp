/*
 * Implements CLiveDevice, the live-instrument driver over CZvDevice. With an open stream it
 * identifies by asking m_commands for an "@ID@" answer and stores it in m_ident, reading the
 * signature as a number; m_identified is set only for an accepted answer. Without an open stream
 * it takes the JSON path, which ends at QueryJsonIdentity. The getters call EnsureIdentified, so
 * the instrument is asked again only until one identification succeeds. The Send and Format
 * members only fill the pending m_command, and all but SendCommand return false;
 * ParseBatteryAnswer reads a battery line on its own.
 */
#include "device/LiveDevice.h"

#include "device/IdFields.h"
#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace Device {

namespace {

constexpr int IdTimeoutMs = 2000;

// A JSON string literal of an 8-bit text, quotes included.
QByteArray JsonString(const QString &text)
{
    const QByteArray bytes = Ansi::FromUnicode(text);
    // Escape as UTF-8 would, byte for byte, so that non-ASCII bytes of the
    // code page pass through unchanged.
    return QByteArray::fromStdString(nlohmann::json(std::string(bytes.constData(), std::size_t(bytes.size())))
                                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore));
}

QString JsonText(const nlohmann::json &value)
{
    // get_ref throws for a non-string, so callers pass only string values.
    const std::string &text = value.get_ref<const std::string &>();
    return Ansi::ToUnicode(QByteArrayView(text.data(), qsizetype(text.size())));
}

// One integer of a "%d" read: optional sign and digits, saturated.
bool ReadInt(const QByteArray &text, qsizetype &pos, int &out)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    qsizetype p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    const qsizetype digits = p;
    long long value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        // The value is capped at 2^40 so long long never overflows, and the clamp below brings it
        // into int range: "99999999999" gives INT_MAX and "-5" gives -5.
        value = std::min<long long>(value * 10 + (text[p] - '0'), 1LL << 40);
        ++p;
    }
    // A sign without digits fails; pos has moved only past the blanks.
    if (p == digits) {
        return false;
    }
    value = negative ? -value : value;
    out = int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    pos = p;
    return true;
}

// A hexadecimal number as strtol reads it (blanks, sign, "0x", digits up to
// the first other character; none gives 0), saturated to 32 signed bits.
std::int32_t ReadSaturatedHex(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos].isSpace()) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    auto digit = [&](qsizetype at) -> int {
        const char16_t c = at < text.size() ? text[at].unicode() : u'\0';
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        if (c >= u'a' && c <= u'f') {
            return c - u'a' + 10;
        }
        if (c >= u'A' && c <= u'F') {
            return c - u'A' + 10;
        }
        return -1;
    };
    // "0x" counts only when a hex digit follows, so "0xg" reads the 0 and gives 0.
    if (text.mid(pos, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0 && digit(pos + 2) >= 0) {
        pos += 2;
    }
    long long value = 0;
    for (; digit(pos) >= 0; ++pos) {
        value = std::min<long long>(value * 16 + digit(pos), 1LL << 40);
    }
    value = negative ? -value : value;
    // The result saturates, so "FFFFFFFF" gives INT32_MAX and "-1" gives -1, which as a signature
    // number is 0xFFFFFFFF.
    return std::int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

CLiveDevice::CLiveDevice(NTypes type, std::int32_t transport) : CZvDevice(type), m_transport(transport) {}

bool CLiveDevice::AcceptsPort(NPorts port) const
{
    // WLAN is accepted on top of the ports the base accepts.
    return port == PortWlan || CZvDevice::AcceptsPort(port);
}

bool CLiveDevice::Attach(StreamIO::CIoStream *stream, NPorts)
{
    if (stream == nullptr) {
        return true;
    }
    // The port given is ignored, and the identify result does not change what Attach returns.
    const bool attached = CZvDevice::Attach(stream, PortSerial);
    TDeviceIdent scratch;
    Identify(scratch);
    return attached;
}

bool CLiveDevice::Identify(TDeviceIdent &ident)
{
    // With an open stream only the "@ID@" path is tried; a FileException from it counts as a
    // failed identification.
    if (m_stream && IsStreamOpen()) {
        if (!m_commands) {
            return false;
        }
        try {
            return IdentifyById(ident);
        } catch (const FileException &) {
            return false;
        }
    }
    nlohmann::json object;
    if (!QueryJsonIdentity(object)) {
        return false;
    }
    // The object fills only the stored identity and battery record; this path always reports
    // false.
    ParseJsonIdentity(object);
    return false;
}

bool CLiveDevice::IdentifyById(TDeviceIdent &out)
{
    QString answer;
    if (!m_commands->QueryId(answer, IdTimeoutMs)) {
        return false;
    }
    SIdFieldSpec spec;
    spec.stripDleOk = true;
    spec.skipLeadingSeparator = true;
    spec.fieldCount = 5;
    spec.requiredMask = 0x1F;
    spec.signatureField = 3;
    SIdFields fields;
    const IdAnswerResult result = ReadIdFields(answer, spec, GetFamilyCode(), fields);
    QString *const targets[] = {&m_ident.name, &m_ident.hwRevision, &m_ident.serialNumber, &m_ident.signature,
                                &m_ident.appVersion};
    // Fields come in order. At the first missing field, that target is cleared and the rest keep
    // their earlier text: with three fields read, the signature is cleared and appVersion stays.
    for (qsizetype i = 0; i < 5; ++i) {
        if (i < fields.fields.size()) {
            *targets[i] = fields.fields[i];
        } else {
            targets[i]->clear();
            break;
        }
    }
    out.name = m_ident.name;
    out.appVersion = m_ident.appVersion;
    out.serialNumber = m_ident.serialNumber;
    // Reset first so an unreadable signature text leaves 0, not an earlier instrument's number.
    m_signatureNumber = 0;
    std::uint32_t number = 0;
    if (ReadHex32(m_ident.signature, number)) {
        m_signatureNumber = number;
    }
    // m_ident keeps the fields even on failure; only this flag decides whether EnsureIdentified
    // asks again.
    m_identified = result == IdAnswerResult::Accepted;
    return m_identified;
}

bool CLiveDevice::QueryJsonIdentity(nlohmann::json &)
{
    // Only the first time-out of the pending command is set; nothing is read into the object.
    m_command.firstTimeoutMs = 3000;
    return false;
}

void CLiveDevice::ParseJsonIdentity(const nlohmann::json &object)
{
    if (!object.is_object()) {
        return;
    }
    const std::pair<const char *, QString *> texts[] = {
        {"device_name", &m_ident.name},           {"hw_revision", &m_ident.hwRevision},
        {"device_serial", &m_ident.serialNumber}, {"device_signature", &m_ident.signature},
        {"sw_version", &m_ident.appVersion},      {"battery_charging_status", &m_battery.status},
    };
    for (const auto &[key, value] : object.items()) {
        if (value.is_string()) {
            for (const auto &[name, field] : texts) {
                if (key == name) {
                    *field = JsonText(value);
                    // A non-empty signature also refreshes the number, which is read as strtol
                    // would read it, not by ReadHex32.
                    if (field == &m_ident.signature && !field->isEmpty()) {
                        m_signatureNumber = std::uint32_t(ReadSaturatedHex(*field));
                    }
                }
            }
        } else if (value.is_number_integer() && key == "battery_capacity") {
            // An unsigned value is capped at INT32_MAX before the cast, so one beyond the long
            // long range cannot wrap negative; a signed value is clamped below.
            const long long wide = value.is_number_unsigned()
                                       ? (long long)std::min<std::uint64_t>(value.get<std::uint64_t>(), INT32_MAX)
                                       : value.get<long long>();
            m_battery.capacity = std::int32_t(std::clamp<long long>(wide, INT32_MIN, INT32_MAX));
        }
    }
}

bool CLiveDevice::EnsureIdentified()
{
    // Once an identification has succeeded, later calls do not touch the stream.
    if (m_identified) {
        return true;
    }
    TDeviceIdent scratch;
    return Identify(scratch);
}

QString CLiveDevice::GetInfoText()
{
    // Cleared first so a failed identification returns an empty text rather than the last one.
    m_infoText.clear();
    if (!EnsureIdentified()) {
        return m_infoText;
    }
    m_infoText =
        QStringLiteral("Device type:\t%1\r\nSerial number:\t%2\r\nApplication Version:\t%3\r\n"
                       "Hardware revision:\t%4\r\nSignature:\t%5")
            .arg(m_ident.name, m_ident.serialNumber, m_ident.appVersion, m_ident.hwRevision, m_ident.signature);
    return m_infoText;
}

void CLiveDevice::GetInfoQuery(QString &out)
{
    // Uses the stored fields without identifying first.
    out = JoinInfoPairs({{0, m_ident.name},
                         {1, m_ident.appVersion},
                         {2, m_ident.serialNumber},
                         {3, m_ident.signature},
                         {4, m_ident.hwRevision},
                         {19, GetInfoKeyName(22)}});
}

bool CLiveDevice::GetContents(CContents &out)
{
    if (!EnsureIdentified()) {
        return false;
    }
    return SingleEntryContents(out, m_ident.signature, m_ident.appVersion);
}

bool CLiveDevice::GetIdentity(TDeviceIdent &out)
{
    if (!EnsureIdentified()) {
        return false;
    }
    out.name = m_ident.name;
    out.appVersion = m_ident.appVersion;
    out.serialNumber = m_ident.serialNumber;
    return true;
}

std::int32_t CLiveDevice::GetHardwareId()
{
    // The result is not checked: without an identification the last number read, or 0, comes back.
    EnsureIdentified();
    return std::int32_t(m_signatureNumber);
}

bool CLiveDevice::GetIdentityEx(TDeviceIdentEx &out)
{
    if (!EnsureIdentified()) {
        return false;
    }
    out = m_ident;
    return true;
}

void CLiveDevice::GetCompactName(QString &out) const
{
    out = m_ident.name;
    out.remove(QLatin1Char(' '));
}

void CLiveDevice::CloseConnection(bool keepStream)
{
    if (keepStream || !m_stream || !IsStreamOpen()) {
        return;
    }
    // An exception from cancelling is swallowed so the close still runs.
    try {
        m_stream->CancelIo();
    } catch (const FileException &) {
    }
    m_stream->CloseNoThrow();
}

bool CLiveDevice::GetBatteryInfo(TLiveBatteryInfo &out)
{
    // The cache counts only when both capacity and status are set; otherwise it is reset, so
    // capacity 80 with no status reads back as all zeros.
    if (m_battery.capacity != 0 && !m_battery.status.isEmpty()) {
        out = m_battery;
        return true;
    }
    m_battery = TLiveBatteryInfo{};
    out = m_battery;
    return false;
}

void CLiveDevice::SetArgument(const QByteArray &argument)
{
    // Cut to 254 bytes; argumentLength follows the cut length.
    m_command.argument = argument.left(SLiveCommand::MaxText);
    m_command.argumentLength = int(m_command.argument.size());
}

void CLiveDevice::SetCommandWord(const QByteArray &word)
{
    m_command.word = word.left(SLiveCommand::MaxText);
}

bool CLiveDevice::SendJsonArgument(const nlohmann::json &value)
{
    SetArgument(QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    return false;
}

bool CLiveDevice::FormatStringArg(const QString &text)
{
    SetArgument(Ansi::FromUnicode(text));
    return false;
}

bool CLiveDevice::FormatJsonPairArg(const QString &key, const QString &value)
{
    // Gives { "key" : "value" }, with both texts in the 8-bit code page and escaped, and with
    // longer time-outs for its answer.
    SetArgument("{ " + JsonString(key) + " : " + JsonString(value) + " }");
    m_command.firstTimeoutMs = 5000;
    m_command.secondTimeoutMs = 1000;
    return false;
}

void CLiveDevice::FormatSettingArg(const QString &name, QString &answer)
{
    // An empty name keeps the earlier argument; the answer is "ERR" either way because nothing is
    // sent.
    if (!name.isEmpty()) {
        SetArgument("{ \"setting\" : " + JsonString(name) + " }");
    }
    answer = QStringLiteral("ERR");
}

bool CLiveDevice::SendCommand(const QByteArray &word, int argumentLength, int timeoutMs)
{
    SetCommandWord(word);
    // The given length replaces the one SetArgument stored; the argument itself is left as it is.
    m_command.argumentLength = argumentLength;
    m_command.firstTimeoutMs = timeoutMs;
    return true;
}

bool CLiveDevice::ComposeTextCommand(const QByteArray &word, const QString &text, bool argumentOnly)
{
    FormatStringArg(text);
    // With argumentOnly the earlier command word stays.
    if (!argumentOnly) {
        SetCommandWord(word);
    }
    return false;
}

bool CLiveDevice::SendIntA(int value)
{
    // A negative value leaves the earlier argument.
    if (value >= 0) {
        SetArgument(QByteArray::number(value));
    }
    return false;
}

bool CLiveDevice::QueryState(int &state, QString &text, int value)
{
    if (value >= 0) {
        SetArgument(QByteArray::number(value));
    }
    // Nothing is sent, so the state is always 0 with the text "ERROR".
    state = 0;
    text = QStringLiteral("ERROR");
    return false;
}

bool CLiveDevice::SendByteA(std::uint8_t value)
{
    SetArgument(QByteArray::number(unsigned(value)));
    return false;
}

bool CLiveDevice::SendByteB(std::uint8_t value)
{
    SetArgument(QByteArray::number(unsigned(value)));
    return false;
}

bool CLiveDevice::SendFlagA(bool flag)
{
    SetArgument(flag ? "1" : "0");
    return false;
}

bool CLiveDevice::SendFlagB(bool flag)
{
    // The qualified call is not virtual, so a subclass override of SendFlagA does not change this
    // one.
    return CLiveDevice::SendFlagA(flag);
}

bool CLiveDevice::SendIntB(int value)
{
    SetArgument(QByteArray::number(value));
    return false;
}

bool CLiveDevice::ParseBatteryAnswer(const QByteArray &answer, int &state, QString &stateText, int &level, int &voltage,
                                     int &current)
{
    state = 0;
    qsizetype pos = 0;
    while (pos < answer.size() && std::isspace(static_cast<unsigned char>(answer[pos]))) {
        ++pos;
    }
    QByteArray word;
    // The state word is cut at 29 characters.
    while (pos < answer.size() && word.size() < 29 && !std::isspace(static_cast<unsigned char>(answer[pos]))) {
        word += answer[pos++];
    }
    int values[3] = {0, 0, 0};
    bool complete = !word.isEmpty();
    // Stops at the first integer that fails; all three must be read.
    for (int i = 0; complete && i < 3; ++i) {
        complete = ReadInt(answer, pos, values[i]);
    }
    if (complete) {
        // For example, "Charging 85 4100 -250" gives CHARGING, state 2, level 85, voltage 4100 and
        // current -250.
        stateText = QString::fromLatin1(word).toUpper();
        const std::pair<const char *, int> states[] = {
            {"FULL", 3}, {"CHARGING", 2}, {"DISCHARGING", 1}, {"NOT_CHARGING", 4}};
        for (const auto &[name, value] : states) {
            if (stateText == QLatin1String(name)) {
                state = value;
            }
        }
        // Widened before negating so INT_MIN has a magnitude.
        const long long magnitude = values[2] < 0 ? -(long long)values[2] : values[2];
        // Out-of-range values drop the state to 0: "full 101 4200 0" fails on the level and falls
        // through to the texts below.
        if (values[0] < 0 || values[0] > 100 || values[1] < 0 || values[1] > 50000 || magnitude > 5000) {
            state = 0;
        }
    }
    if (state != 0) {
        level = values[0];
        voltage = values[1];
        current = values[2];
        return true;
    }
    // This is a case-sensitive search of the raw answer. "not charging" fails above, since
    // "charging" is no integer, and ends here as NOT_CHARGING with false.
    if (answer.contains("not present")) {
        stateText = QStringLiteral("NOT_PRESENT");
    } else if (answer.contains("not charging")) {
        stateText = QStringLiteral("NOT_CHARGING");
    } else {
        stateText = QStringLiteral("ERROR");
    }
    level = voltage = current = 0;
    return false;
}

} // namespace Device
