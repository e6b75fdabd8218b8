/*
 * Parses a language pack from JSON into version texts, a four-part product version and a table of
 * strings by numeric id. The whole pack is refused at the first entry that breaks a rule, and the
 * reason goes to the optional error text. ReadFile opens only regular files, reads at most one
 * byte past the size limit and leaves the limit check to Parse.
 */
#include "platform/LanguagePack.h"

#include "platform/FileHelpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

void Fail(QString *error, const QString &why)
{
    if (error) {
        *error = why;
    }
}

} // namespace

std::optional<std::uint16_t> LanguagePack::ParseDecimalWord(QStringView text)
{
    // At most five characters are allowed, so the 32-bit sum cannot overflow before the range
    // check. Leading zeros are accepted, so "00042" reads as 42, while signs and spaces are
    // refused.
    if (text.isEmpty() || text.size() > 5) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::array<std::uint16_t, 4>> LanguagePack::ParseVersionParts(const QString &text)
{
    // Spaces are dropped and commas become dots, so "1, 2, 3, 4" reads as 1.2.3.4. Parts not given
    // stay 0, so "5.1" gives 5, 1, 0, 0, while an empty field as in "1..2" fails.
    QString edited = text;
    edited.remove(u' ');
    edited.replace(u',', u'.');
    const QList<QStringView> fields = QStringView(edited).split(u'.');
    if (fields.size() < 2 || fields.size() > 4) {
        return std::nullopt;
    }
    std::array<std::uint16_t, 4> parts{};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto value = ParseDecimalWord(fields[i]);
        if (!value) {
            return std::nullopt;
        }
        parts[static_cast<std::size_t>(i)] = *value;
    }
    return parts;
}

std::optional<LanguagePack> LanguagePack::Parse(QByteArrayView json, QString *error)
{
    // The size is checked before parsing so an oversized input never reaches the JSON parser; the
    // extra byte ReadFile reads makes such a file fail here.
    if (json.size() > kMaxFileSize) {
        Fail(error, QStringLiteral("language pack larger than %1 bytes").arg(kMaxFileSize));
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        Fail(error, parseError.error != QJsonParseError::NoError
                        ? QStringLiteral("language pack is not valid JSON (%1 at byte %2)")
                              .arg(parseError.errorString())
                              .arg(parseError.offset)
                        : QStringLiteral("language pack is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    const QJsonValue strings = root.value(QStringLiteral("strings"));
    if (!version.isObject()) {
        Fail(error, QStringLiteral("language pack has no \"version\" object"));
        return std::nullopt;
    }
    if (!strings.isObject()) {
        Fail(error, QStringLiteral("language pack has no \"strings\" object"));
        return std::nullopt;
    }

    LanguagePack pack;
    const QJsonObject versionObject = version.toObject();
    for (auto it = versionObject.begin(); it != versionObject.end(); ++it) {
        if (!it.value().isString()) {
            Fail(error, QStringLiteral("version entry \"%1\" is not a text").arg(it.key()));
            return std::nullopt;
        }
        // Every version entry must be a text, and the entries are kept by name for VersionText.
        pack.m_version.emplace(it.key(), it.value().toString());
    }
    // ProductVersion must be present and parse into two to four parts. A missing entry gives an
    // empty text, which splits into one field and so fails.
    const auto product = ParseVersionParts(pack.VersionText(QStringLiteral("ProductVersion")));
    if (!product) {
        Fail(error, QStringLiteral("language pack has no readable \"ProductVersion\""));
        return std::nullopt;
    }
    pack.m_productVersion = *product;

    const QJsonObject stringObject = strings.toObject();
    pack.m_strings.reserve(stringObject.size());
    for (auto it = stringObject.begin(); it != stringObject.end(); ++it) {
        // Keys must be decimal numbers of 0..65535, read by the same rules as version parts.
        const auto id = ParseDecimalWord(it.key());
        if (!id) {
            Fail(error, QStringLiteral("string id \"%1\" is not a number of 0..65535").arg(it.key()));
            return std::nullopt;
        }
        if (!it.value().isString()) {
            Fail(error, QStringLiteral("string %1 is not a text").arg(*id));
            return std::nullopt;
        }
        QString text = it.value().toString();
        // Each text is limited on its own, on top of the limit on the whole file.
        if (text.size() > kMaxTextLength) {
            Fail(error, QStringLiteral("string %1 is longer than %2 characters").arg(*id).arg(kMaxTextLength));
            return std::nullopt;
        }
        pack.m_strings.insert(*id, std::move(text));
    }
    return pack;
}

std::optional<LanguagePack> LanguagePack::ReadFile(const QString &path, QString *error)
{
    QFile file;
    QString why;
    if (!OpenRegularFile(file, path, &why)) {
        Fail(error, QStringLiteral("cannot open language pack \"%1\": %2").arg(path, why));
        return std::nullopt;
    }
    // Read one byte more than allowed so that an oversized file is refused
    // without reading all of it.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        Fail(error, QStringLiteral("cannot read language pack \"%1\": %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    auto pack = Parse(bytes, &why);
    if (!pack) {
        // Parse's reason is prefixed with the path so the caller's message names the file.
        Fail(error, QStringLiteral("%1: %2").arg(path, why));
    }
    return pack;
}

QString LanguagePack::VersionText(const QString &name) const
{
    const auto it = m_version.find(name);
    return it == m_version.end() ? QString() : it->second;
}

bool LanguagePack::IsPlainRecordedName(QStringView name)
{
    // Refuses "." and any name holding a slash, a backslash or ".." anywhere, so "a..b" is refused
    // as well.
    return name != u"." && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u"..");
}
