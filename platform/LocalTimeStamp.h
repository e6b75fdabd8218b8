#pragma once

#include <QString>

#include <cstdint>

// Time stamps (seconds since 1970 UTC) as local date and time in the
// pictures the user chose ("DTFormat"): date, one space, time. The pictures
// and the local zone are taken when the formatter is made, so a list of
// thousands of stamps neither reloads them nor has the C library look at
// the zone file again for every stamp.
class CLocalTimeStampFormat
{
public:
    CLocalTimeStampFormat();
    // Empty for a stamp that cannot be shown as a local date and time.
    QString Format(std::uint64_t seconds) const;

private:
    QString m_datePicture;
    QString m_timePicture;
};
