#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The name an export is given for an answer of its save question: (the
// answer, the index of the filter chosen) -> the path, or empty when the
// answer names nothing the export writes.
using TWrittenFileRule = std::function<QString(const QString &answer, int filter)>;

// The files an export writes under that name, in order (one per series,
// say); an empty function means the named file alone. Before it closes,
// the question asks once about those that exist, not about the answer, and
// No keeps it open.
using TWrittenFiles = std::function<QStringList(const QString &name)>;

// The export dialogs' "save as" question: the path that will be written, or
// empty when cancelled. It starts in ExportStartFolder() and keeps the folder
// of the answer. `suffix` is added to a name typed without one.
QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters,
                        const TWrittenFileRule &writtenFile, const TWrittenFiles &writtenFiles = {});

// The same with a suffix per filter: a name typed without a suffix gets the
// one of the filter chosen when the question is answered (empty for none).
// `chosenFilter` receives the index of that filter.
QString AskTypedSaveFileName(QWidget *parent, const QString &defaultName, const QStringList &filters,
                             const QStringList &suffixes, int *chosenFilter, const TWrittenFileRule &writtenFile,
                             const TWrittenFiles &writtenFiles = {});
