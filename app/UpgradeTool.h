#pragma once

#include <QString>
#include <QStringList>

class CVersionOffers;
class QWidget;

// The maker's upgrade tool for the instrument: a separate program that
// reads where the application lives from its own settings key.

// "Software\Zevrak\ZvUpgrade\Settings".
QString UpgradeToolSettingsKey();
// The arguments the tool is started with.
QStringList UpgradeToolArguments();
// The tool of the settings; a relative path lies beside the executable.
QString UpgradeToolProgram();

// Writes "Pfad" (the executable's folder) and "LanguageFile" (that folder
// and string 293); a failed write shows string 1000. Always true.
bool WriteUpgradeToolSettings(const QString &exeFolder);

// Starts `program` with the tool's arguments and waits for it to end, the
// event loop running and `window` (when given) disabled meanwhile. False
// with `error` set when it could not be started.
bool RunUpgradeTool(const QString &program, QWidget *window, QString *error = nullptr);

// The command that updates the instrument: drops the connection, writes
// the tool's settings and runs it; the instrument's offers are cleared once
// it started, and a tool that cannot start is reported (string 22035).
bool UpdateDevice(CVersionOffers &offers, const QString &program, QWidget *window);
