#include "app/AboutDlg.h"

#include "platform/StringTable.h"
#include "streams/FileVersionInfo.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr unsigned IdCaption = 4171;
constexpr unsigned IdVersion = 4172;
constexpr unsigned IdRelease = 4173;
constexpr unsigned IdBuild = 4174;
} // namespace

CAboutDlg::CAboutDlg(QWidget *parent, const CFileVersionInfo &exe, const CFileVersionInfo &language) : QDialog(parent)
{
    setWindowTitle(LoadResString(IdCaption));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(this);
    auto *inner = new QVBoxLayout(group);
    layout->addWidget(group);
    if (!exe.GetFileVersion().isEmpty()) {
        group->setTitle(exe.GetFileDescription());
        inner->addWidget(new QLabel(QStringLiteral("%1 %2.%3")
                                        .arg(LoadResString(IdVersion))
                                        .arg(exe.GetProductVersionWord(3))
                                        .arg(exe.GetProductVersionWord(2)),
                                    group));
        inner->addWidget(
            new QLabel(QStringLiteral("%1 %2").arg(LoadResString(IdRelease)).arg(exe.GetProductVersionWord(1)), group));
        inner->addWidget(
            new QLabel(QStringLiteral("%1 %2").arg(LoadResString(IdBuild)).arg(exe.GetProductVersionWord(0)), group));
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
