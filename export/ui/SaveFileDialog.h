#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The export dialogs' "save as" question: the chosen path, or empty when
// cancelled. `suffix` is added to a name typed without one.
QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters);
