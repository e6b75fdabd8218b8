#pragma once

#include "streams/Version.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace Device {

// One reading of a cover meter object.
struct TKardoMeas
{
    std::uint8_t number = 0;
    std::uint8_t cover = 255;     // mm; 255: no value
    std::uint8_t rawDiameter = 0; // mm, 0..60; 0: none

    friend bool operator==(const TKardoMeas &, const TKardoMeas &) = default;
};

struct TKardoObjectInfo
{
    QString instrumentName;
    QString softwareVersion;
    QString serialNumber;
    QString hardwareIndex;
    QString signature;
    std::uint8_t regional = 255;    // 0 metric, 1 ASTM inch, 2 ASTM mm, 3 Japanese
    std::uint8_t storageMode = 255; // 0 manual, 1 automatic
    std::uint8_t rawDefaultDiameter = 0;
    std::uint8_t neighbourCorrection = 0;
    QString comment;
    QString objectName;
    std::int64_t time = 0; // seconds since 1970 UTC; shown as local time
    std::uint16_t objectNumber = 0;

    friend bool operator==(const TKardoObjectInfo &, const TKardoObjectInfo &) = default;
};

// One measured object of a cover meter, as downloaded or read from its
// data-file text.
struct TKardoObject
{
    CVersion version;
    TKardoObjectInfo info;
    QList<TKardoMeas> readings;

    friend bool operator==(const TKardoObject &, const TKardoObject &) = default;
};

} // namespace Device

namespace Device {

// What one download brings: the data version of the answer and its objects.
struct TKardoObjectList
{
    CVersion version;
    QList<TKardoObject> objects;
};

} // namespace Device
