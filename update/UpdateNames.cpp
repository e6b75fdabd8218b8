/*
 * Parses the names and texts found on the update server. Installer and package names are turned
 * into versions, and the version-range file into a minimum and a maximum. Listed names are checked
 * as plain file names and against wildcard patterns. Each function stands alone and keeps no
 * state, and each version parser returns an empty CVersion for a name or text that does not fit.
 */
#include "update/UpdateNames.h"

#include <QStringList>

CVersion VersionFromInstallerName(const QString &name)
{
    static const QString marker = QStringLiteral("_V_");
    if (!name.endsWith(QLatin1String(".exe"))) {
        return {};
    }
    const qsizetype start = name.indexOf(marker);
    if (start < 0) {
        return {};
    }
    // The version ends at the first "." of the whole name; a name with a dot
    // before the marker has no version.
    const qsizetype from = start + marker.size();
    // For "Setup_V_2_3_1.exe" the marker sits at 5, so from is 8 and the first dot is at 13; the
    // text "2_3_1" becomes "2.3.1". A dot exactly at from gives an empty text.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < from) {
        return {};
    }
    QString text = name.mid(from, dot - from);
    text.replace(QLatin1Char('_'), QLatin1Char('.'));
    return CVersion(text);
}

namespace {

bool AllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// An empty label fits every kind. A non-empty one must be one of that kind's labels in exact case,
// and an unknown kind fits only the empty label.
bool LabelFits(const QString &label, int kind)
{
    if (label.isEmpty()) {
        return true;
    }
    switch (kind) {
    case PackageApplication: return label == QLatin1String("FW") || label == QLatin1String("APP");
    case PackageOperatingSystem: return label == QLatin1String("OS");
    case PackageModule: return label == QLatin1String("MFW");
    case PackageModule2: return label == QLatin1String("M2FW");
    default: return false;
    }
}

} // namespace

CVersion ParseFirmwareFileVersion(const QString &name, int kind)
{
    static const QString marker = QStringLiteral("-V");
    if (name.size() <= 3 || !name.endsWith(QLatin1String("lod"))) {
        return {};
    }
    // The first "-V" of the name is taken, even one inside the leading text.
    const qsizetype start = name.indexOf(marker);
    if (start < 0) {
        return {};
    }
    QString rest = name.mid(start + marker.size());
    QString version;
    QString label;
    // Each pass cuts one part at the next "." or "_". All-digit or empty parts are added to
    // version, each with a trailing ".", and the first other part becomes the label.
    // "Kardo-V1_2_3.FW.lod" gives "1.2.3." with label "FW". "Kardo-V1_2.lod" gives "1.2." and
    // stops at "lod" without a label, because no separator follows it.
    for (;;) {
        qsizetype cut = -1;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i] == QLatin1Char('.') || rest[i] == QLatin1Char('_')) {
                cut = i;
                break;
            }
        }
        if (cut < 0) {
            break; // the extension (or whatever ends the name): no label
        }
        const QString part = rest.left(cut);
        if (!part.isEmpty() && !AllDigits(part)) {
            label = part;
            break;
        }
        version += part + QLatin1Char('.');
        rest = rest.mid(cut + 1);
    }
    if (!LabelFits(label, kind)) {
        return {};
    }
    return CVersion(version);
}

SVersionRange ParseVersionRange(QByteArrayView bytes)
{
    const QString text = QString::fromLatin1(bytes).toLower();
    // Keys are searched in the lowered text, so any letter case matches. Only a key's first
    // occurrence counts, and its value runs to the next line feed or the end, trimmed so that a
    // carriage return drops off.
    const auto valueOf = [&text](const QString &key) {
        const qsizetype at = text.indexOf(key);
        if (at < 0) {
            return CVersion();
        }
        const qsizetype from = at + key.size();
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        return CVersion(text.mid(from, end < 0 ? -1 : end - from).trimmed());
    };
    SVersionRange range;
    range.minimum = valueOf(QStringLiteral("minversion:"));
    range.maximum = valueOf(QStringLiteral("maxversion:"));
    range.valid = !range.minimum.IsEmpty() && !range.maximum.IsEmpty();
    // The swap happens only once both values are set, so a valid range always runs from the
    // smaller to the larger.
    if (range.valid && range.minimum > range.maximum) {
        std::swap(range.minimum, range.maximum);
    }
    return range;
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        // Forward and back slashes, characters below 0x20 and DEL each reject the whole name.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

bool MatchesPattern(const QString &name, const QString &pattern)
{
    // Iterative wildcard match with one back-track point: linear in practice
    // and never recursive, whatever the pattern.
    qsizetype n = 0;
    qsizetype p = 0;
    // star is the pattern index of the last "*" seen, and resume is the name index that star has
    // absorbed up to. On a mismatch the star takes one more name character and matching retries
    // after it. For "abc" against "a*c": "a" matches, "*" sets resume to 1, "c" fails on "b", the
    // star takes "b", and then "c" matches "c".
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        // A "*" in the pattern is always a wildcard, also against a "*"
        // in the name.
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so an empty name matches only an empty or all-"*"
    // pattern.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}
