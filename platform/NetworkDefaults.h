#pragma once

#include <QHash>
#include <QString>

// The built-in defaults of the program's network settings, kept in one file
// (resources/update-defaults.ini, compiled in): the update server's account
// and the server client's service addresses. Every host there is a
// placeholder under ".example", so nothing reaches out to a real host until
// the settings name one.
//
// Every "key=value" line of that file; '#' lines are comments.
QHash<QString, QString> NetworkDefaults();
// One value; empty when the file has none.
QString NetworkDefault(const QString &key);
