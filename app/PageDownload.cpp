/*
 * Shows the download of the installer the search chose. initializePage resets the labels and
 * starts the transfer, ShowProgress fills the bar, and ShowSaved or ShowError end it. Once either
 * end has run, m_done makes isComplete true and stops later progress reports; the getters read
 * back what the widgets show.
 */
#include "app/PageDownload.h"

#include "app/AutoUpdate.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CPageDownload::CPageDownload(CAutoUpdate *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(LoadPlatformString(IdsUpdateDownloading));
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_amount = new QLabel(this);
    m_amount->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_bar);
    layout->addWidget(m_amount);
    layout->addStretch();
}

void CPageDownload::initializePage()
{
    // The page is reset and marked incomplete before the download starts, so the wizard's button
    // stays disabled until ShowSaved or ShowError runs.
    m_done = false;
    m_title->setText(FormatTableText(LoadPlatformString(IdsDownloadingFile), {m_sheet->SearchResult().choice.name}));
    m_bar->setValue(0);
    m_bar->show();
    m_amount->setText(QStringLiteral("0"));
    m_amount->show();
    Q_EMIT completeChanged();
    m_sheet->StartDownload();
}

void CPageDownload::ShowProgress(std::uint64_t written, std::uint64_t total)
{
    // Reports after the end are dropped, and a zero total is skipped so it is never divided by.
    if (m_done || total == 0) {
        return;
    }
    // Example: 5 MiB of 20 MiB written gives 25 percent, and an amount of 5242880 / 1048576 =
    // 5.00.
    m_bar->setValue(int(double(written) / double(total) * 100));
    const float megabytes = float(written) / float(1 << 20);
    const QString text =
        FormatTableText(LoadPlatformString(IdsMBDownloaded), {QString::asprintf("%0.2f", double(megabytes))});
    // The text has two decimals, so many reports in a row give the same string; the label is set
    // only when it changes.
    if (text != m_amount->text()) {
        m_amount->setText(text);
    }
}

void CPageDownload::ShowSaved(const QString &path)
{
    m_bar->setValue(100);
    m_amount->hide();
    // The table text carries CR LF, which is turned into plain line feeds for the label.
    m_title->setText(FormatTableText(LoadPlatformString(IdsInstallerWasSavedAs),
                                     {QDir::toNativeSeparators(path), m_sheet->Environment().productName})
                         .replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_done = true;
    Q_EMIT completeChanged();
}

void CPageDownload::ShowError(const QString &text)
{
    m_title->setText(text);
    m_amount->hide();
    m_bar->hide();
    m_done = true;
    Q_EMIT completeChanged();
}

QString CPageDownload::TitleText() const
{
    return m_title->text();
}

QString CPageDownload::AmountText() const
{
    return m_amount->text();
}

int CPageDownload::Percent() const
{
    return m_bar->value();
}
