#include "export/ui/SaveFileDialog.h"

#include "export/ui/ExportStartFolder.h"
#include "export/ui/ReplaceQuestion.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// Qt's own overwrite question names the answer as typed, while the export
// may add a suffix to it or write other files under names made from it;
// this one asks about the files that will be written and keeps the dialog
// open on No.
class CExportSaveQuestion : public QFileDialog
{
public:
    CExportSaveQuestion(QWidget *parent, const TWrittenFileRule &writtenFile, const TWrittenFiles &writtenFiles)
        : QFileDialog(parent), m_writtenFile(writtenFile), m_writtenFiles(writtenFiles)
    {
        // Only Qt's own dialog comes back here before it closes.
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    QString Written() const { return m_written; }

    void accept() override
    {
        const QStringList answers = selectedFiles();
        if (answers.isEmpty() || QFileInfo(answers.front()).isDir()) {
            QFileDialog::accept(); // opens the folder
            return;
        }
        const QString written =
            m_writtenFile(answers.front(), static_cast<int>(nameFilters().indexOf(selectedNameFilter())));
        if (!written.isEmpty()) {
            const QStringList files = m_writtenFiles ? m_writtenFiles(written) : QStringList{written};
            if (!MayReplaceFiles(this, windowTitle(), files)) {
                return;
            }
        }
        m_written = written.isEmpty() ? answers.front() : written;
        QFileDialog::accept();
    }

private:
    const TWrittenFileRule &m_writtenFile;
    const TWrittenFiles &m_writtenFiles;
    QString m_written;
};

} // namespace

QString AskSaveFileName(QWidget *parent, const QString &defaultName, const QString &suffix, const QStringList &filters,
                        const TWrittenFileRule &writtenFile, const TWrittenFiles &writtenFiles)
{
    QStringList suffixes;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        suffixes << suffix;
    }
    return AskTypedSaveFileName(parent, defaultName, filters, suffixes, nullptr, writtenFile, writtenFiles);
}

QString AskTypedSaveFileName(QWidget *parent, const QString &defaultName, const QStringList &filters,
                             const QStringList &suffixes, int *chosenFilter, const TWrittenFileRule &writtenFile,
                             const TWrittenFiles &writtenFiles)
{
    CExportSaveQuestion dialog(parent, writtenFile, writtenFiles);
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
    if (dialog.exec() != QDialog::Accepted || dialog.Written().isEmpty()) {
        return {};
    }
    RememberExportFolder(dialog.Written());
    if (chosenFilter != nullptr) {
        *chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    }
    return dialog.Written();
}
