/*
 * Picks an installer from a folder listing by the version in its name, and reads the product's
 * version-range file that bounds a required update. ReadUpdateVersionLimits lists and reads
 * through the helper's current folder, while ChooseInstaller only compares entries already listed.
 */
#include "update/InstallerSearch.h"

#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "update/FtpHelper.h"

SInstallerChoice ChooseInstaller(const std::vector<SFtpEntry> &entries, const CVersion &running, bool required,
                                 const SVersionRange &range)
{
    SInstallerChoice choice;
    // Without a required update, the running version is the floor, so only newer installers are
    // taken; with one, the range alone decides.
    CVersion best = required ? CVersion() : running;
    for (const SFtpEntry &entry : entries) {
        if (!IsPlainFileName(entry.name)) {
            continue;
        }
        const CVersion v = VersionFromInstallerName(entry.name);
        bool take = false;
        if (!required) {
            // The strict ">" keeps the first of equal versions, while the ">=" below lets a later
            // equal one replace it.
            take = v > best;
        } else if (!v.IsEmpty()) {
            const bool inRange =
                range.minimum == range.maximum ? v == range.minimum : range.minimum <= v && v <= range.maximum;
            take = inRange && v >= best;
        }
        if (take) {
            best = v;
            choice = {entry.name, entry.size, v};
        }
    }
    return choice;
}

bool ReadUpdateVersionLimits(CFtpHelper &ftp, const QString &productName, bool showErrors, SVersionRange &range,
                             QString &error)
{
    error.clear();
    range = {};
    const QString fileName = productName + QStringLiteral(".txt");
    std::vector<SFtpEntry> entries;
    if (!ftp.List(fileName, entries)) {
        return false;
    }
    // Only the first matching entry is read, and its result decides; an empty listing falls
    // through to false with an empty error.
    for (const SFtpEntry &entry : entries) {
        QByteArray bytes;
        if (!ftp.ReadSmall(entry.name, MaxRangeFileSize, bytes)) {
            if (showErrors && !ftp.WasAborted()) {
                // Posted: the search runs on a thread the wizard may join.
                PostMessageBox(ftp.LastErrorText().left(255), {}, MB_OK);
            }
            error = FormatTableText(LoadPlatformString(IdsFailedOpenReadVersion), {fileName});
            return false;
        }
        range = ParseVersionRange(bytes);
        return range.valid;
    }
    return false;
}
