// Printing the list through the print dialog as the user fills it in: the
// PDF file it offers (the only choice where no printer is installed), texts
// of a language pack that look like printf formats, and a print that cannot
// start.

#include "ListFixture.h"

#include "../data/DocTestSupport.h"
#include "platform/UiHooks.h"
#include "grid/TabGrid.h"
#include "platform/StringTable.h"
#include "streams/BuildVersion.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

QString PdfText(const QString &path)
{
    QProcess text;
    // Runs pdftotext with layout kept, writing to standard output. It gives an empty string if the
    // tool cannot start or takes over 20 seconds, and then every text check fails.
    text.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!text.waitForFinished(20000)) {
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages:" line; mid(6) skips that label. Returns -1 if the
// tool fails or prints no such line.
int PdfPages(const QString &path)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {path});
    if (!info.waitForFinished(20000)) {
        return -1;
    }
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"Pages:"_s)) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

struct PrintedList
{
    CDeviceDoc doc;
    std::vector<std::pair<StringId, QString>> messages;
    // Records both the string id and the finished text of each box and answers OK, so a failed
    // print can be checked word for word.
    HookSlot<MessageBoxHook>::Scoped boxes = MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
        messages.emplace_back(box.stringId, box.text);
        return IDOK;
    });
    std::unique_ptr<CTabGrid> page;

    explicit PrintedList(int seriesCount = 2)
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        for (int k = 0; k < seriesCount; ++k) {
            // The first two series get fixed names that the print checks look for; any others are
            // numbered.
            series.push_back(CoverSeries(k == 0 ? u"North"_s : k == 1 ? u"South"_s : u"Row %1"_s.arg(k)));
        }
        FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        page->resize(900, 500);
        doc.UpdateAllViews(nullptr, -1);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void Print()
    {
        // Returns only after the print and any modal dialog it opens have ended. Tests therefore
        // queue their dialog script on a zero timer before calling this, so it runs inside the
        // dialog's own event loop.
        SendAppMessage(page.get(), UM_PRINT);
        QCoreApplication::sendPostedEvents();
    }
};

// A language pack of this version whose list texts hold conversions no
// caller fills.
struct FormatLikePack
{
    explicit FormatLikePack(const QString &folder)
    {
        // The pack declares this build's major and minor version, so loading accepts it.
        const QString version = u"%1.%2.0.0"_s.arg(BuildVersion::Major).arg(BuildVersion::Minor);
        // Each text holds printf-style conversions. If the list ever passed them through a
        // formatter, the printed text would differ from what is written here.
        const QJsonObject strings{{u"59496"_s, u"%s%s%n%d"_s},
                                  {u"59400"_s, u"Maker %n%p"_s},
                                  {u"59398"_s, u"%s measurements %x"_s},
                                  {u"57344"_s, u"Kardometer %s"_s}};
        const QJsonObject record{{u"ProductVersion"_s, version},
                                 {u"FileVersion"_s, version},
                                 {u"InternalName"_s, u"Test"_s},
                                 {u"OriginalFileName"_s, u"kardometer-vada"_s}};
        const QString path = folder + u"/Kardometer Vada Test.lang"_s;
        const QJsonObject pack{{u"version"_s, record}, {u"strings"_s, strings}};
        EXPECT_TRUE(WriteFile(path, QJsonDocument(pack).toJson()));
        QString error;
        EXPECT_TRUE(LoadLanguagePack(path, BuildVersion::Major, BuildVersion::Minor, &error)) << error.toStdString();
    }

    // Initialised before the constructor body runs, so the strings active before the pack loads
    // are the ones it keeps.
    const CScopedRestore keptStrings = KeepActiveStrings();
};

} // namespace

TEST(ListPrint, ThePrintDialogOffersAPdfFileAndFormatLikeTextsPrintAsWritten)
{
    const QString folder = NewTempFolder();
    const QString pdf = folder + u"/list.pdf"_s;
    PrintedList list;
    FormatLikePack pack(folder);

    // Set by the dialog script, so the test can tell that the dialog really appeared.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        auto *printers = dialog->findChild<QComboBox *>(u"printers"_s);
        ASSERT_NE(printers, nullptr);
        // The file is the last choice, beside any printers; without a
        // printer it is the only one.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            EXPECT_EQ(printers->count(), 1);
        }
        // End selects the last entry, which must be the PDF file.
        QTest::keyClick(printers, Qt::Key_End);
        EXPECT_TRUE(printers->currentText().contains(u"PDF"_s)) << printers->currentText().toStdString();
        auto *file = dialog->findChild<QLineEdit *>(u"filename"_s);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->isEnabled());
        // Ctrl+A selects any suggested file name so that typing replaces it.
        QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(file, pdf);
        // When KV_VIEW_PNG names a folder, a screenshot of the filled-in dialog is saved there for
        // inspection.
        if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
            dialog->grab().save(qEnvironmentVariable("KV_VIEW_PNG") + u"/print-dialog.png"_s);
        }
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    list.Print();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(list.messages.empty());

    if (qEnvironmentVariableIsSet("KV_VIEW_PNG")) {
        QFile::copy(pdf, qEnvironmentVariable("KV_VIEW_PNG") + u"/list.pdf"_s);
    }
    const QString text = PdfText(pdf);
    // The format-like texts must appear exactly as written, alongside the two series names.
    for (const QString &expected : {u"%s%s%n%d"_s, u"Maker %n%p"_s, u"%s measurements %x"_s, u"North"_s, u"South"_s}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }
}

TEST(ListPrint, APrintThatCannotStartIsReportedWithItsFile)
{
    const QString pdf = NewTempFolder() + u"/no such folder/list.pdf"_s;
    PrintedList list;
    {
        // Replaces the dialog for the braces' scope with one that sends the print to a PDF inside
        // a folder that does not exist, so the print cannot start.
        const auto toPdf =
            GridCtrl::PrintDialogSlot().Override([&](QPrinter &printer, QWidget *, bool *, const QString &) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            });
        list.Print();
    }
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_EQ(list.messages[0].first, IdsPrintFailedOn);
    // The message names the file that could not be written.
    EXPECT_EQ(list.messages[0].second, u"The list could not be printed to \""_s + pdf + u"\"."_s);

    // Cancelled: nothing to report.
    list.messages.clear();
    {
        const auto cancel =
            GridCtrl::PrintDialogSlot().Override([](QPrinter &, QWidget *, bool *, const QString &) { return false; });
        list.Print();
    }
    EXPECT_TRUE(list.messages.empty());
}

// The dialog offers a page range and a file named after the project; the
// PDF holds the pages asked for, and a file that cannot be written is said.
TEST(ListPrint, ThePageRangeIsPrintedIntoTheSuggestedFileAndAFailedFileIsSaid)
{
    const QString folder = NewTempFolder();
    // 150 series produce enough pages for a range to be meaningful. The project path gives the
    // suggested file its name.
    PrintedList list(150);
    list.doc.SetProjectPath(folder + u"/Bridge.zvm"_s);
    const auto printTo = [&](const QString &typed, int from, int to) {
        QString suggested;
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *printers = dialog->findChild<QComboBox *>(u"printers"_s);
            QTest::keyClick(printers, Qt::Key_End);
            auto *file = dialog->findChild<QLineEdit *>(u"filename"_s);
            // The file field is read before anything is typed, so printTo returns the name the
            // dialog itself offered.
            suggested = file->text();
            if (!typed.isEmpty()) {
                QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(file, typed);
            }
            if (from > 0) {
                auto *range = dialog->findChild<QRadioButton *>(u"printRange"_s);
                ASSERT_TRUE(range->isEnabled());
                range->click();
                auto *fromBox = dialog->findChild<QSpinBox *>(u"from"_s);
                auto *toBox = dialog->findChild<QSpinBox *>(u"to"_s);
                // The "to" box is set before the "from" box.
                toBox->setValue(to);
                fromBox->setValue(from);
            }
            // The dialog asks before it replaces a file.
            QTimer::singleShot(0, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    box->button(QMessageBox::Yes)->click();
                }
            });
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        list.Print();
        return suggested;
    };
    const QString pdf = folder + u"/Bridge.pdf"_s;
    EXPECT_EQ(printTo({}, 0, 0), pdf);
    const int all = PdfPages(pdf);
    ASSERT_GE(all, 3);
    EXPECT_TRUE(list.messages.empty());

    // Printing page 2 alone replaces the file with a single page. That page carries its number in
    // one of two footer forms.
    printTo({}, 2, 2);
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(PdfText(pdf).contains(u"2 / %1"_s.arg(all)) || PdfText(pdf).contains(u"Page 2"_s))
        << PdfText(pdf).toStdString();
    EXPECT_TRUE(list.messages.empty());

    // Writes to /dev/full fail, so the message reports the file by the path that was typed.
    printTo(u"/dev/full"_s, 0, 0);
    ASSERT_EQ(list.messages.size(), 1u);
    EXPECT_EQ(list.messages[0].first, IdsPrintFailedOn);
    EXPECT_EQ(list.messages[0].second, u"The list could not be printed to \"/dev/full\"."_s);
}
