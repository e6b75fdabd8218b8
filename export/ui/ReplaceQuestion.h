#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Whether an export may write `paths`: true when none of them is an
// existing file, else the answer of one question over `parent` that names
// each file it would replace. Every save question of the exports asks
// through it, so a file is never replaced without being named.
bool MayReplaceFiles(QWidget *parent, const QString &caption, const QStringList &paths);
