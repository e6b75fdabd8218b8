#include "device/IdAnswer.h"

#include <QStringList>

namespace Device {

QString FillEmptyFields(QString text)
{
    const QString empty = QStringLiteral(";;");
    while (text.contains(empty)) {
        text.replace(empty, QStringLiteral(";-;"));
    }
    return text;
}

bool ReadHex32(const QString &text, std::uint32_t &value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    if (i + 1 < text.size() && text[i] == QLatin1Char('0')
        && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        i += 2;
    }
    std::uint64_t result = 0;
    const qsizetype first = i;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            break;
        }
        result = result << 4 | std::uint64_t(digit);
        if (result > 0xFFFFFFFFu) {
            return false;
        }
    }
    if (i == first) {
        return false;
    }
    value = std::uint32_t(result);
    return true;
}

IdAnswerResult ParseIdAnswer(QString answer, TDeviceInfo &info, std::uint8_t familyCode)
{
    answer = FillEmptyFields(answer);
    if (answer.startsWith(QLatin1String("@ID@"))) {
        answer.remove(0, 4);
    }
    const QStringList fields = answer.split(QLatin1Char(';'));
    QString *const targets[] = {
        &info.ident.name,        &info.hwRevision,        &info.ident.serialNumber,
        &info.signatureText,     &info.ident.appVersion,  &info.osVersion,
        &info.bootloaderVersion, &info.multimediaVersion, &info.localization,
        &info.timezoneId,
    };
    qsizetype taken = 0;
    for (QString *target : targets) {
        if (taken >= fields.size()) {
            return IdAnswerResult::MissingFields;
        }
        *target = fields[taken++];
    }
    std::uint32_t signature = 0;
    if (!ReadHex32(info.signatureText, signature)) {
        return IdAnswerResult::BadSignature;
    }
    info.signature = signature;
    const bool complete = !info.ident.name.isEmpty() && !info.ident.appVersion.isEmpty()
        && !info.ident.serialNumber.isEmpty() && !info.bootloaderVersion.isEmpty()
        && !info.hwRevision.isEmpty() && !info.signatureText.isEmpty()
        && !info.osVersion.isEmpty() && !info.multimediaVersion.isEmpty()
        && !info.localization.isEmpty();
    if (!complete || (signature >> 24) != familyCode) {
        return IdAnswerResult::Rejected;
    }
    return IdAnswerResult::Accepted;
}

} // namespace Device
