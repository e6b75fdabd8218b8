/*
 * Defines four Rikosch live types as thin subclasses of CRikoschLiveDevice. Three of them override
 * only the serial prefixes that count as their model and the placeholder shown; the corrosion type
 * keeps its serial data in memory instead of on the instrument.
 */
#pragma once

#include "drivers/RikoschLiveDevice.h"

namespace Device {

// The Rikosch types that differ from type 20 only in their serial numbers.

class CSilverRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CSilverRikoschLiveDevice() : CRikoschLiveDevice(DevSilverRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CSilverRikoschLiveDevice; }
    static QString GetTypeName();
    // Matches either "RK33" or "RK35" in the first four serial characters, while the placeholder
    // shows "RK3X".
    bool IsModelSerial() override { return SerialStartsWith({"RK33", "RK35"}); }
    QString GetSerialPlaceholder() const override { return QStringLiteral("RK3X-XXX-XXXX"); }
};

class CPaperRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CPaperRikoschLiveDevice() : CRikoschLiveDevice(DevPaperRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CPaperRikoschLiveDevice; }
    static QString GetTypeName();
    // Every serial number of this type names one of its models.
    bool IsModelSerial() override { return true; }
    QString GetSerialPlaceholder() const override { return QStringLiteral("RP30-XXX-XXXX"); }
};

class CRockRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CRockRikoschLiveDevice() : CRikoschLiveDevice(DevRockRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CRockRikoschLiveDevice; }
    static QString GetTypeName();
    // The placeholder begins "RQ30" but only "RQ31" serials match, so a serial shaped like the
    // placeholder is not accepted.
    bool IsModelSerial() override { return SerialStartsWith({"RQ31"}); }
    QString GetSerialPlaceholder() const override { return QStringLiteral("RQ30-XXX-XXXX"); }
};

// Keeps the serial data in the driver instead of the instrument.
class CKardoCorrosionDevice : public CRikoschLiveDevice
{
public:
    CKardoCorrosionDevice() : CRikoschLiveDevice(DevKardoCorrosion) {}
    CZvDevice *CreateInstance() const override { return new CKardoCorrosionDevice; }
    static QString GetTypeName();
    // Nothing is read from the instrument; the last text written to this object comes back, empty
    // at first.
    bool ReadSerialData(QString &out) override
    {
        out = m_serialData;
        return true;
    }
    bool WriteSerialData(const QString &text) override
    {
        m_serialData = text;
        return true;
    }

private:
    // Lives only as long as this driver object.
    QString m_serialData;
};

} // namespace Device
