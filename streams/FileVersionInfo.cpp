/*
 * Fills a version record either from constants compiled into the program or from the "version"
 * object of a JSON language pack, and answers questions about its texts and product-version words.
 * Every read starts from Reset, so a failed read leaves all texts empty and every fixed field
 * zero. The signature and structure version are set only once something was read. The version
 * words come from the build constants, or for a pack from parsing its FileVersion and
 * ProductVersion texts with ParseWords. Texts are indexed in NText order, which TextNames must
 * follow.
 */
#include "streams/FileVersionInfo.h"

#include "platform/FileHelpers.h"
#include "streams/BuildVersion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Must stay in NText order, because ReadFile looks up each text under the name at its index and
// TextName returns these names.
constexpr std::array<const char16_t *, CFileVersionInfo::TextCount> TextNames = {
    u"CompanyName",      u"FileDescription", u"FileVersion",       u"InternalName", u"LegalCopyright",
    u"OriginalFileName", u"ProductName",     u"ProductVersion",    u"Comments",     u"LegalTrademarks",
    u"PrivateBuild",     u"SpecialBuild",    u"RequiredOSVersion",
};

constexpr std::uint32_t StrucVersion = 0x00010000;

// A version text as the four words of a fixed record; missing parts count as
// 0. False when the text is not 1 to 4 dotted decimal parts of 0..65535.
bool ParseWords(QString text, std::uint32_t &ms, std::uint32_t &ls)
{
    text.remove(u' ');
    text.replace(u',', u'.');
    const QStringList parts = text.split(u'.');
    // An empty text splits into one empty part and would fail below anyway; more than four parts
    // cannot fit in the two words.
    if (text.isEmpty() || parts.size() > 4) {
        return false;
    }
    std::array<std::uint32_t, 4> words{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // Five digits is the most that 65535 needs, and the limit keeps word from overflowing
        // before the range check. "1.2..3" fails here on its empty part.
        if (part.isEmpty() || part.size() > 5) {
            return false;
        }
        std::uint32_t word = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') {
                return false;
            }
            word = word * 10 + (c.unicode() - u'0');
        }
        if (word > 0xFFFF) {
            return false;
        }
        words[i] = word;
    }
    // Word 0 goes to the high half of ms: "1.2.3" gives ms 0x00010002 and ls 0x00030000, with the
    // missing fourth part counting as 0. On failure ms and ls are never written.
    ms = (words[0] << 16) | words[1];
    ls = (words[2] << 16) | words[3];
    return true;
}

} // namespace

void CFileVersionInfo::Reset()
{
    m_fixed = {};
    for (QString &text : m_texts) {
        text.clear();
    }
}

bool CFileVersionInfo::ReadModule(const QString &modulePath)
{
    if (!modulePath.isEmpty()) {
        return ReadFile(modulePath);
    }
    // Fixed fields not set below, such as flags and dates, stay zero from Reset.
    Reset();
    m_fixed.signature = TFixedFileInfo::Signature;
    m_fixed.strucVersion = StrucVersion;
    m_fixed.fileVersionMS = (BuildVersion::Major << 16) | BuildVersion::Minor;
    m_fixed.fileVersionLS = (BuildVersion::Patch << 16) | BuildVersion::Tweak;
    m_fixed.productVersionMS = m_fixed.fileVersionMS;
    m_fixed.productVersionLS = m_fixed.fileVersionLS;
    m_texts[CompanyName] = QString::fromUtf8(BuildVersion::CompanyName);
    m_texts[FileDescription] = QString::fromUtf8(BuildVersion::FileDescription);
    m_texts[FileVersion] = QString::fromUtf8(BuildVersion::VersionText);
    m_texts[InternalName] = QString::fromUtf8(BuildVersion::InternalName);
    m_texts[LegalCopyright] = QString::fromUtf8(BuildVersion::LegalCopyright);
    m_texts[OriginalFileName] = QString::fromUtf8(BuildVersion::OriginalFileName);
    m_texts[ProductName] = QString::fromUtf8(BuildVersion::ProductName);
    m_texts[ProductVersion] = QString::fromUtf8(BuildVersion::VersionText);
    return true;
}

bool CFileVersionInfo::ReadFile(const QString &path)
{
    Reset();
    QFile file;
    // The size is checked before the read and again after it, since the file may grow in between;
    // reading one byte past the limit is what reveals that growth.
    if (!OpenRegularFile(file, path) || file.size() > MaxFileSize) {
        return false;
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonValue record = document.object().value(QStringLiteral("version"));
    if (!record.isObject()) {
        return false;
    }
    const QJsonObject fields = record.toObject();
    for (int i = 0; i < TextCount; ++i) {
        const QJsonValue value = fields.value(QString::fromUtf16(TextNames[i]));
        // A text that is missing or not a string stays empty, and the record is still accepted.
        if (value.isString()) {
            m_texts[i] = value.toString();
        }
    }
    m_fixed.signature = TFixedFileInfo::Signature;
    m_fixed.strucVersion = StrucVersion;
    // A text that is no plain version leaves its words zero: such a pack then
    // matches no executable.
    ParseWords(m_texts[FileVersion], m_fixed.fileVersionMS, m_fixed.fileVersionLS);
    ParseWords(m_texts[ProductVersion], m_fixed.productVersionMS, m_fixed.productVersionLS);
    return true;
}

QString CFileVersionInfo::TextName(int index)
{
    if (index < 0 || index >= TextCount) {
        return {};
    }
    return QString::fromUtf16(TextNames[index]);
}

QString CFileVersionInfo::GetText(int index) const
{
    if (index < 0 || index >= TextCount) {
        return {};
    }
    return m_texts[index];
}

std::uint16_t CFileVersionInfo::GetProductVersionWord(int index) const
{
    switch (index) {
    case 3: return static_cast<std::uint16_t>(m_fixed.productVersionMS >> 16);
    case 2: return static_cast<std::uint16_t>(m_fixed.productVersionMS);
    case 1: return static_cast<std::uint16_t>(m_fixed.productVersionLS >> 16);
    case 0: return static_cast<std::uint16_t>(m_fixed.productVersionLS);
    default: return 0;
    }
}
