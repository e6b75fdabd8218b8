#include "app/AboutDlg.h"

#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/FileVersionInfo.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent, const CFileVersionInfo &exe, const CFileVersionInfo &language) : QDialog(parent)
{
    setWindowTitle(LoadResString(IdsAboutKardometerVada));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    auto *inner = new QVBoxLayout(group);
    layout->addWidget(group);
    if (!exe.GetFileVersion().isEmpty()) {
        group->setTitle(exe.GetFileDescription());
        // The product version is read as four words: words 3 and 2 form the dotted version, word 1
        // is the release and word 0 is the build. Words 3, 2, 1, 0 holding 4, 7, 12, 305 show
        // "4.7", release 12 and build 305.
        inner->addWidget(new QLabel(QStringLiteral("%1 %2.%3")
                                        .arg(LoadResString(IdsVersion))
                                        .arg(exe.GetProductVersionWord(3))
                                        .arg(exe.GetProductVersionWord(2)),
                                    group));
        inner->addWidget(new QLabel(
            QStringLiteral("%1 %2").arg(LoadResString(IdsRelease)).arg(exe.GetProductVersionWord(1)), group));
        inner->addWidget(
            new QLabel(QStringLiteral("%1 %2").arg(LoadResString(IdsBuild)).arg(exe.GetProductVersionWord(0)), group));
        const CFileVersionInfo &texts = language.GetFileVersion().isEmpty() ? exe : language;
        for (const QString &text : {texts.GetComments(), texts.GetLegalCopyright()}) {
            if (!text.isEmpty()) {
                inner->addWidget(new QLabel(text, group));
            }
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
