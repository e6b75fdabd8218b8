/*
 * Converts a measured object to and from the instrument's semicolon-separated text data file.
 * ExportMeasurements writes a heading, instrument data, settings, an escaped comment, object data
 * and one fixed-width row per reading, using the regional table for labels, bar sizes and units.
 * ImportMeasurements first normalises line ends, tabs and repeated separators into single ';'. It
 * then walks the text with PieceReader, finding each label from the current position onward, so
 * sections must appear in the exported order. The Format and Parse helpers keep both directions
 * consistent: 255 stands for a missing cover and 0 for a missing raw diameter.
 */
#include "drivers/KardoDataFileText.h"

#include <QByteArray>

#include <array>
#include <cstdio>
#include <ctime>

namespace Device {

namespace {

// A table of bar sizes by raw diameter 0..60, given as the first index of
// every size.
struct BarStep
{
    int from;
    // Bar size given to raw diameters from `from` up to the next step's `from`.
    int size;
};

// Expands the steps into a 61-entry lookup at compile time. Each step runs to the next step's
// start, and the last step runs to 60. Metric raw 25 lies in step {24, 25}, which covers 24 to 26,
// so it maps to 25.
template <std::size_t N>
constexpr std::array<int, 61> BarTable(const BarStep (&steps)[N])
{
    std::array<int, 61> table{};
    for (std::size_t i = 0; i < N; ++i) {
        const int to = i + 1 < N ? steps[i + 1].from : 61;
        for (int d = steps[i].from; d < to; ++d)
            table[d] = steps[i].size;
    }
    return table;
}

constexpr BarStep kMetricSteps[] = {{0, 0},   {1, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10},
                                    {11, 11}, {12, 12}, {14, 14}, {16, 16}, {18, 18}, {20, 20}, {22, 22},
                                    {24, 25}, {27, 28}, {31, 32}, {35, 36}, {39, 40}, {43, 44}, {48, 50}};
constexpr BarStep kAstmSteps[] = {{0, 0},   {1, 2},   {9, 3},   {12, 4},  {15, 5},  {18, 6},
                                  {21, 7},  {24, 8},  {28, 9},  {31, 10}, {34, 11}, {37, 12},
                                  {40, 13}, {43, 14}, {47, 15}, {50, 16}, {55, 18}};
constexpr BarStep kJapaneseSteps[] = {{0, 0},   {1, 6},   {8, 9},   {10, 10}, {12, 13}, {15, 16},
                                      {18, 19}, {21, 22}, {24, 25}, {28, 29}, {31, 32}, {34, 35},
                                      {37, 38}, {40, 41}, {43, 44}, {47, 48}, {50, 51}, {55, 57}};

constexpr auto kMetric = BarTable(kMetricSteps);
constexpr auto kAstm = BarTable(kAstmSteps);
constexpr auto kJapanese = BarTable(kJapaneseSteps);

// Indexed by a neighbour correction divided by 10, so 50 gives index 5 and 2.0. Entries below
// index 5 are 0.0.
constexpr double kInchCorrection[14] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 2.4, 2.8, 3.2, 3.6, 4.0, 4.4, 4.8, 5.2};

int BarSize(std::uint8_t regional, int rawDiameter)
{
    // Raw diameters outside 0..60 use index 0, which maps to 0 in every table. Regionals 1 and 2
    // share the ASTM table, and any other code gives 0.
    const int index = rawDiameter >= 0 && rawDiameter <= 60 ? rawDiameter : 0;
    switch (regional) {
    case 0: return kMetric[index];
    case 1:
    case 2: return kAstm[index];
    case 3: return kJapanese[index];
    default: return 0;
    }
}

struct Regional
{
    const char16_t *name;
    const char16_t *diameterLabel;
    const char16_t *barPrefix;
    const char16_t *correctionLabel;
    const char16_t *columns;
};

constexpr char16_t kColumnsA[] =
    u"\r\n\r\nNumber            ;Cover [mm]        ;Diameter [mm]     ;Raw Diameter [mm] \r\n"
    u"------------------;------------------;------------------;------------------\r\n";
constexpr char16_t kColumnsB[] =
    u"\r\n\r\nNumber            ;Cover [mm]        ;Diameter          ;Raw Diameter [mm] \r\n"
    u"------------------;------------------;------------------;------------------\r\n";
constexpr char16_t kColumnsC[] =
    u"\r\n\r\nNumber            ;Cover [in]        ;Diameter          ;Raw Diameter [mm] \r\n"
    u"------------------;------------------;------------------;------------------\r\n";

// Indexed by the regional code 0..3. The inch variant (1) uses the column header with inch cover,
// and the ASTM mm variant (2) the one without a unit on the diameter.
constexpr Regional kRegionals[4] = {
    {u"Metric", u"    Default Bar Diameter [mm]       ;;;'", u"", u"    Neighboring Bar Correction [mm] ;;;'",
     kColumnsA},
    {u"ASTM inch", u"    Default Bar Diameter            ;;;'", u"#", u"    Neighboring Bar Correction [in] ;;;'",
     kColumnsC},
    {u"ASTM mm", u"    Default Bar Diameter            ;;;'", u"#", u"    Neighboring Bar Correction [mm] ;;;'",
     kColumnsB},
    {u"Japanese", u"    Default Bar Diameter [mm]       ;;;'", u"", u"    Neighboring Bar Correction [mm] ;;;'",
     kColumnsA},
};

// One 18-dash group, the width of a table column, used to find the table header on import.
const QString kSeparatorGroup(18, u'-');

QString Line(const char16_t *label, const QString &value)
{
    return QString::fromUtf16(label) + value + QStringLiteral("\r\n");
}

QString ReadingLine(std::uint8_t regional, const TKardoMeas &meas)
{
    // Every cell is padded to 18 characters before its ';', matching the column headers. Under
    // ASTM, for example, a two-digit bar size is '#' plus two digits plus 15 spaces.
    QString line = QString::asprintf("%2d                ;", meas.number);
    // Cover 255 is the missing value. For regional 1 the millimetres are shown in inches, so 38 mm
    // prints as 1.50.
    if (meas.cover == 255)
        line += QStringLiteral("n/a               ;");
    else if (regional == 1)
        line += QString::asprintf("%4.2f              ;", meas.cover / 25.4);
    else
        line += QString::asprintf("%3d               ;", meas.cover);

    // A raw diameter of 0 means none and is shown as n/a in both the diameter and the raw cells.
    if (meas.rawDiameter == 0) {
        line += QStringLiteral("n/a               ;");
    } else {
        const QString size = QString::number(BarSize(regional, meas.rawDiameter));
        if (regional == 1 || regional == 2)
            line += u'#' + size + QString(size.size() == 1 ? 16 : 15, u' ') + u';';
        else
            line += (size.size() == 1 ? QStringLiteral(" ") : QString()) + size + QString(16, u' ') + u';';
    }

    if (meas.rawDiameter == 0)
        line += QStringLiteral("n/a\r\n");
    else
        line += QString::asprintf("%2d\r\n", meas.rawDiameter);
    return line;
}

// The pieces of a normalised text, read from a character position on; the
// separators between them are skipped, as the tokeniser the instrument's
// format was made for did.
class PieceReader
{
public:
    explicit PieceReader(const QString &text) : m_text(text) {}

    qsizetype Position() const { return m_pos; }
    void Seek(qsizetype pos) { m_pos = pos; }

    // Skips any run of separators, then takes text up to the next ';' or the end. Returns false
    // only when nothing but separators remains.
    bool Next(QString &piece)
    {
        while (m_pos < m_text.size() && m_text[m_pos] == u';')
            ++m_pos;
        if (m_pos >= m_text.size())
            return false;
        const qsizetype end = m_text.indexOf(u';', m_pos);
        const qsizetype stop = end < 0 ? m_text.size() : end;
        piece = m_text.mid(m_pos, stop - m_pos);
        m_pos = stop;
        return true;
    }

    // Finds the label from the current position, takes the piece holding it
    // and returns the piece after it.
    bool Labelled(const QString &label, QString &value)
    {
        const qsizetype at = m_text.indexOf(label, m_pos);
        if (at < 0)
            return false;
        // Because the search runs from the current position, labels must be asked for in file
        // order. A label found further on leaves the reader just after its value.
        m_pos = at;
        QString labelPiece;
        return Next(labelPiece) && Next(value);
    }

    const QString &Text() const { return m_text; }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

bool ReadInt(const QString &text, int &value)
{
    const QByteArray bytes = text.toLatin1();
    // sscanf reads only a leading number, so 12 mm gives 12, and text without one fails.
    return std::sscanf(bytes.constData(), "%d", &value) == 1;
}

bool ReadFloat(const QString &text, float &value)
{
    const QByteArray bytes = text.toLatin1();
    return std::sscanf(bytes.constData(), "%f", &value) == 1;
}

QString Normalise(QString text)
{
    // A label line such as Name   ;;;'X becomes Name   ;X. Line ends and tabs turn into ';', runs
    // collapse to one, and a quote right after ';' is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    text.replace(u'\n', u';');
    text.replace(u'\t', u';');
    while (text.contains(QStringLiteral(";;")))
        text.replace(QStringLiteral(";;"), QStringLiteral(";"));
    text.replace(QStringLiteral(";'"), QStringLiteral(";"));
    return text;
}

} // namespace

QString CKardoDataFileText::EscapeXml(const QString &text, bool escape)
{
    QString result = text;
    // '&' is escaped first and restored last, so entities made by the other replacements are
    // neither escaped nor decoded twice. The entities add no ';' of their own.
    if (escape) {
        result.replace(u'&', QStringLiteral("&amp"));
        // Both CRLF and a bare LF become &#13, which decodes back as CRLF.
        result.replace(QStringLiteral("\r\n"), QStringLiteral("&#13"));
        result.replace(u'\n', QStringLiteral("&#13"));
        result.replace(u'"', QStringLiteral("&quot"));
        result.replace(u'\t', QStringLiteral("&#9"));
    } else {
        result.replace(QStringLiteral("&#9"), QStringLiteral("\t"));
        result.replace(QStringLiteral("&quot"), QStringLiteral("\""));
        result.replace(QStringLiteral("&#13"), QStringLiteral("\r\n"));
        result.replace(QStringLiteral("&amp"), QStringLiteral("&"));
    }
    return result;
}

QString CKardoDataFileText::FormatDefaultDiameter(std::uint8_t regional, int rawDiameter)
{
    return QString::number(BarSize(regional, rawDiameter));
}

QString CKardoDataFileText::FormatNeighbourCorrection(std::uint8_t regional, int value)
{
    // 0 means none and is written as '-', which ParseNeighbourCorrectionText reads back as 0.
    if (value == 0)
        return QStringLiteral("-");
    if (regional == 1) {
        // Inch values are looked up by tenths, so 50 gives index 5 and prints 2.0. An index
        // outside 0..13 uses entry 0.
        const int index = value / 10;
        return QString::asprintf("%0.*f", 1, kInchCorrection[index >= 0 && index <= 13 ? index : 0]);
    }
    return QString::number(value);
}

int CKardoDataFileText::ParseCoverText(std::uint8_t regional, const QString &text)
{
    // n/a maps to 255, the missing-cover value that ReadingLine writes back as n/a.
    if (text.contains(QStringLiteral("n/a")))
        return 255;
    if (regional == 1) {
        float inches = 0;
        // The negated comparison also refuses a NaN, which %f can read.
        if (!ReadFloat(text, inches) || !(inches <= 10.04f))
            return -1;
        // Whatever truncates below 0 mm is unreadable; checked before the
        // conversion, which a large negative value would overflow.
        const double mm = static_cast<double>(inches) * 25.4 + 0.5;
        if (mm <= -1.0)
            return -1;
        // 1.5 in gives 1.5 × 25.4 + 0.5 = 38.6, kept as 38 mm. The added 0.5 rounds to the nearest
        // millimetre.
        return static_cast<int>(mm);
    }
    int mm = 0;
    // A negative millimetre value passes and is returned as is, and callers take a negative result
    // as failure.
    if (!ReadInt(text, mm) || mm > 255)
        return -1;
    return mm;
}

int CKardoDataFileText::ParseNeighbourCorrectionText(std::uint8_t regional, const QString &text)
{
    // Any '-' means none. This catches the '-' that FormatNeighbourCorrection writes, and a
    // negative number also reads as 0.
    if (text.contains(u'-'))
        return 0;
    if (regional == 1) {
        float inches = 0;
        if (!ReadFloat(text, inches) || !(inches <= 5.2f))
            return -1;
        // Inch values under 2.0 count as none. 2.0 gives 50, which FormatNeighbourCorrection turns
        // back into 2.0.
        if (inches < 2.0f)
            return 0;
        return static_cast<int>(inches * 25.0f);
    }
    int mm = 0;
    if (!ReadInt(text, mm) || mm > 150)
        return -1;
    return mm;
}

QString CKardoDataFileText::FormatDate(std::int64_t time)
{
    // Written in local time as day.month.year, two spaces, then hour:minute:second, without zero
    // padding.
    const auto stamp = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&stamp, &local) == nullptr)
        return QStringLiteral("0.0.0  -1:-1:-1");
    return QString::asprintf("%d.%d.%d  %d:%d:%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
                             local.tm_min, local.tm_sec);
}

bool CKardoDataFileText::ParseDate(const QString &text, std::int64_t &time)
{
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    const QByteArray bytes = text.toLatin1();
    // Fewer than six numbers still returns true and leaves `time` untouched. Only a complete but
    // out-of-range date fails.
    if (std::sscanf(bytes.constData(), "%d.%d.%d  %d:%d:%d", &day, &month, &year, &hour, &minute, &second) != 6)
        return true; // a date that is not all there leaves the time stamp as it was
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    std::tm local{};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    const std::time_t converted = std::mktime(&local);
    if (converted == static_cast<std::time_t>(-1))
        return false;
    time = converted;
    return true;
}

QString CKardoDataFileText::ExportMeasurements(const TKardoObject &object)
{
    const TKardoObjectInfo &info = object.info;
    // Regional codes above 3, and storage modes other than 0, 1 and 255, give an empty text.
    // Storage mode 255 is written as Auto.
    if (info.regional > 3)
        return {};
    if (info.storageMode != 0 && info.storageMode != 1 && info.storageMode != 255)
        return {};
    const Regional &regional = kRegionals[info.regional];

    QString text;
    // The heading depends on the instrument name, and ImportMeasurements recognises only the
    // second form.
    text += info.instrumentName == QStringLiteral("KR3000")
                ? QStringLiteral("KR3000 Data File Version       ;;;'")
                : QStringLiteral("Derorarovu+ Data File Version       ;;;'");
    text += object.version.ToString(2) + QStringLiteral("\r\n\r\n");

    text += QStringLiteral("Instrument Data\r\n");
    text += Line(u"    Name                            ;;;", info.instrumentName);
    text += Line(u"    Serial Number                   ;;;", info.serialNumber);
    text += Line(u"    Software Version                ;;;'", info.softwareVersion);
    text += Line(u"    Hardware Index                  ;;;", info.hardwareIndex);
    text += Line(u"    Signature                       ;;;'", info.signature);
    text += QStringLiteral("\r\n");

    text += QStringLiteral("Settings\r\n");
    text += Line(u"    Regional                        ;;;", QString::fromUtf16(regional.name));
    text += Line(u"    Data Storage Mode               ;;;",
                 info.storageMode == 0 ? QStringLiteral("Manual") : QStringLiteral("Auto"));
    text += Line(u"    Raw Default Bar Diameter [mm]   ;;;'", QString::number(info.rawDefaultDiameter));
    text += Line(regional.diameterLabel, QString::fromUtf16(regional.barPrefix) +
                                             FormatDefaultDiameter(info.regional, info.rawDefaultDiameter));
    text += Line(regional.correctionLabel, FormatNeighbourCorrection(info.regional, info.neighbourCorrection));
    text += QStringLiteral("\r\n");

    // The comment is escaped and quoted so that import can take everything between the quotes as
    // one value.
    text += QStringLiteral("Comment\r\n    \"") + EscapeXml(info.comment, true) + QStringLiteral("\"\r\n\r\n\r\n");

    text += QStringLiteral("Data\r\n");
    text += Line(u"    Object Number                   ;;;", QString::number(info.objectNumber));
    text += Line(u"    Object Name                     ;;;", u'"' + EscapeXml(info.objectName, true) + u'"');
    text += Line(u"    Date                            ;;;'", FormatDate(info.time));
    // The count line ends without CRLF, because the column block starts with its own line breaks.
    text += QStringLiteral("    # of Measurements               ;;;") + QString::number(object.readings.size());

    text += QString::fromUtf16(regional.columns);
    for (const TKardoMeas &meas : object.readings)
        text += ReadingLine(info.regional, meas);
    return text;
}

bool CKardoDataFileText::ImportMeasurements(TKardoObject &object, const QString &text)
{
    TKardoObjectInfo &info = object.info;
    PieceReader reader(Normalise(text));
    QString piece;
    // The first piece must begin with the heading. The second piece is the version, whose second
    // part must be 1.
    if (!reader.Next(piece) || !piece.startsWith(QStringLiteral("Derorarovu+ Data File Version")))
        return false;
    if (!reader.Next(piece))
        return false;
    object.version = CVersion(piece);
    if (object.version.GetPart(1) != 1)
        return false;

    const struct
    {
        const char16_t *label;
        QString TKardoObjectInfo::*field;
    } identity[] = {
        {u"Name", &TKardoObjectInfo::instrumentName},
        {u"Serial Number", &TKardoObjectInfo::serialNumber},
        {u"Software Version", &TKardoObjectInfo::softwareVersion},
        {u"Hardware Index", &TKardoObjectInfo::hardwareIndex},
        {u"Signature", &TKardoObjectInfo::signature},
    };
    // Each label is searched from where the previous value ended, and a missing label rejects the
    // whole file.
    for (const auto &entry : identity) {
        if (!reader.Labelled(QString::fromUtf16(entry.label), piece))
            return false;
        info.*entry.field = piece;
    }

    // Unknown regional text leaves 255, which the later parsing treats as millimetres. ASTM in is
    // accepted as well as ASTM inch.
    info.regional = 255;
    if (!reader.Labelled(QStringLiteral("Regional"), piece))
        return false;
    if (piece == u"Metric")
        info.regional = 0;
    else if (piece == u"ASTM inch" || piece == u"ASTM in")
        info.regional = 1;
    else if (piece == u"ASTM mm")
        info.regional = 2;
    else if (piece == u"Japanese")
        info.regional = 3;

    // Unknown storage text leaves 255.
    info.storageMode = 255;
    if (!reader.Labelled(QStringLiteral("Data Storage Mode"), piece))
        return false;
    if (piece == u"M" || piece == u"Manual")
        info.storageMode = 0;
    else if (piece == u"A" || piece == u"Auto")
        info.storageMode = 1;

    if (!reader.Labelled(QStringLiteral("Raw Default Bar Diameter"), piece))
        return false;
    int number = 0;
    // A raw default diameter that is unreadable or outside 0..100 becomes 0 rather than failing
    // the import.
    info.rawDefaultDiameter = ReadInt(piece, number) && number >= 0 && number <= 100 ? number : 0;

    if (!reader.Labelled(QStringLiteral("Neighboring Bar Correction"), piece))
        return false;
    const int correction = ParseNeighbourCorrectionText(info.regional, piece);
    if (correction < 0)
        return false;
    info.neighbourCorrection = correction;

    const QString &normalised = reader.Text();
    // The comment is optional and is taken between the first two quotes after its label. Seeking
    // past the closing quote keeps any ';' inside the comment from being read as pieces. Without a
    // closing quote, the reader goes back to the label.
    const qsizetype commentLabel = normalised.indexOf(QStringLiteral("Comment"), reader.Position());
    info.comment.clear();
    if (commentLabel >= 0) {
        const qsizetype open = normalised.indexOf(u'"', commentLabel + 7);
        const qsizetype close = open < 0 ? -1 : normalised.indexOf(u'"', open + 1);
        if (close >= 0) {
            info.comment = EscapeXml(normalised.mid(open + 1, close - open - 1), false);
            reader.Seek(close + 1);
        } else {
            reader.Seek(commentLabel);
        }
    }

    if (!reader.Labelled(QStringLiteral("Object Number"), piece))
        return false;
    // Object numbers in 0..500 are kept. Unreadable or out-of-range ones become 0xFFFF.
    info.objectNumber = ReadInt(piece, number) && number >= 0 && number < 501 ? number : 0xFFFF;

    info.objectName.clear();
    // Object name and date are optional. A missing label returns the reader to where it was.
    const qsizetype resume = reader.Position();
    if (reader.Labelled(QStringLiteral("Object Name"), piece))
        info.objectName = EscapeXml(piece, false).remove(u'"');
    else
        reader.Seek(resume);

    const qsizetype beforeDate = reader.Position();
    if (reader.Labelled(QStringLiteral("Date"), piece)) {
        if (!ParseDate(piece, info.time))
            return false;
    } else {
        // Without a date the time stamp is 0. With one, a complete but invalid date rejects the
        // file.
        info.time = 0;
        reader.Seek(beforeDate);
    }

    // The table starts after the dash line below the column header. The loop steps over all of
    // that line's 18-dash groups and remembers where the first non-dash piece begins, which is the
    // first cell of the first row.
    const qsizetype separator = normalised.indexOf(kSeparatorGroup, reader.Position());
    if (separator < 0)
        return false;
    reader.Seek(separator);
    qsizetype rowStart = separator;
    while (true) {
        rowStart = reader.Position();
        if (!reader.Next(piece) || piece != kSeparatorGroup)
            break;
    }
    reader.Seek(rowStart);

    object.readings.clear();
    // Reads at most 99 rows. A row with an unreadable number, a missing cell or a raw diameter
    // outside 0..60 ends the table but keeps the rows before it. An unreadable cover rejects the
    // whole file.
    while (object.readings.size() < 99) {
        QString cells[4];
        if (!reader.Next(cells[0]))
            break;
        int rowNumber = 0;
        if (!ReadInt(cells[0], rowNumber) || rowNumber < 0 || rowNumber > 99)
            break;
        if (!reader.Next(cells[1]))
            break;
        const int cover = ParseCoverText(info.regional, cells[1]);
        if (cover < 0)
            return false;
        // The diameter cell is read past but not parsed, because export derives it from the raw
        // diameter.
        if (!reader.Next(cells[2]) || !reader.Next(cells[3]))
            break;
        int raw = 0;
        // n/a in the raw cell leaves 0, the missing value.
        if (!cells[3].contains(QStringLiteral("n/a")) && (!ReadInt(cells[3], raw) || raw < 0 || raw > 60))
            break;
        object.readings.append(
            {static_cast<std::uint8_t>(rowNumber), static_cast<std::uint8_t>(cover), static_cast<std::uint8_t>(raw)});
    }
    return true;
}

} // namespace Device
