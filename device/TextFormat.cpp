/*
 * Fills printf-style placeholders in one left-to-right pass. An unknown pair such as "%x", or a
 * '%' at the very end, is copied as it stands. With {"3","5"}, "%s of %d%%" gives "3 of 5%".
 */
#include "device/TextFormat.h"

namespace Device {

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
            // i jumps past ".0s", and the loop's own ++i then skips the '%'.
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

} // namespace Device
