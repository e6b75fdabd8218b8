#pragma once

#include <QByteArray>
#include <QString>

namespace KvTest {

// A private folder for the whole test run: XDG_CONFIG_HOME points below it,
// so settings written by a test never touch the user's own.
QString RunFolder();

// A fresh, empty folder below RunFolder() for one test.
QString NewTempFolder(const QString &hint = {});

// Writes a fixture file, making its folders; false when it cannot.
bool WriteFile(const QString &path, const QByteArray &content);

} // namespace KvTest
