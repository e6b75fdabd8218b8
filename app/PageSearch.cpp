/*
 * Runs the update search and reports its outcome. initializePage clears the labels, marks the page
 * incomplete and starts the search. When the search ends, ShowResult picks the texts from the
 * search result and the required flag and passes them to ShowFinal, which marks the page done and
 * moves the default and focus to the button that goes on. nextId leads to the download page only
 * once a search has found an installer; otherwise it ends the wizard.
 */
#include "app/PageSearch.h"

#include "app/AutoUpdate.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes word-wrapped, centred labels that always show their text as plain text, never as rich
// text.
QLabel *CentredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Table texts carry CR LF; a label wants plain line feeds.
QString Fill(StringId id, const QStringList &args)
{
    return FormatTableText(LoadPlatformString(id), args).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

CPageSearch::CPageSearch(CAutoUpdate *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(LoadPlatformString(IdsSearchingUpdates));
    setCommitPage(true); // no way back from the download
    m_title = CentredLabel(this);
    m_status = CentredLabel(this);
    m_message = CentredLabel(this);
    // Reserves four lines of height for the message label.
    m_message->setMinimumHeight(m_message->fontMetrics().lineSpacing() * 4);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_status);
    layout->addWidget(m_message);
    layout->addStretch();
}

void CPageSearch::initializePage()
{
    m_done = false;
    m_title->setText(Fill(IdsSearchingUpdate, {m_sheet->Environment().productName}));
    m_title->show();
    m_status->setText(LoadPlatformString(IdsConnecting));
    m_status->show();
    m_message->hide();
    // Disables the wizard's onward button until ShowFinal marks the page done.
    Q_EMIT completeChanged();
    m_sheet->StartSearch();
}

int CPageSearch::nextId() const
{
    const SSearchResult &result = m_sheet->SearchResult();
    // Gives -1 while the search runs, after any failure and when no installer name was chosen,
    // which makes this the last page.
    const bool found = m_done && result.outcome == SSearchResult::Searched && !result.choice.name.isEmpty();
    return found ? CAutoUpdate::PageDownloadId : -1;
}

void CPageSearch::ShowFinal(const QString &status, const QString &message)
{
    m_title->hide();
    m_status->setText(status);
    // An empty status or message hides its label instead of leaving a blank line.
    m_status->setVisible(!status.isEmpty());
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_done = true;
    // The wizard lays out Next or Finish only when told: nextId changed.
    setFinalPage(false);
    Q_EMIT completeChanged();
    // Only Cancel was enabled during the search, so the focus sits there and
    // Enter would press it: hand both to the button that goes on.
    if (QWizard *sheet = wizard()) {
        // A commit page shows a Commit button instead of Next, so that is the button when nextId
        // leads on; otherwise it is Finish.
        QAbstractButton *onward = sheet->button(nextId() != -1 ? QWizard::CommitButton : QWizard::FinishButton);
        if (auto *push = qobject_cast<QPushButton *>(onward); push && push->isEnabled()) {
            push->setDefault(true);
            push->setFocus(Qt::OtherFocusReason);
        }
    }
}

void CPageSearch::ShowResult()
{
    const SSearchResult &result = m_sheet->SearchResult();
    const QString product = m_sheet->Environment().productName;
    const CVersion running = m_sheet->Environment().runningVersion;
    const bool required = m_sheet->RequiredUpdate();
    const QString broken = Fill(IdsItNotPossibleRun, {product, product});
    switch (result.outcome) {
    case SSearchResult::ConnectFailed:
    // Connection and list failures show the error, and add that the product cannot run only when
    // the update is required; a failed range read always adds it.
    case SSearchResult::ListFailed: ShowFinal(result.error, required ? broken : QString()); return;
    case SSearchResult::LimitsFailed: ShowFinal(result.error, broken); return;
    case SSearchResult::NoLimits:
    case SSearchResult::RunningAllowed: return; // the wizard ends
    case SSearchResult::Searched: break;
    }
    // The range only matters for a required update; otherwise neither flag is set and the texts
    // say just whether a newer version was found.
    const bool aboveMax = required && running > result.range.maximum;
    const bool belowMin = required && running < result.range.minimum;
    const SInstallerChoice &choice = result.choice;
    QString text;
    // With an installer chosen, the text names its version. Without one, it names the bound of the
    // range that the running version breaks, or says there is no update.
    if (!choice.name.isEmpty()) {
        const QString found = choice.version.ToString(3);
        text = aboveMax   ? Fill(IdsRunPreviousVersionV, {product, found, product})
               : belowMin ? Fill(IdsRunLeastVersionVMust, {product, found, product})
                          : Fill(IdsFoundNewerVersionServer, {product, found, running.ToString(3)});
    } else {
        text = aboveMax   ? Fill(IdsRunPreviousVersionVMust, {product, result.range.maximum.ToString(3), product})
               : belowMin ? Fill(IdsRunLeastVersionV, {product, result.range.minimum.ToString(3), product})
                          : Fill(IdsThereNoUpdateAvailable, {product});
    }
    // Without a status, the whole result goes in the message.
    ShowFinal(QString(), text);
}

QString CPageSearch::TitleText() const
{
    // isVisibleTo checks the label relative to the page, so the getter gives the same answer while
    // the page itself is hidden; a hidden title reads as empty.
    return m_title->isVisibleTo(this) ? m_title->text() : QString();
}

QString CPageSearch::StatusText() const
{
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

QString CPageSearch::MessageText() const
{
    // Unlike the other getters, this one returns the text while the label is hidden too;
    // MessageVisible tells whether it shows.
    return m_message->text();
}

bool CPageSearch::MessageVisible() const
{
    return m_message->isVisibleTo(this);
}
