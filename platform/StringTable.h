#pragma once

#include "platform/ScopedRestore.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include "resources/StringIds.h"

#include <cstdint>
#include <memory>

class LanguagePack;

// Every user text comes from a string table by id. The active table is the
// built-in English one, or the language pack the user chose; there is no
// fallback from a pack to English, so a text a pack lacks is visible as such.
// Look-ups take a StringId, a name from resources/StringIds.h; tables and
// packs are keyed by its number (ToNumber). All functions here may be called
// from any thread.

using StringTableMap = QHash<std::uint16_t, QString>;

// The text of `id` from the active table; "???" when the table lacks it or
// holds a zero-length entry.
QString LoadResString(StringId id);

// The platform's way of loading a text: a missing (or zero-length) entry
// gives no text instead of "???". The bool form leaves `text` as it was and
// returns false then.
QString LoadPlatformString(StringId id);
bool LoadPlatformString(StringId id, QString &text);

// Fills a table text that carries C placeholders: each "%s" or "%d" takes
// the next argument in turn, "%.0s" takes one and shows nothing, and "%%" is
// a percent sign. The text is read once from the start, so an argument that
// itself holds "%s" (a path, a system's reason) stays as it is. Missing
// arguments give empty texts: a translation with more placeholders than
// arguments cannot read past them.
QString FormatTableText(const QString &format, const QStringList &args);
// The same for the text of `id` (LoadResString).
QString FormatTableText(StringId id, const QStringList &args);

// "☑" (IdsCheckBoxChecked) or "☐" (IdsCheckBoxUnchecked), for check-box cells drawn as text.
QString CheckMarkText(bool checked);

// Makes the language pack at `path` the active table when its product
// version's major and minor parts equal the executable's. A pack that cannot
// be read, does not parse or belongs to another version changes nothing;
// `error` (when given) then says why.
bool LoadLanguagePack(const QString &path, std::uint16_t exeMajor, std::uint16_t exeMinor, QString *error = nullptr);

// Makes the built-in English table active again.
void UseBuiltInStrings();

// Changes nothing now, but makes the table active now (a pack or the built-in
// one) active again when the returned object goes: for a test that loads a
// pack.
CScopedRestore KeepActiveStrings();

// The active language pack, or null while the built-in table is active.
std::shared_ptr<const LanguagePack> ActiveLanguagePack();

// Parses text in the format of resources/strings.en.txt ("<id><TAB><name><TAB><text>"
// lines) into `table`; the names are left to the build.
// Malformed lines are skipped and described in `problems` (when given).
void ParseStringTable(QByteArrayView utf8, StringTableMap &table, QStringList *problems = nullptr);
