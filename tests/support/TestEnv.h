#pragma once

#include <QString>

namespace KvTest {

// A private folder for the whole test run: XDG_CONFIG_HOME points below it,
// so settings written by a test never touch the user's own.
QString RunFolder();

// A fresh, empty folder below RunFolder() for one test.
QString NewTempFolder(const QString &hint = {});

} // namespace KvTest
