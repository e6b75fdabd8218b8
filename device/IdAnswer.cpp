/*
 * Reads the ten-field identity answer of the program's own instrument. It fills a field table for
 * ReadIdFields and copies the fields it took, in order, into a device record. It also holds the
 * helpers for empty ';' fields and for the hexadecimal signature.
 */
#include "device/IdAnswer.h"

#include "device/IdFields.h"

#include <QStringList>

namespace Device {

QString FillEmptyFields(QString text)
{
    const QString empty = QStringLiteral(";;");
    // One replace pass leaves every second empty field: ";;;" becomes ";-;;", so the loop runs
    // again and gives ";-;-;".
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
    if (i + 1 < text.size() && text[i] == QLatin1Char('0') &&
        (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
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
        // The check runs after each digit, so a ninth significant digit, as in "1FFFFFFFF", fails
        // at once.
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
    SIdFieldSpec spec;
    spec.dropCommandEcho = true;
    spec.fieldCount = 10;
    spec.requiredMask = 0x1FF; // all but the timezone id
    spec.signatureField = 3;
    SIdFields read;
    const IdAnswerResult result = ReadIdFields(std::move(answer), spec, familyCode, read);
    QString *const targets[] = {
        &info.ident.name,       &info.hwRevision, &info.ident.serialNumber, &info.signatureText,
        &info.ident.appVersion, &info.osVersion,  &info.bootloaderVersion,  &info.multimediaVersion,
        &info.localization,     &info.timezoneId,
    };
    for (qsizetype i = 0; i < read.fields.size(); ++i) {
        *targets[i] = read.fields[i];
    }
    // Only these two results come after the signature was read; on the others info.signature keeps
    // its earlier value.
    if (result == IdAnswerResult::Accepted || result == IdAnswerResult::Rejected) {
        info.signature = read.signature;
    }
    return result;
}

} // namespace Device
