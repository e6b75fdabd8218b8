#pragma once

#include <QString>

class FileException;

// Shows that an export file could not be written (string 30327 with the
// path) and the system's reason; returns the answer of the message box.
int ShowExportFailure(const QString &path, const FileException &failure, unsigned buttons);
