#pragma once

#include "platform/draw/DcTypes.h"

#include <QString>
#include <QStringList>

struct TCorrosionParams;
struct TCorrosionReading;

// The three ways a corrosion series is coloured: nine graded classes
// between the settings' thresholds, or three chipping classes at the
// settings' active and passive limits, or at the fixed ASTM limits.
enum class CorrosionColouring { Continuous, Chipping, ChippingAstm };

// The colour classes of one colouring, worked out from the settings once
// and then asked for every reading.
class CCorrosionClasses
{
public:
    CCorrosionClasses(const TCorrosionParams &settings, CorrosionColouring colouring);

    // Class 0..8 of a potential in mV (the chipping colourings use 7, 5, 4).
    int Class(int value) const;
    // The scale colour of a class, without an alpha byte.
    COLORREF Colour(int cls) const;
    // The legend rows, top to bottom, and the class each row shows.
    QStringList LegendLabels() const;
    std::vector<int> LegendClasses() const;

    int Low() const { return m_lo; }
    int High() const { return m_hi; }
    int Step() const { return m_step; }
    int Palette() const { return m_palette; }
    bool Classified() const { return m_classified; }

private:
    int m_lo = -600;
    int m_hi = 100;
    int m_step = 100;
    int m_palette = 0;
    bool m_classified = false;
};

enum class CorrosionCellKind {
    Hidden,  // nothing is drawn at the position
    NoValue, // drawn in the background colour, never labelled
    Value,
};

// How one reading looks in a map and in the drawing export.
struct TCorrosionCellStyle
{
    CorrosionCellKind kind = CorrosionCellKind::Hidden;
    int value = 1000;       // the cell value, -1000..1000
    int cls = 0;            // colour class
    COLORREF colour = 0;    // 0x00BBGGRR
    bool labelled = false;  // carries a value text
    bool saturated = false; // at the instrument's end of range

    // "%d", or "%d*" at the end of range; empty when not labelled.
    QString Text() const;
};

// The colour and text of a reading (null for a position without one) as the
// maps show it, shading for selection and comments left out. `kr3500`: the
// series comes from that instrument, which reports the ends of its range.
TCorrosionCellStyle CorrosionCellStyle(const TCorrosionReading *reading, const TCorrosionParams &settings,
                                       CorrosionColouring colouring, bool kr3500);
TCorrosionCellStyle CorrosionCellStyle(const TCorrosionReading *reading, const CCorrosionClasses &classes, bool kr3500);

// A setting in mV or mm as a whole number, whatever the file held: NaN
// gives `fallback`, anything else is truncated within +-1e9.
int WholeSetting(double value, int fallback);
