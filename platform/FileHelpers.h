#pragma once

#include <QString>

class QFile;

// Creates every missing directory of `path` up to its last '/'; the part
// after it (a file name) is never created. The first level is the prefix
// before the first '/' after the start (for "/media/usb/a/f": "/media"; for
// a relative "a/b/c/f": "a/b", whose "a" is never created); with
// `checkFirstLevel` it must already be a directory and is never created,
// without it it is created like the later levels. False when the path has no '/', when the
// first level is missing, or when a level cannot be created or exists as
// something other than a directory.
bool CreateDirectoryPath(const QString &path, bool checkFirstLevel);

// The path exists and is not a directory.
bool FileExists(const QString &path);

// Opens `path` read-only into `file` when it is a regular file. A pipe, a
// socket or a device is refused at once, never waited on or read without
// end; `error` (when given) then names the reason, as it does for a file
// that cannot be opened.
bool OpenRegularFile(QFile &file, const QString &path, QString *error = nullptr);
