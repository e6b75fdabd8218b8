// Who the instrument is and who is logged in on it.
#include "device/ZvCommands.h"

#include "device/DeviceRecords.h"
#include "platform/Ansi.h"

#include <QStringList>

#include <cstdio>

namespace Device {

namespace {

// A decimal field as the instrument writes its flags: optional blanks, an
// optional sign, then digits; anything after the digits is ignored.
bool ReadDecimal(const QString &field, long long &out)
{
    qsizetype i = 0;
    while (i < field.size() && field[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == QLatin1Char('+') || field[i] == QLatin1Char('-'))) {
        negative = field[i] == QLatin1Char('-');
        ++i;
    }
    const qsizetype first = i;
    long long value = 0;
    while (i < field.size() && field[i] >= QLatin1Char('0') && field[i] <= QLatin1Char('9')) {
        value = value * 10 + (field[i].unicode() - '0');
        if (value > 0xFFFFFFFFLL) {
            return false;
        }
        ++i;
    }
    if (i == first) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

bool CZvCommands::QueryIdentity(TDeviceIdent &out)
{
    if (!SendTextCommand("ID", 4000)) {
        return false;
    }
    const QStringList fields = Ansi::ToUnicode(m_answer).split(QLatin1Char(';'));
    if (fields.size() < 3 || fields[0].isEmpty() || fields[1].isEmpty() || fields[2].isEmpty()) {
        return false;
    }
    out.name = fields[0];
    out.appVersion = fields[1];
    out.serialNumber = fields[2];
    return true;
}

bool CZvCommands::RemoteLogin(TDeviceLogin &login)
{
    // Both fields escaped alike, so that a quote or backslash in the user
    // name cannot end the field early.
    const QByteArray user = Ansi::FromUnicode(EscapeLoginField(login.user));
    const QByteArray password = Ansi::FromUnicode(EscapeLoginField(login.password));
    char value[16];
    std::snprintf(value, sizeof value, "%08X", unsigned(login.value));
    const QByteArray shortLine = "RLGI \"" + user + "\"; \"" + password + '"';
    const QByteArray fullLine = shortLine + "; " + value;
    if (fullLine.size() + 1 > LoginCommandBuffer) {
        return false;
    }
    if (!SendTextCommand(fullLine, 4000) && !SendTextCommand(shortLine, 4000)) {
        return false;
    }
    const QStringList fields = Ansi::ToUnicode(m_answer).split(QLatin1Char(';'));
    if (fields.size() < 2) {
        return false;
    }
    long long flags = 0;
    if (!ReadDecimal(fields[1], flags) || flags < 0 || flags > 0xFFFF) {
        return false;
    }
    login.user = fields[0];
    login.flags = std::uint16_t(flags);
    return true;
}

} // namespace Device
