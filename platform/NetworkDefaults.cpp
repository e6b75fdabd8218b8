/*
 * Parses the compiled-in key=value text into a hash afresh at every call, so each NetworkDefault
 * lookup reparses it all.
 */
#include "platform/NetworkDefaults.h"

#include <QStringList>

extern const char kvUpdateDefaults[];

QHash<QString, QString> NetworkDefaults()
{
    QHash<QString, QString> values;
    const QString text = QString::fromUtf8(kvUpdateDefaults);
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips comments and lines with no '=' or an empty key; a later duplicate key overwrites.
        if (line.startsWith(QLatin1Char('#')) || eq <= 0) {
            continue;
        }
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

QString NetworkDefault(const QString &key)
{
    return NetworkDefaults().value(key);
}
