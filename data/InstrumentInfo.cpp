/*
 * Sets the seven texts back to fixed defaults, which every new object starts with.
 */
#include "data/InstrumentInfo.h"

void CInstrumentInfo::Reset()
{
    texts = {QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"), QStringLiteral("-"),
             QStringLiteral("RA-6VA"),  QStringLiteral("PX"),      QStringLiteral("-")};
}
