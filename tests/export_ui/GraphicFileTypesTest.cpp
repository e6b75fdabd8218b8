// The file type chosen in the save question, or a suffix typed with the
// name, decides what the graphics export writes; Pillow reads each file.

#include "export/ui/ExportBmpDialog.h"
#include "export/ui/GraphicExportCommand.h"
#include "platform/Registry.h"
#include "tests/export_ui/PlainGrid.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QTest>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

// Options key the export dialogs are built with; each test writes the options it relies on here
// before any dialog opens.
const QString Key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

// Format, size, mode, compression and resolution as Pillow reads them.
QJsonObject ReadWithPillow(const QString &path)
{
    // Runs as an inline Python program that prints one JSON object. The dpi is the first value of
    // Pillow's dpi pair rounded to a whole number, or 0 when the file carries none. The
    // compression is a string, empty when Pillow reports no such key.
    static const QString script = QStringLiteral(
        "import json, sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "dpi = im.info.get('dpi')\n"
        "print(json.dumps({'format': im.format, 'width': im.width, 'height': im.height, 'mode': im.mode,\n"
        "    'compression': str(im.info.get('compression', '')),\n"
        "    'dpi': round(float(dpi[0])) if dpi else 0}))\n");
    QProcess process;
    // Passed with -c, so the image path reaches the script as sys.argv[1].
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // A run that does not end within 60 seconds, or that exits with an error, yields an object
    // holding only a failure key with the error output, which callers can test for before reading
    // the other keys.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{QStringLiteral("failure"), QString::fromUtf8(process.readAllStandardError())}};
    // Output that is not a JSON object gives an empty object, so every key then reads as empty or
    // 0.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

// Each case runs the whole graphic export with the save question replaced by a hook that returns
// the typed name and a filter index. It then checks the one file written and reads it back with
// Pillow. The source, target, selection and open options are fixed first, so the options dialog
// starts from known values.
TEST(GraphicFileTypes, TheChosenTypeOrATypedSuffixDecidesTheFormat)
{
    const CRegistry registry(Key);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SourceValue), CExportBmpDialog::TileHeadersOnly);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SelectionValue), CExportBmpDialog::TileAll);
    registry.WriteBool(QString::fromLatin1(CExportBmpDialog::OpenValue), false);

    // A recognised typed suffix wins over the chosen filter (typed.png under Jpeg writes PNG), and
    // the case of a suffix is kept (typed.BMP). The forms .jpeg and .tiff are recognised even
    // under All files. A name whose last dot ends in no known suffix gets the chosen type's suffix
    // appended: odd.name becomes odd.name.bmp.
    const struct
    {
        int chosen; // the filter picked in the question; -1 "All files"
        // Name the hook returns, taken relative to the case's folder.
        const char *typed;
        // The only file name the folder may hold after the run.
        const char *written;
        const char *format;
        // As Pillow reports it: 0 for BMP, tiff_lzw for TIFF, nothing for PNG and JPEG.
        const char *compression;
    } cases[] = {
        {CExportBmpDialog::Png, "g_png", "g_png.png", "PNG", ""},
        {CExportBmpDialog::Bmp, "g_bmp", "g_bmp.bmp", "BMP", "0"},
        {CExportBmpDialog::Tiff, "g_tif", "g_tif.tif", "TIFF", "tiff_lzw"},
        {CExportBmpDialog::Jpeg, "g_jpg", "g_jpg.jpg", "JPEG", ""},
        {CExportBmpDialog::Jpeg, "typed.png", "typed.png", "PNG", ""},
        {CExportBmpDialog::Png, "typed.BMP", "typed.BMP", "BMP", "0"},
        {-1, "long.jpeg", "long.jpeg", "JPEG", ""},
        {-1, "long.tiff", "long.tiff", "TIFF", "tiff_lzw"},
        {CExportBmpDialog::Bmp, "odd.name", "odd.name.bmp", "BMP", "0"},
    };
    // Keeps every message box shown while it lives; the last check requires that no case showed
    // one.
    KvTest::MessageBoxRecorder boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh folder per case, so the listing after the run holds only this case's output.
        const QString dir = KvTest::NewTempFolder(QStringLiteral("types"));
        // The lambda captures dir and c by reference, which holds because the hook is called
        // during RunInteractive within this same iteration.
        const auto chooser =
            CExportBmpDialog::FileDialogSlot().Override([&](QWidget *, const QString &, const TWrittenFiles &) {
                return CExportBmpDialog::TChosenFile{dir + u'/' + QString::fromLatin1(c.typed), c.chosen};
            });
        // Queued before RunInteractive, so it runs from the options dialog's own event loop once
        // that dialog is the active modal widget, and presses its IDOK button.
        QTimer::singleShot(0, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QPushButton *>(QStringLiteral("IDOK"))->click();
        });
        CPlainGrid grid;
        CGraphicExportCommand command(grid);
        // Any result other than 0 stops this case before the folder is examined.
        ASSERT_EQ(command.RunInteractive(nullptr), 0);
        // Exactly one file, so the suffix was added or kept once and nothing else was written
        // beside it.
        ASSERT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});

        const QJsonObject read = ReadWithPillow(dir + u'/' + QString::fromLatin1(c.written));
        ASSERT_FALSE(read.contains(QStringLiteral("failure")))
            << read[QStringLiteral("failure")].toString().toStdString();
        EXPECT_EQ(read[QStringLiteral("format")].toString(), QString::fromLatin1(c.format));
        // 40 by 30 are CPlainGrid::Width and Height: the image is written at the grid's full size.
        EXPECT_EQ(read[QStringLiteral("width")].toInt(), 40);
        EXPECT_EQ(read[QStringLiteral("height")].toInt(), 30);
        EXPECT_EQ(read[QStringLiteral("mode")].toString(), QStringLiteral("RGB"));
        EXPECT_EQ(read[QStringLiteral("compression")].toString(), QString::fromLatin1(c.compression));
        // 72 dpi is expected in every format; 0 would mean no resolution was stored.
        EXPECT_EQ(read[QStringLiteral("dpi")].toInt(), 72);
    }
    // Checked once after all cases: no case may have shown a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// NumberedImageName puts the number before the last suffix of the file name. plan.jpeg with 2
// gives plan2.jpeg, and a dot in a folder name is no suffix, so /v1.2/plan with 3 gives
// /v1.2/plan3.
TEST(GraphicFileTypes, NumberedFilesKeepALongSuffix)
{
    EXPECT_EQ(CGraphicExportCommand::NumberedImageName(QStringLiteral("/site/plan.jpeg"), 2),
              QStringLiteral("/site/plan2.jpeg"));
    EXPECT_EQ(CGraphicExportCommand::NumberedImageName(QStringLiteral("/site/plan.tif"), 12),
              QStringLiteral("/site/plan12.tif"));
    EXPECT_EQ(CGraphicExportCommand::NumberedImageName(QStringLiteral("/v1.2/plan"), 3), QStringLiteral("/v1.2/plan3"));
}

// Drives the real file dialog opened from the options dialog's IDOK, not a hook, and checks the
// name and type the dialog reports afterwards.
TEST(GraphicFileTypes, TheRealSaveQuestionAddsTheSuffixOfTheTypePicked)
{
    const CRegistry registry(Key);
    // Only the target option is set, since the dialog is shown directly rather than through a
    // command.
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
    const QString dir = KvTest::NewTempFolder(QStringLiteral("question"));
    const struct
    {
        int filter; // row of the question's type list
        const char *typed;
        const char *chosen;
        int type;
    } cases[] = {
        {3, "g_jpg", "g_jpg.jpg", CExportBmpDialog::Jpeg},
        {2, "g_tif", "g_tif.tif", CExportBmpDialog::Tiff},
        {1, "g_bmp", "g_bmp.bmp", CExportBmpDialog::Bmp},
        {0, "g.jpeg", "g.jpeg", CExportBmpDialog::Jpeg},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new dialog per case, each given the same start name in dir.
        CExportBmpDialog dialog(Key, nullptr, true);
        dialog.SetFileName(dir + QStringLiteral("/start"));
        dialog.show();
        // Scheduled before the click below, so it runs inside the file dialog's event loop. By
        // then the file dialog must be the active modal widget, or the case fails.
        QTimer::singleShot(0, [&] {
            auto *question = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            auto *types = question->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = question->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(types, nullptr);
            ASSERT_NE(name, nullptr);
            // Picks the type with the keyboard, as a user would, then types
            // the name and presses Enter.
            types->setFocus();
            // Home selects the first row, then one Down per row; rows 1, 2 and 3 give BMP, TIFF
            // and JPEG in these cases.
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 0; i < c.filter; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            // Cleared because the name field may already hold the start name.
            name->clear();
            QTest::keyClicks(name, QString::fromLatin1(c.typed)); // the question opens in the folder of the default
            QTest::keyClick(name, Qt::Key_Return);
        });
        // IDOK on the options dialog opens the save question, which the lambda queued above
        // answers.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The typed name gains the suffix of the row picked, or is kept as typed when it already
        // has a recognised one, as g.jpeg does.
        EXPECT_EQ(dialog.GetFileName(), dir + u'/' + QString::fromLatin1(c.chosen));
        // The type follows a typed suffix: g.jpeg under row 0 still reports Jpeg.
        EXPECT_EQ(dialog.GetFileType(), c.type);
    }
}

// A name typed with a dot of its own gets the suffix of the type picked, so
// the question about replacing a file must name that file, and only it.
TEST(GraphicFileTypes, TheReplaceQuestionNamesTheFileThatWillBeWritten)
{
    const CRegistry registry(Key);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
    const QString dir = KvTest::NewTempFolder(QStringLiteral("replace"));
    // Puts a file holding old in dir; a failed ASSERT_TRUE returns only from this lambda, with the
    // test marked failed.
    const auto put = [&](const char *name) {
        QFile file(dir + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    };
    put("odd.name.bmp"); // would be replaced
    put("odd2.name");    // is not written
    // odd.name is asked about in both the No and the Yes case, because the No case writes nothing.
    // odd2.name exists only without the suffix, so no box should appear for it.
    const struct
    {
        const char *typed;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool accepted;
    } cases[] = {
        {"odd.name", QMessageBox::No, false},
        {"odd.name", QMessageBox::Yes, true},
        {"odd2.name", QMessageBox::NoButton, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CExportBmpDialog dialog(Key, nullptr, true);
        dialog.SetFileName(dir + QStringLiteral("/start"));
        dialog.show();
        // Text of the replace box; stays empty when no box appears.
        QString asked;
        QTimer::singleShot(0, [&] {
            auto *question = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            auto *types = question->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = question->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(types, nullptr);
            ASSERT_NE(name, nullptr);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Home);
            QTest::keyClick(types, Qt::Key_Down); // BMP
            name->clear();
            QTest::keyClicks(name, QString::fromLatin1(c.typed));
            // Queued before Return, so it runs in the message box's loop, which starts while
            // Return is handled. With no box it only cancels a file dialog that is still open.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box != nullptr) {
                    asked = box->text();
                    // For NoButton no box is expected. One that shows anyway is answered No, and
                    // its text in asked makes the empty check below fail.
                    box->button(c.answer == QMessageBox::NoButton ? QMessageBox::No : c.answer)->click();
                }
                // After No the question stays open: the user cancels it.
                if (auto *still = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                    still->reject();
            });
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("IDOK")), Qt::LeftButton);
        if (c.answer == QMessageBox::NoButton) {
            EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
        } else {
            // The box names odd.name.bmp, the file to be written, not the typed odd.name.
            EXPECT_EQ(asked, dir + QStringLiteral("/odd.name.bmp already exists.\nDo you want to replace it?"));
        }
        // After No the question is rejected, so the options dialog does not end accepted.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            // An accepted name gains .bmp from the BMP row, giving for instance odd2.name.bmp.
            EXPECT_EQ(dialog.GetFileName(), dir + u'/' + QString::fromLatin1(c.typed) + QStringLiteral(".bmp"));
        }
    }
}

// Through the whole command: after Yes the file on disk is the new image.
TEST(GraphicFileTypes, AReplacedFileHoldsTheExport)
{
    // Same options as the first test, but the real save question is answered, so the replace box
    // comes from the command's own path.
    const CRegistry registry(Key);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SourceValue), CExportBmpDialog::TileHeadersOnly);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::TargetValue), CExportBmpDialog::TileOneFile);
    registry.WriteDword(QString::fromLatin1(CExportBmpDialog::SelectionValue), CExportBmpDialog::TileAll);
    registry.WriteBool(QString::fromLatin1(CExportBmpDialog::OpenValue), false);
    const QString dir = KvTest::NewTempFolder(QStringLiteral("replaced"));
    // odd.name typed under BMP gains .bmp, so this is the file the export must overwrite.
    const QString target = dir + QStringLiteral("/odd.name.bmp");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Set only by the box handler: proves the replace question was shown.
    bool asked = false;
    // Three nested timers, each queued before the action that opens the next modal window, so each
    // runs in that window's loop: the options dialog, then the save question after IDOK, then the
    // replace box after Return.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [&] {
            auto *question = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            auto *types = question->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Home);
            QTest::keyClick(types, Qt::Key_Down); // BMP
            // Points the question at dir, where the old file lies.
            question->setDirectory(dir);
            auto *name = question->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("odd.name"));
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                asked = true;
                // Yes lets the export overwrite the old file.
                box->button(QMessageBox::Yes)->click();
            });
            QTest::keyClick(name, Qt::Key_Return);
        });
        dialog->findChild<QPushButton *>(QStringLiteral("IDOK"))->click();
    });
    CPlainGrid grid;
    CGraphicExportCommand command(grid);
    ASSERT_EQ(command.RunInteractive(nullptr), 0);
    EXPECT_TRUE(asked);
    // Still one file: the old one replaced, with no second copy written beside it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("odd.name.bmp")});
    // The three bytes old are not a BMP, so Pillow reporting BMP shows the export's image replaced
    // them.
    EXPECT_EQ(ReadWithPillow(target)[QStringLiteral("format")].toString(), QStringLiteral("BMP"));
}
