#include "data/TextEscape.h"

QString EscapeText(const QString &text, bool escape)
{
    QString result = text;
    // The order matters: "&" goes first when escaping and last when
    // unescaping, so that no replacement is replaced again.
    if (escape) {
        result.replace(QLatin1String("&"), QLatin1String("&amp"));
        result.replace(QLatin1String("\r\n"), QLatin1String("&#13"));
        result.replace(QLatin1String("\n"), QLatin1String("&#13"));
        result.replace(QLatin1String("\""), QLatin1String("&quot"));
        result.replace(QLatin1String("\t"), QLatin1String("&#9"));
    } else {
        result.replace(QLatin1String("&#9"), QLatin1String("\t"));
        result.replace(QLatin1String("&quot"), QLatin1String("\""));
        result.replace(QLatin1String("&#13"), QLatin1String("\r\n"));
        result.replace(QLatin1String("&amp"), QLatin1String("&"));
    }
    return result;
}
