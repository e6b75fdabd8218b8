#pragma once

#include "data/DisplayUnits.h"

#include <QString>

#include <cstdint>

class CCovermeterData;

// The evaluation settings of a cover-meter series as value, text and unit,
// for the settings table, the edit dialogs and the export. Reads the store,
// never writes it. Numbers are formatted the same whatever the user's
// locale. Texts of a setting that does not apply to the measurement mode are
// empty.
class CCoverSettings
{
public:
    using TUnit = DisplayUnits::TUnit;

    // `store` is not owned and must outlive the record. Metric distances and
    // spacings are shown in mm, or in cm when `lengthsInMm` is false.
    CCoverSettings(const CCovermeterData *store, bool lengthsInMm);

    // Replaces the units; the texts follow with the next Update.
    void SetUnits(const TUnit &diameter, const TUnit &cover, const TUnit &spacing, const TUnit &distance);
    // Rereads the store's settings and rebuilds every text.
    void Update();

    int GetUnitSystem() const { return m_unitSystem; }
    const TUnit &GetDiameterUnit() const { return m_diameterUnit; }
    const TUnit &GetCoverUnit() const { return m_coverUnit; }
    const TUnit &GetSpacingUnit() const { return m_spacingUnit; }
    const TUnit &GetDistanceUnit() const { return m_distanceUnit; }

    // Axis 0 X, 1 Y. The result is value and unit in one text.
    QString GetRebarDiameter(int axis, QString *value = nullptr, QString *unit = nullptr) const;
    int GetAxisDiameter(int axis) const;
    QString GetRebarSpacing(int axis, QString *value = nullptr, QString *unit = nullptr) const;
    // Measurement modes 2..4 have lines; 3 and 4 a grid.
    QString GetLineHeight(int mode, QString *value = nullptr, QString *unit = nullptr) const;
    QString GetGridWidth(int mode, QString *value = nullptr, QString *unit = nullptr) const;
    int GetMinCoverValue(QString *value = nullptr, QString *unit = nullptr) const;
    int GetMaxCoverValue(QString *value = nullptr, QString *unit = nullptr) const;
    QString GetCoverOffsetValue(QString *value = nullptr, QString *unit = nullptr) const;
    // The three inputs of the cover calibration, always in mm.
    int GetMeasuredCover(QString *value = nullptr, QString *unit = nullptr) const;
    int GetReferenceCover(QString *value = nullptr, QString *unit = nullptr) const;
    int GetDiameterSetting(QString *value = nullptr, QString *unit = nullptr) const;
    int GetScanCart(QString *text = nullptr) const;
    double GetSignalGain(QString *text = nullptr) const;
    double GetSignalOffset(QString *text = nullptr) const;
    int GetMeasuringRange(QString *text = nullptr) const;
    int GetCoverCalculation(QString *text = nullptr) const;
    const QString &GetOrientationSymbol() const { return m_orientationSymbol; }
    const QString &GetOrientationName() const { return m_orientationName; }
    // Where the probe was held, by the predominant reading type: "Wall",
    // "Floor", "Ceiling" or "Unknown".
    const QString &GetProbePosition() const { return m_orientationName; }
    // Whether the series has lines scanned along the axis (0 X, 1 Y); false
    // for any other axis.
    bool HasAxis(int axis) const;
    bool IsNeighbourCorrectionAvailable() const { return m_correctionAvailable; }
    // Flags with their check-box text; alignment only in modes 2 and 4.
    bool GetAlignRebarPositions(int mode, QString *text = nullptr) const;
    bool IsCoverCalibrationOn(QString *text = nullptr) const;
    bool IsCoverOffsetOn(QString *text = nullptr) const;
    bool IsMaxCoverOn(QString *text = nullptr) const;
    bool IsMinCoverOn(QString *text = nullptr) const;
    bool IsRebarCorrectionOn(QString *text = nullptr) const;
    bool GetSharpening(QString *text = nullptr) const;

private:
    void InitUnits();
    QString CoverText(int mm) const;

    const CCovermeterData *m_store;
    bool m_lengthsInMm;
    int32_t m_unitSystem;
    QString m_diameterTextX;
    QString m_diameterTextY;
    uint8_t m_diameterX = 0;
    uint8_t m_diameterY = 0;
    TUnit m_diameterUnit;
    bool m_correctionOn = false;
    QString m_spacingTextX;
    QString m_spacingTextY;
    TUnit m_spacingUnit;
    bool m_calibrationOn = false;
    QString m_measuredCoverText;
    uint8_t m_measuredCover = 0;
    QString m_diameterSettingText;
    uint8_t m_diameterSetting = 0;
    QString m_referenceCoverText;
    uint8_t m_referenceCover = 0;
    bool m_correctionAvailable = false;
    QString m_lineHeightText;
    QString m_gridWidthText;
    TUnit m_distanceUnit;
    bool m_minCoverOn = false;
    QString m_minCoverText;
    uint8_t m_minCover = 0;
    bool m_maxCoverOn = false;
    QString m_maxCoverText;
    uint8_t m_maxCover = 0;
    bool m_coverOffsetOn = false;
    QString m_coverOffsetText;
    int32_t m_coverCalculation = 0;
    QString m_coverCalculationText;
    TUnit m_coverUnit;
    QString m_orientationSymbol;
    QString m_orientationName;
    bool m_axisUsed[2] = {false, false};
    QString m_measuringRangeText;
    int32_t m_measuringRange = 4; // no range until the first Update
    bool m_sharpening = false;
    double m_signalGain = 0.0;
    double m_signalOffset = 0.0;
    bool m_alignRebars = false;
    int32_t m_probeClass = 0;
    QString m_probeClassText;
};
