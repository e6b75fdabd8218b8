/*
 * Holds the one reader of ';'-separated identity answers that all driver families share, steered
 * by a SIdFieldSpec table. ReadIdFields removes a leading DLE "OK!", fills empty fields, drops a
 * command echo or leading separator, splits, and takes up to fieldCount fields. It then checks the
 * count, the signature, the required fields and the family code, in that order. ReadIdFieldsInto
 * copies the fields it read into the caller's texts.
 */
#include "device/IdFields.h"

#include <algorithm>
#include <utility>

namespace Device {

namespace {

QString FillOnce(QString text)
{
    return text.replace(QStringLiteral(";;"), QStringLiteral(";-;"));
}

} // namespace

IdAnswerResult ReadIdFields(QString answer, const SIdFieldSpec &spec, std::uint8_t familyCode, SIdFields &out)
{
    out = SIdFields{};
    if (spec.stripDleOk && answer.size() >= 4 && answer[0] == QChar(0x10) &&
        QStringView(answer).mid(1, 3) == QLatin1String("OK!")) {
        answer.remove(0, 4);
        qsizetype blanks = 0;
        while (blanks < answer.size() && answer[blanks] == QLatin1Char(' ')) {
            ++blanks;
        }
        answer.remove(0, blanks);
    }
    // The fill runs before the echo and separator are dropped, so ";;" right behind them also
    // becomes ";-;".
    answer = spec.repeatedFill ? FillEmptyFields(answer) : FillOnce(answer);
    if (spec.dropCommandEcho && answer.startsWith(QLatin1String("@ID@"))) {
        answer.remove(0, 4);
    }
    if (spec.skipLeadingSeparator && answer.startsWith(QLatin1Char(';'))) {
        answer.remove(0, 1);
    }
    const QStringList parts =
        answer.split(QLatin1Char(';'), spec.collapseSeparators ? Qt::SkipEmptyParts : Qt::KeepEmptyParts);
    const int count = std::max(0, spec.fieldCount);
    for (qsizetype i = 0; i < count && i < parts.size(); ++i) {
        out.fields.append(parts[i]);
    }
    // This runs before the padding, so only a "-" that the answer itself gave is replaced.
    if (spec.serialField >= 0 && spec.serialField < out.fields.size() &&
        out.fields[spec.serialField] == QLatin1String("-")) {
        out.fields[spec.serialField] = spec.serialPlaceholder;
    }
    const int optional = std::max(spec.optionalFields, spec.lastOptional ? 1 : 0);
    // Padding happens only when at most `optional` fields are missing. With count 5 and one
    // optional field, four fields become five, the last empty; three fields stay three and fail.
    if (out.fields.size() >= count - optional) {
        while (out.fields.size() < count) {
            out.fields.append(QString());
        }
    }
    if (out.fields.size() < count) {
        return IdAnswerResult::MissingFields;
    }
    // The fields now number exactly count, so the index is in range.
    if (spec.signatureField >= 0 && spec.signatureField < count &&
        !ReadHex32(out.fields[spec.signatureField], out.signature)) {
        return IdAnswerResult::BadSignature;
    }
    // Stops at 32, the width of requiredMask.
    for (int i = 0; i < count && i < 32; ++i) {
        if ((spec.requiredMask >> i & 1u) && out.fields[i].isEmpty()) {
            return IdAnswerResult::Rejected;
        }
    }
    if (spec.signatureField >= 0 && (out.signature >> 24) != familyCode) {
        return IdAnswerResult::Rejected;
    }
    return IdAnswerResult::Accepted;
}

IdAnswerResult ReadIdFieldsInto(QString answer, const SIdFieldSpec &spec, std::uint8_t familyCode,
                                std::initializer_list<QString *> targets)
{
    SIdFields read;
    const IdAnswerResult result = ReadIdFields(std::move(answer), spec, familyCode, read);
    qsizetype i = 0;
    for (QString *target : targets) {
        if (i >= read.fields.size()) {
            break;
        }
        *target = read.fields[i++];
    }
    return result;
}

} // namespace Device
