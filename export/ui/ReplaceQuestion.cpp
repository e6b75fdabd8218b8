/*
 * Collects the existing files among the paths, skipping folders and naming each file once in
 * native separators. It then asks a single Yes/No warning whose default is No; with none existing
 * it allows the write without asking.
 */
#include "export/ui/ReplaceQuestion.h"

#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

bool MayReplaceFiles(QWidget *parent, const QString &caption, const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        const QString shown = QDir::toNativeSeparators(path);
        if (file.exists() && !file.isDir() && !existing.contains(shown)) {
            existing << shown;
        }
    }
    if (existing.isEmpty()) {
        return true;
    }
    // The singular or plural question is chosen by the number of files found.
    const StringId id = existing.size() == 1 ? IdsFileExistsReplace : IdsFilesExistReplace;
    return QMessageBox::warning(parent, caption, LoadResString(id).arg(existing.join(u'\n')),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
