#pragma once

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/CsvExportBase.h"
#include "export/SeriesCsvText.h"

#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

#include <memory>

#include <ostream>

// Readable failures: lines as text, not as code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace CsvTest {

// Expected lines, written as UTF-8 literals.
inline QStringList L(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines) {
        list << QString::fromUtf8(line);
    }
    return list;
}

// The lines of a CSV text, split at CR LF (the last, empty piece dropped).
inline QStringList Lines(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

// The line after the first line equal to `title`, and so on.
inline QStringList LinesAfter(const QString &text, const QString &title, int count)
{
    const QStringList lines = Lines(text);
    const qsizetype at = lines.indexOf(title);
    if (at < 0) {
        return {};
    }
    return lines.mid(at + 1, count);
}

inline qsizetype Tabs(const QString &line)
{
    return line.count(u'\t');
}

// A folder holding the series it is given, one by one.
struct Folder
{
    CDeviceData folder;

    TMeasSeries &Add(int kind, const QString &name = QStringLiteral("S"))
    {
        auto series = std::make_unique<TMeasSeries>(kind);
        series->name = name;
        TMeasSeries &added = *series;
        folder.AppendSeries(std::move(series));
        return added;
    }
    QString Text(int index, bool detailed = false, bool raw = false) const
    {
        QString text;
        AppendSeriesCsvText(folder, index, text, detailed, raw);
        return text;
    }
};

// Writes only the body of one series.
template <class Writer>
QString Body(TMeasSeries &series, bool detailed = false, bool raw = false)
{
    QString text;
    Writer(&series, detailed, raw).WriteData(text);
    return text;
}

inline void AddPotential(CCorrosionData &store, int line, int position, int potential)
{
    auto r = std::make_unique<TCorrosionReading>();
    r->potential = potential;
    store.AddReading(std::move(r), position, false, line, 0, true, true);
}

// A bar reading (peak) or, with bar false, a reading between bars.
inline TCoverReading CoverReading(std::uint16_t cover, bool bar = true, std::uint8_t marks = 0)
{
    TCoverReading r;
    r.flags = 0x4040;
    r.cover = cover;
    r.barState = bar ? BarStatePeak : BarStateNone;
    r.marks = marks;
    r.signal1 = 1.0f;
    r.signal2 = 2.0f;
    return r;
}

} // namespace CsvTest
