#include "export/ui/SaveFileDialog.h"

#include <QFileDialog>

QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters(filters);
    dialog.selectFile(defaultName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                  : QString();
}
