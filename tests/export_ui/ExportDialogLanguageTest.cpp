// A language pack translates every text of the export dialogs.

#include "export/ui/ExportBmpDialog.h"
#include "export/ui/ExportCsvDialog.h"
#include "platform/StringTable.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

TEST(ExportDialogLanguage, ButtonsAndOpenBoxesComeFromThePack)
{
    // The pack file is written into a fresh temp folder.
    const QString path =
        KvTest::NewTempFolder(QStringLiteral("lang")) + QStringLiteral("/Kardometer Vada Deutsch.lang");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The pack gives its strings by numeric id: two button texts and an open-box text for each
    // dialog.
    file.write(R"({"version": {"ProductVersion": "2.3.0.0", "FileVersion": "1.0.0.0",
                   "OriginalFileName": "Kardometer Vada Deutsch.lang"},
                   "strings": {"4136": "Exportieren", "4024": "Abbrechen",
                               "30103": "CSV-Dateien danach öffnen", "30341": "Grafikdateien danach öffnen"}})");
    file.close();
    QString error;
    // keptStrings lives until the end of the test, around the loading of the pack.
    const auto keptStrings = KeepActiveStrings();
    // If loading fails, the error text is printed with the failure.
    ASSERT_TRUE(LoadLanguagePack(path, 2, 3, &error)) << error.toStdString();

    const QString key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
    CExportBmpDialog graphic(key, nullptr, true);
    CExportCsvDialog csv(key, nullptr);
    const QWidget *dialogs[] = {&graphic, &csv};
    // Both dialogs name their open box "30103", yet each takes its own text from the pack, in the
    // order of dialogs.
    const char *openBoxes[] = {"Grafikdateien danach öffnen", "CSV-Dateien danach öffnen"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Export and Cancel in both dialogs take the pack's texts.
        EXPECT_EQ(dialogs[i]->findChild<QPushButton *>(QStringLiteral("IDOK"))->text(), QStringLiteral("Exportieren"));
        EXPECT_EQ(dialogs[i]->findChild<QPushButton *>(QStringLiteral("IDCANCEL"))->text(),
                  QStringLiteral("Abbrechen"));
        EXPECT_EQ(dialogs[i]->findChild<QCheckBox *>(QStringLiteral("30103"))->text(), QString::fromUtf8(openBoxes[i]));
    }
}
