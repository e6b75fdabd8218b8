#pragma once

#include <QString>

// The path exists and is not a directory.
bool FileExists(const QString &path);
