#pragma once

#include <QString>

// Consecutive failed connections of the firmware check and how many are
// tolerated before the user is reminded to go online; kept as decimal texts
// in string values under the application's settings key.
struct SFwFailCounters
{
    static constexpr int SuccessLimit = 100;

    int count = 0;
    int limit = 1; // a new checker, until the settings are read

    // Counts a failure; true when it is time for the reminder, after which
    // the limit shrinks (halved, or 10 when the count had not passed 10).
    bool RegisterFailure();
    void RegisterSuccess();

    // A key that cannot be opened leaves both as they are; a missing count
    // keeps the count, a missing or non-text limit gives 100.
    void Load(const QString &registryKey);
    void Save(const QString &registryKey) const;
};
