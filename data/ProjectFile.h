#pragma once

#include <QString>

// The ".zvm" project stream: a tagged-string magic, a 16-bit version, from
// version 2 on the text of the program that wrote it and the folder count,
// then each folder's key and block. The clipboard carries the same stream
// with one folder.
namespace ProjectFile {

inline const QString MagicText = QStringLiteral("Zevrak KR-Vada project file");
inline const QString DefaultExtension = QStringLiteral("zvm");
inline const QString OpenFileName = QStringLiteral("*.zvm");
inline const QString Filter = QStringLiteral("Kardometer Vada Project (*.zvm)|*.zvm|All Files (*.*)|*.*||");

// "KR-Vada <major>.<minor>.<third>" of the running program's product version.
QString WriterText();

} // namespace ProjectFile
