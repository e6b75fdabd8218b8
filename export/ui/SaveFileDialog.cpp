#include "export/ui/SaveFileDialog.h"

#include "export/ui/ExportStartFolder.h"

#include <QFileDialog>

QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters)
{
    QStringList suffixes;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        suffixes << suffix;
    }
    return AskTypedSaveFileName(parent, defaultName, filters, suffixes, nullptr);
}

QString AskTypedSaveFileName(QWidget *parent, const QString &defaultName, const QStringList &filters,
                             const QStringList &suffixes, int *chosenFilter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    const auto suffixOf = [&](const QString &filter) {
        const qsizetype index = filters.indexOf(filter);
        return index >= 0 && index < suffixes.size() ? suffixes[index] : QString();
    };
    dialog.setDefaultSuffix(suffixes.value(0));
    // The suffix a bare name gets follows the type the user picks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.setDirectory(ExportStartFolder());
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    RememberExportFolder(dialog.selectedFiles().front());
    if (chosenFilter != nullptr) {
        *chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    }
    return dialog.selectedFiles().front();
}
