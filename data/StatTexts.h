#pragma once

#include <QString>

// Text records that the statistics panels, the list and the CSV export show.
// "-" marks a value that is not there (or not yet computed).

// Normal statistics of potentials, covers or snapshots.
struct CCorrosionStatText
{
    CCorrosionStatText() { Reset(); }
    void Reset();

    QString count;
    QString unit;
    QString mean;
    QString median;
    QString smallest;
    QString largest;
    QString deviation;
    QString length;
};

// DBV statistics of covers: quantiles and their verdicts against the
// minimum cover.
struct CCoverStatText
{
    CCoverStatText() { Reset(); }
    void Reset();

    QString count;
    QString unit;
    QString mean;
    QString median;
    QString percentBelow;
    QString quantile5;
    QString quantile10;
    QString verdict5;
    QString verdict10;
};

// Bar-spacing statistics.
struct CSpacingStatText
{
    CSpacingStatText() { Reset(); }
    // Leaves the count as it is; the builder always writes it afresh.
    void Reset();

    QString count = QStringLiteral("-");
    QString unit;
    QString mean;
    QString median;
    QString deviation;
    QString smallest;
    QString largest;
};
