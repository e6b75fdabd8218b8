#pragma once

#include "data/DisplayUnits.h"

#include <QString>

#include <cstdint>

class CCorrosionData;

// The parameters of a corrosion series as value, text and unit, for the
// settings table, the edit dialogs and the export. Reads the store, never
// writes it. Numbers are formatted the same whatever the user's locale.
class CCorrosionSettings
{
public:
    using TUnit = DisplayUnits::TUnit;

    // `store` is not owned and must outlive the record.
    CCorrosionSettings(const CCorrosionData *store, uint8_t tag);

    // Shows the values in another unit system (2 imperial) than the store's.
    void SetUnitSystem(int unitSystem);
    int GetUnitSystem() const { return m_unitSystem; }
    // Rereads the store's parameters.
    void Update();

    uint8_t GetTag() const { return m_tag; }

    // Axis 0 X, 1 Y; another axis gives 0 with empty texts.
    double GetGridSpacing(int axis, QString *text = nullptr, QString *unit = nullptr) const;
    // The spacing the map and the drawing use (UsableGridSpacing): what a
    // damaged file holds comes out clamped.
    double GetUsableGridSpacing(int axis, QString *text = nullptr, QString *unit = nullptr) const;
    double GetGridLimit(int axis, QString *text = nullptr, QString *unit = nullptr) const;
    double GetMaxThreshold(QString *text = nullptr, QString *unit = nullptr) const;
    double GetMinThreshold(QString *text = nullptr, QString *unit = nullptr) const;
    double GetMaxActiveLimit(QString *text = nullptr, QString *unit = nullptr) const;
    double GetMinPassiveLimit(QString *text = nullptr, QString *unit = nullptr) const;
    double GetDistributionResolution(QString *text = nullptr, QString *unit = nullptr) const;
    int GetCoarseGridFactor(QString *text = nullptr) const;
    bool GetEnableGridLimits(QString *text = nullptr) const;
    bool GetAutoSave(QString *text = nullptr) const;
    int GetProbeType(QString *text = nullptr) const;
    int GetPalette(QString *text = nullptr) const;
    const QString &GetOrientationText() const { return m_orientationText; }
    const QString &GetHalfCellText() const { return m_halfCellText; }
    // The first two display flags of the parameter record.
    bool GetDisplayFlag(int index) const;
    static QString UnitMillivolt();

    static QString ProbeTypeText(int probeType);
    static QString OrientationText(int orientation);
    static QString PaletteText(int palette);
    static QString HalfCellText(bool agAgCl);

private:
    void InitUnits();
    static double AxisValue(int axis, double x, double y, const TUnit &unit, QString *text, QString *unitText);
    static double Millivolts(double value, QString *text, QString *unit);

    const CCorrosionData *m_store;
    uint8_t m_tag;
    int32_t m_unitSystem;
    int32_t m_probeType = 0;
    QString m_probeTypeText;
    double m_gridSpacingX = 0.0;
    double m_gridSpacingY = 0.0;
    double m_usableSpacingX = 0.0;
    double m_usableSpacingY = 0.0;
    TUnit m_smallUnit;
    bool m_enableGridLimits = false;
    double m_gridLimitX = 0.0;
    double m_gridLimitY = 0.0;
    TUnit m_largeUnit;
    bool m_displayFlags[2] = {false, false};
    uint8_t m_coarseGridFactor = 0;
    bool m_autoSave = false;
    QString m_orientationText;
    double m_minThreshold = 0.0; // lowest
    double m_maxThreshold = 0.0; // highest
    int32_t m_palette = 0;
    QString m_paletteText;
    double m_maxActiveLimit = 0.0;
    double m_minPassiveLimit = 0.0;
    double m_distributionResolution = 0.0;
    QString m_halfCellText;
};
