#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The export dialogs' "save as" question: the chosen path, or empty when
// cancelled. It starts in ExportStartFolder() and keeps the chosen folder. `suffix` is added to a name typed without one.
QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters);

// The same with a suffix per filter: a name typed without a suffix gets the
// one of the filter chosen when the question is answered (empty for none).
// `chosenFilter` receives the index of that filter.
QString AskTypedSaveFileName(QWidget *parent, const QString &defaultName, const QStringList &filters,
                             const QStringList &suffixes, int *chosenFilter);
