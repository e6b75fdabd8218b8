#pragma once

#include "update/FtpListing.h"
#include "update/UpdateNames.h"

#include <QString>

#include <vector>

class CFtpHelper;

// The installer chosen among a listing.
struct SInstallerChoice
{
    QString name; // empty: none
    std::uint64_t size = 0;
    CVersion version;
};

// Without a required update: the highest version above `running`, the
// first listed of equal ones. With one: the highest version in the range
// (exactly the one version when both ends are equal), the last listed of
// equal ones. Only plain names are taken.
SInstallerChoice ChooseInstaller(const std::vector<SFtpEntry> &entries, const CVersion &running, bool required,
                                 const SVersionRange &range);

// Largest version-range file read.
constexpr qsizetype MaxRangeFileSize = 64 * 1024;

// Reads "<product>.txt" of the current folder, in binary to its end (at
// most MaxRangeFileSize bytes). False with an empty error when there is no
// usable file; false with string 22028 when it could not be read (with
// `showErrors` curl's text is shown first).
bool ReadUpdateVersionLimits(CFtpHelper &ftp, const QString &productName, bool showErrors, SVersionRange &range,
                             QString &error);

// What the wizard's search found.
struct SSearchResult
{
    enum NOutcome {
        ConnectFailed,  // error: the helper's text
        LimitsFailed,   // error: 22028
        NoLimits,       // required update without a usable range file: nothing to do
        RunningAllowed, // required update: the running version is in the range
        Searched,       // choice tells (may be none)
        ListFailed,     // error: curl's text
    };
    NOutcome outcome = ConnectFailed;
    QString error;
    SVersionRange range;
    SInstallerChoice choice;
};
