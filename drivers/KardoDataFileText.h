#pragma once

#include "drivers/KardoObject.h"

#include <QString>

#include <cstdint>

namespace Device {

// The cover meter's data-file text of one object: the instrument sends it
// in its text download, and we write the same text on request.
class CKardoDataFileText
{
public:
    // Empty for a regional setting above 3 or a storage mode other than
    // 0, 1 or 255.
    static QString ExportMeasurements(const TKardoObject &object);
    // Reads one object's text (without the instrument's "<eof>"). Never
    // throws: an unreadable date or a text without the table gives false.
    // Fields read before a failure stay in the object.
    static bool ImportMeasurements(TKardoObject &object, const QString &text);

    static QString EscapeXml(const QString &text, bool escape);
    static QString FormatDefaultDiameter(std::uint8_t regional, int rawDiameter);
    static QString FormatNeighbourCorrection(std::uint8_t regional, int value);
    // -1: unreadable or out of range; 255: no value.
    static int ParseCoverText(std::uint8_t regional, const QString &text);
    // -1: unreadable or out of range.
    static int ParseNeighbourCorrectionText(std::uint8_t regional, const QString &text);

    static QString FormatDate(std::int64_t time);
    // False for fields out of range or a time the C library cannot convert.
    static bool ParseDate(const QString &text, std::int64_t &time);
};

} // namespace Device
