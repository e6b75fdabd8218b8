#pragma once

#include <QString>

class QFile;

// The path exists and is not a directory.
bool FileExists(const QString &path);

// Opens `path` read-only into `file` when it is a regular file. A pipe, a
// socket or a device is refused at once, never waited on or read without
// end; `error` (when given) then names the reason, as it does for a file
// that cannot be opened.
bool OpenRegularFile(QFile &file, const QString &path, QString *error = nullptr);
