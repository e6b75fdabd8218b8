#pragma once

#include "streams/Version.h"

#include <QString>

#include <functional>

// Where the update checks look and what they compare with. Read from the
// settings group "Update" of the application's INI file; a value missing
// there comes from the defaults built in from resources/update-defaults.ini.
struct SUpdateSettings
{
    QString host; // empty: no update server; "ftps://name": explicit TLS
    int port = 21;
    QString user;
    QString password;    // never logged or shown
    QString webHost;     // the maker's web site
    QString dnsDomain;   // the maker's own computers skip the required update
    QString upgradeTool; // the instrument's upgrade tool; relative: beside the executable
    // The longest a listing or a small file, and an installer download, may
    // take in all, whatever the server's pace, so that an unattended check
    // always ends. Not settings of the user's; tests shorten them.
    int listingSeconds = 120;
    int downloadSeconds = 4 * 3600;

    static SUpdateSettings Load();
    // The built-in defaults alone.
    static SUpdateSettings Defaults();
};

// "Software\Zevrak\<product>\Update".
QString UpdateSettingsKey();

// What the running program is, and the computer it runs on. Tests replace
// it; every thread reads a copy taken when its check starts.
struct SUpdateEnvironment
{
    CVersion runningVersion;
    QString productName;
    // The computer's DNS domain, empty when unknown.
    std::function<QString()> dnsDomain;
};
SUpdateEnvironment UpdateEnvironment();
// An empty productName restores the built-in environment.
void SetUpdateEnvironment(SUpdateEnvironment environment);

// The DNS domain of this computer by its canonical host name (getaddrinfo):
// the part after the first dot, empty when there is none.
QString ComputerDnsDomain();
