#pragma once

#include <QString>

class FileException;

// That an export file could not be written (string 30327 with the path) and
// the system's reason on a line of its own.
QString ExportFailureText(const QString &path, const FileException &failure);

// Shows that text with the error icon; returns the answer of the message
// box.
int ShowExportFailure(const QString &path, const FileException &failure, unsigned buttons);
