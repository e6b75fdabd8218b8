/*
 * Resets the statistics records to "-" for missing values; the cover and spacing records clear
 * their unit to empty instead.
 */
#include "data/StatTexts.h"

namespace {
const QString Dash = QStringLiteral("-");
}

void CCorrosionStatText::Reset()
{
    count = unit = mean = median = smallest = largest = deviation = length = Dash;
}

void CCoverStatText::Reset()
{
    count = Dash;
    unit.clear();
    mean = median = percentBelow = quantile5 = quantile10 = verdict5 = verdict10 = Dash;
}

void CSpacingStatText::Reset()
{
    unit.clear();
    mean = median = deviation = smallest = largest = Dash;
}
