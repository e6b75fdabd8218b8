#pragma once

#include "platform/StringTable.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

// A language pack "Kardometer Vada <Language>.lang": a data-only replacement
// for the English string table, with a version record like an executable's
// (JSON: {"version": {"ProductVersion": "a.b.c.d", ...}, "strings":
// {"<id>": "<text>", ...}}). Nothing in it is executed.
class LanguagePack
{
public:
    // Largest pack file read; real packs are a few hundred kilobytes.
    static constexpr qsizetype kMaxFileSize = 16 * 1024 * 1024;
    // A string-table entry counts its UTF-16 units in 16 bits.
    static constexpr qsizetype kMaxTextLength = 65535;

    // A parsed pack, or nothing with `error` saying why.
    static std::optional<LanguagePack> Parse(QByteArrayView json, QString *error = nullptr);
    static std::optional<LanguagePack> ReadFile(const QString &path, QString *error = nullptr);

    // The texts of the version record by name ("ProductVersion",
    // "FileVersion", "OriginalFileName", ...); empty when missing.
    QString VersionText(const QString &name) const;
    const std::map<QString, QString> &VersionRecord() const { return m_version; }

    // The four parts of "ProductVersion", major first.
    const std::array<std::uint16_t, 4> &ProductVersion() const { return m_productVersion; }

    // True when this pack may serve an executable of that major.minor.
    bool Matches(std::uint16_t exeMajor, std::uint16_t exeMinor) const
    {
        return m_productVersion[0] == exeMajor && m_productVersion[1] == exeMinor;
    }

    const StringTableMap &Strings() const { return m_strings; }

    // Parts of a version text "a.b.c.d" (',' may stand for '.', spaces are
    // ignored, missing trailing parts are 0; two to four parts of 0..65535).
    static std::optional<std::array<std::uint16_t, 4>> ParseVersionParts(const QString &text);

    // True when a file name recorded in a pack ("OriginalFileName") names
    // no folder: no "/" or "\\", no "..", not ".". A pack recording any
    // other name is not offered.
    static bool IsPlainRecordedName(QStringView name);

    // A plain decimal number of 0..65535 (digits only: no sign, no blanks).
    static std::optional<std::uint16_t> ParseDecimalWord(QStringView text);

private:
    std::map<QString, QString> m_version;
    std::array<std::uint16_t, 4> m_productVersion{};
    StringTableMap m_strings;
};
