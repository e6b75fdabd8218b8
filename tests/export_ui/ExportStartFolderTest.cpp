// The exports' save question as the user meets it: the real file dialog,
// answered by typing into it.

#include "export/ui/ExportStartFolder.h"
#include "export/ui/SaveFileDialog.h"
#include "platform/Registry.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next file dialog: notes the folder it shows, then types
// `typed` and saves, or cancels when `typed` is empty.
void AnswerFileDialog(QString *shown, const QString &typed)
{
    QTimer::singleShot(0, [shown, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *shown = QDir(dialog->directory()).absolutePath();
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, typed);
        // The typed name's completion list would take a Return for itself.
        dialog->accept();
    });
}

TEST(ExportStartFolder, TheSaveQuestionStartsInTheProjectsFolderThenWhereTheLastExportWent)
{
    const auto location = CRegistry::LocationOf(QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings"));
    ASSERT_TRUE(location.has_value());
    QFile::remove(location->file);
    const QString project = QDir(KvTest::NewTempFolder(QStringLiteral("project"))).absolutePath();
    const QString elsewhere = QDir(KvTest::NewTempFolder(QStringLiteral("exports"))).absolutePath();
    QString projectFolder = project;
    const auto projectHook = ProjectFolderSlot().Override([&projectFolder] { return projectFolder; });
    const QStringList filters{QStringLiteral("CSV (*.csv)")};

    QString shown;
    AnswerFileDialog(&shown, {});
    EXPECT_TRUE(AskSaveFileName(nullptr, QStringLiteral("data"), QStringLiteral("csv"), filters).isEmpty());
    EXPECT_EQ(shown, project);

    // Cancelled: nothing remembered. Exported elsewhere: that folder next.
    AnswerFileDialog(&shown, elsewhere + QStringLiteral("/out"));
    EXPECT_EQ(AskSaveFileName(nullptr, QStringLiteral("data"), QStringLiteral("csv"), filters),
              elsewhere + QStringLiteral("/out.csv"));
    EXPECT_EQ(shown, project);
    AnswerFileDialog(&shown, {});
    AskSaveFileName(nullptr, QStringLiteral("data"), QStringLiteral("csv"), filters);
    EXPECT_EQ(shown, elsewhere);
    EXPECT_EQ(ExportStartFolder(), elsewhere);

    // A remembered folder that is gone gives way to the project's, and
    // without a project file to the home folder.
    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    EXPECT_EQ(ExportStartFolder(), project);
    projectFolder.clear();
    EXPECT_EQ(ExportStartFolder(), QDir::homePath());
}

} // namespace
