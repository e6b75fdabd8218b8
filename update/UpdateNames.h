#pragma once

#include "streams/Version.h"

#include <QByteArrayView>
#include <QString>

// Names and texts of the update server: installer and package names, the
// version-range file, and the checks every listed name must pass before it
// is used for anything.

// The installer version of a name ending in ".exe" (exact case) that holds
// "_V_": the text between "_V_" and the first "." after it, "_" read as ".".
// 0 when the name does not fit (Setup_V_2_3_1.exe is 2.3.1.0).
CVersion VersionFromInstallerName(const QString &name);

// Package kinds and the labels that fit them.
enum NPackageKind : int {
    PackageApplication = 1,
    PackageOperatingSystem = 2,
    PackageModule = 12,
    PackageModule2 = 13,
};

// The version of a package "<text>-V<parts>[.<label>].lod" for `kind`: the
// parts separated by "." or "_", the label "FW"/"APP" (1), "OS" (2), "MFW"
// (12) or "M2FW" (13), exact case; no label fits every kind. 0 otherwise.
CVersion ParseFirmwareFileVersion(const QString &name, int kind);

// The version-range file: "minversion:" and "maxversion:" anywhere, in any
// letter case, each value up to the next line feed. Valid only with both
// values non-zero; a minimum above the maximum is swapped.
struct SVersionRange
{
    CVersion minimum;
    CVersion maximum;
    bool valid = false;
};
SVersionRange ParseVersionRange(QByteArrayView bytes);

// A listed name fit to be used as a file name here: not empty, not "." or
// "..", without "/", "\\" or control characters.
bool IsPlainFileName(const QString &name);

// Listing patterns: "*" any run, "?" one character, everything else itself
// in exact case.
bool MatchesPattern(const QString &name, const QString &pattern);
