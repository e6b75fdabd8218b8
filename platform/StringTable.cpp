#include "platform/StringTable.h"

#include "platform/LanguagePack.h"
#include "resources/StringIds.h"

#include <QDebug>

#include <mutex>

extern const char kvEnglishStringTable[];

namespace {

const StringTableMap &EnglishTable()
{
    // Built on first use; the initialisation of a local static is
    // thread-safe, so readers on other threads wait for it.
    static const StringTableMap table = [] {
        StringTableMap t;
        QStringList problems;
        ParseStringTable(QByteArrayView(kvEnglishStringTable, qstrlen(kvEnglishStringTable)), t, &problems);
        for (const QString &p : problems) {
            qWarning().noquote() << "strings.en.txt:" << p;
        }
        return t;
    }();
    return table;
}

// The active pack; null while the built-in table is active. Readers copy the
// pointer under the lock and read the table without it, so switching the
// language never invalidates a table another thread is reading.
std::mutex activeMutex;
std::shared_ptr<const LanguagePack> activePack;

// The entry of `id`, or null when the active table has none or an empty one.
// `keep` holds the table alive while the caller copies the text.
const QString *FindText(unsigned id, std::shared_ptr<const LanguagePack> &keep)
{
    if (id > 0xFFFF) {
        return nullptr;
    }
    keep = ActiveLanguagePack();
    const StringTableMap &table = keep ? keep->Strings() : EnglishTable();
    const auto it = table.constFind(static_cast<std::uint16_t>(id));
    if (it == table.constEnd() || it->isEmpty()) {
        return nullptr;
    }
    return &*it;
}

bool Unescape(QStringView in, QString &out)
{
    out.clear();
    out.reserve(in.size());
    bool clean = true;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        const QChar next = i + 1 < in.size() ? in[i + 1] : QChar();
        if (next == u'n') {
            out += u'\n';
        } else if (next == u'r') {
            out += u'\r';
        } else if (next == u't') {
            out += u'\t';
        } else if (next == u'\\') {
            out += u'\\';
        } else {
            // Unknown escape: keep the backslash as written.
            out += c;
            clean = false;
            continue;
        }
        ++i;
    }
    return clean;
}

} // namespace

void ParseStringTable(QByteArrayView utf8, StringTableMap &table, QStringList *problems)
{
    const QString text = QString::fromUtf8(utf8);
    const auto note = [problems](qsizetype line, const QString &what) {
        if (problems) {
            problems->append(QStringLiteral("line %1: %2").arg(line).arg(what));
        }
    };
    qsizetype lineNumber = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNumber;
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // The name between id and text is for the code (resources/StringIds.h);
        // the table is looked up by number.
        const qsizetype tab = line.indexOf(u'\t');
        const qsizetype nameEnd = tab < 0 ? -1 : line.indexOf(u'\t', tab + 1);
        if (nameEnd < 0) {
            note(lineNumber, QStringLiteral("not <id><TAB><name><TAB><text>"));
            continue;
        }
        const auto id = LanguagePack::ParseDecimalWord(line.left(tab));
        if (!id) {
            note(lineNumber, QStringLiteral("id is not a number of 0..65535"));
            continue;
        }
        QString entry;
        if (!Unescape(line.mid(nameEnd + 1), entry)) {
            note(lineNumber, QStringLiteral("unknown escape in string %1").arg(*id));
        }
        if (table.contains(*id)) {
            note(lineNumber, QStringLiteral("string %1 given twice").arg(*id));
        }
        table.insert(*id, std::move(entry));
    }
}

QString LoadResString(StringId id)
{
    std::shared_ptr<const LanguagePack> keep;
    const QString *text = FindText(ToNumber(id), keep);
    return text ? *text : QStringLiteral("???");
}

bool LoadPlatformString(StringId id, QString &text)
{
    std::shared_ptr<const LanguagePack> keep;
    const QString *found = FindText(ToNumber(id), keep);
    if (!found) {
        return false;
    }
    text = *found;
    return true;
}

QString LoadPlatformString(StringId id)
{
    QString text;
    LoadPlatformString(id, text);
    return text;
}

QString CheckMarkText(bool checked)
{
    return LoadResString(checked ? IdsCheckBoxChecked : IdsCheckBoxUnchecked);
}

bool LoadLanguagePack(const QString &path, std::uint16_t exeMajor, std::uint16_t exeMinor, QString *error)
{
    auto pack = LanguagePack::ReadFile(path, error);
    if (!pack) {
        return false;
    }
    if (!pack->Matches(exeMajor, exeMinor)) {
        if (error) {
            const auto &v = pack->ProductVersion();
            *error = QStringLiteral("%1: language pack version %2.%3 does not serve version %4.%5")
                         .arg(path)
                         .arg(v[0])
                         .arg(v[1])
                         .arg(exeMajor)
                         .arg(exeMinor);
        }
        return false;
    }
    std::shared_ptr<const LanguagePack> shared = std::make_shared<const LanguagePack>(std::move(*pack));
    {
        std::lock_guard lock(activeMutex);
        activePack.swap(shared);
    }
    // The previous pack (now in `shared`) is released outside the lock.
    return true;
}

void UseBuiltInStrings()
{
    std::shared_ptr<const LanguagePack> old;
    {
        std::lock_guard lock(activeMutex);
        old.swap(activePack);
    }
    // `old` is released here, outside the lock.
}

CScopedRestore KeepActiveStrings()
{
    return CScopedRestore([kept = ActiveLanguagePack()] {
        std::shared_ptr<const LanguagePack> replaced = kept;
        {
            std::lock_guard lock(activeMutex);
            activePack.swap(replaced);
        }
        // The replaced pack is released outside the lock.
    });
}

std::shared_ptr<const LanguagePack> ActiveLanguagePack()
{
    std::lock_guard lock(activeMutex);
    return activePack;
}

QString FormatTableText(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size() + 64);
    qsizetype next = 0;
    auto take = [&] { return next < args.size() ? args[next++] : QString(); };
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            const QStringView rest = QStringView(format).mid(i + 1);
            if (rest.front() == u's' || rest.front() == u'd') {
                out += take();
                ++i;
                continue;
            }
            if (rest.startsWith(u".0s")) {
                take();
                i += 3;
                continue;
            }
            if (rest.front() == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

QString FormatTableText(StringId id, const QStringList &args)
{
    return FormatTableText(LoadResString(id), args);
}
