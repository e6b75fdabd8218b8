/*
 * Drives the self-update. A background check thread lists the update server and posts the version
 * ChooseInstaller picks to a window. The wizard runs search and download as tasks on one worker
 * thread, and their completion steps come back to the UI thread. The check and the tasks share one
 * FTP helper, so Run stops the check before showing the wizard, and each task first stops the
 * previous one. Cancelling sets the abort flag handed to the FTP helper and marks the task
 * cancelled, so its completion step is skipped.
 */
#include "app/AutoUpdate.h"

#include "app/PageDownload.h"
#include "app/PageSearch.h"
#include "platform/AppMessages.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "update/FtpHelper.h"
#include "update/InstallerDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

CAutoUpdate::CAutoUpdate(QObject *notifyWindow, QWidget *parent, SUpdateSettings settings)
    : QWizard(parent), m_settings(std::move(settings)), m_environment(UpdateEnvironment()),
      m_ftp(std::make_unique<CFtpHelper>(m_settings)), m_notifyWindow(notifyWindow),
      m_closeApplication([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); })
{
    setWindowTitle(LoadPlatformString(IdsZevrak));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::NextButton, LoadPlatformString(IdsUpdateWizardNext));
    setButtonText(QWizard::CommitButton, LoadPlatformString(IdsUpdateWizardNext));
    setButtonText(QWizard::BackButton, LoadPlatformString(IdsUpdateWizardBack));
    setButtonText(QWizard::CancelButton, LoadPlatformString(IdsUpdateWizardCancel));
    setButtonText(QWizard::FinishButton, LoadPlatformString(IdsUpdateWizardFinish));
    m_pageSearch = new CPageSearch(this);
    m_pageDownload = new CPageDownload(this);
    setPage(PageSearchId, m_pageSearch);
    setPage(PageDownloadId, m_pageDownload);
}

CAutoUpdate::~CAutoUpdate()
{
    // Both threads are joined here; destroying a std::thread that is still joinable would
    // terminate the program.
    StopTask();
    StopCheck();
}

QString CAutoUpdate::DownloadFolder() const
{
    if (!m_downloadFolder.isEmpty()) {
        return m_downloadFolder;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

bool CAutoUpdate::StartCheck(unsigned messageId)
{
    // Only one check runs at a time. A finished thread that has not been joined also refuses a new
    // check until StopCheck joins it.
    if (m_checkThread.joinable()) {
        return false;
    }
    m_checkAbort = false;
    QObject *notify = m_notifyWindow.data();
    const CVersion running = m_environment.runningVersion;
    // running and notify are copied into the thread, while m_ftp and m_checkAbort are reached
    // through this, so the object must outlive the thread; the destructor's StopCheck waits for
    // it.
    m_checkThread = std::thread([this, notify, messageId, running] {
        try {
            // Errors stay silent while connecting; Connect sets them back to m_showErrors after
            // the open attempt, whether or not it succeeded.
            m_ftp->SetShowErrors(false);
            m_ftp->SetAbortFlag(&m_checkAbort);
            QString error;
            std::vector<SFtpEntry> entries;
            // A failed connection, a failed listing or an abort posts nothing at all.
            if (!Connect(error) || !m_ftp->List(QStringLiteral("*"), entries) || m_checkAbort) {
                CloseFtp();
                return;
            }
            const SInstallerChoice choice = ChooseInstaller(entries, running, false, {});
            // When no installer is chosen, 0 is packed, which the receiver takes as nothing newer.
            const TVersionMessage packed = PackVersionMessage(choice.name.isEmpty() ? 0 : choice.version.Value());
            PostAppMessage(notify, messageId, packed.wParam, packed.lParam);
            CloseFtp();
        } catch (...) {
            CloseFtp();
        }
    });
    return true;
}

void CAutoUpdate::StopCheck()
{
    if (m_checkThread.joinable()) {
        m_checkAbort = true;
        m_checkThread.join();
    }
    m_checkAbort = false;
}

bool CAutoUpdate::Connect(QString &error)
{
    error.clear();
    // An open connection is reused as it is, so the download after a search runs over the search's
    // connection.
    if (!m_ftp->IsConnected()) {
        const bool connected = m_ftp->OpenUpdateFolder();
        m_ftp->SetShowErrors(m_showErrors);
        if (!connected) {
            error = m_ftp->GetMessageText();
            return false;
        }
    }
    return true;
}

void CAutoUpdate::CloseFtp()
{
    m_ftp->Disconnect();
}

bool CAutoUpdate::Run(bool requiredUpdate, bool showErrors, bool quiet)
{
    // For a required update, a computer whose DNS domain matches the configured one (ignoring
    // case) skips the wizard and reports no download.
    if (requiredUpdate && m_environment.dnsDomain && !m_settings.dnsDomain.isEmpty()) {
        const QString domain = m_environment.dnsDomain();
        if (!domain.isEmpty() && domain.compare(m_settings.dnsDomain, Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    // The check thread is stopped first because it uses the same FTP helper and abort-flag slot as
    // the wizard's tasks.
    StopCheck();
    m_required = requiredUpdate;
    m_showErrors = showErrors;
    m_quiet = quiet;
    m_downloadCompleted = false;
    m_ending = false;
    // Results of an earlier run are cleared, so a reopened wizard starts without them.
    m_search = {};
    m_ftp->SetShowErrors(showErrors);
    restart();
    exec();
    StopTask();
    CloseFtp();
    return m_downloadCompleted;
}

void CAutoUpdate::RunTask(std::function<void()> work, std::function<void()> done)
{
    // Only one task runs at a time: the previous one is aborted and joined before the abort flag
    // is reset for the new one.
    StopTask();
    m_taskAbort = false;
    // Each task gets its own cancelled flag, shared with its queued completion, so StopTask can
    // skip exactly that task's done step even after it was posted.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_taskCancelled = cancelled;
    m_ftp->SetAbortFlag(&m_taskAbort);
    m_task = std::thread([this, work = std::move(work), done = std::move(done), cancelled] {
        work();
        PostCall(this, [done, cancelled] {
            if (!*cancelled) {
                done();
            }
        });
    });
}

void CAutoUpdate::StopTask()
{
    if (m_task.joinable()) {
        m_taskAbort = true;
        *m_taskCancelled = true;
        m_task.join();
    }
}

SSearchResult CAutoUpdate::Search()
{
    SSearchResult result;
    if (!Connect(result.error)) {
        result.outcome = SSearchResult::ConnectFailed;
        return result;
    }
    const CVersion running = m_environment.runningVersion;
    if (m_required) {
        // A required update first reads the allowed version range. Failing with no error text
        // means NoLimits, which StartSearch treats like an allowed running version.
        if (!ReadUpdateVersionLimits(*m_ftp, m_environment.productName, m_showErrors, result.range, result.error)) {
            result.outcome = result.error.isEmpty() ? SSearchResult::NoLimits : SSearchResult::LimitsFailed;
            return result;
        }
        // A running version inside the range, such as 3.2 between 3.0 and 3.5, needs no update.
        if (result.range.minimum <= running && running <= result.range.maximum) {
            result.outcome = SSearchResult::RunningAllowed;
            return result;
        }
    }
    std::vector<SFtpEntry> entries;
    if (!m_ftp->List(QStringLiteral("*"), entries)) {
        result.outcome = SSearchResult::ListFailed;
        result.error = m_ftp->LastErrorText();
        return result;
    }
    result.choice = ChooseInstaller(entries, running, m_required, result.range);
    result.outcome = SSearchResult::Searched;
    return result;
}

void CAutoUpdate::StartSearch()
{
    // The worker writes m_search before done is posted, and done reads it only afterwards, on this
    // thread.
    RunTask([this] { m_search = Search(); },
            [this] {
                const SSearchResult::NOutcome outcome = m_search.outcome;
                if (outcome == SSearchResult::NoLimits || outcome == SSearchResult::RunningAllowed) {
                    EndWizard(QDialog::Rejected); // the running version may be used
                    return;
                }
                m_pageSearch->ShowResult();
                // A quiet, optional search that finds no installer closes the wizard right after
                // showing the result.
                if (m_quiet && !m_required && outcome == SSearchResult::Searched && m_search.choice.name.isEmpty()) {
                    EndWizard(QDialog::Rejected);
                }
            });
}

void CAutoUpdate::StartDownload()
{
    struct Outcome
    {
        CInstallerDownload::NResult result = CInstallerDownload::Failed;
        QString path;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    const SInstallerChoice choice = m_search.choice;
    QPointer<CPageDownload> page = m_pageDownload;
    const QString folder = DownloadFolder();
    RunTask(
        [this, outcome, choice, page, folder] {
            CInstallerDownload download(*m_ftp, folder);
            int lastPercent = -1;
            std::uint64_t lastShown = 0;
            outcome->result =
                download.Fetch(choice.name, choice.size, m_taskAbort, [&](std::uint64_t written, std::uint64_t total) {
                    // Progress is posted only when the whole percent or the hundredths count
                    // changes. For 1 048 600 of 10 486 000 bytes, percent is 10 and shown is 1 048
                    // 600 / 10486 = 100.
                    const int percent = int(double(written) / double(total) * 100);
                    // Hundredths of a megabyte, as the amount line shows them.
                    const std::uint64_t shown = written / 10486;
                    if (percent == lastPercent && shown == lastShown) {
                        return;
                    }
                    lastPercent = percent;
                    lastShown = shown;
                    // Progress reaches the page through PostCall; the worker never calls the
                    // widget directly.
                    PostCall(page, [page, written, total] { page->ShowProgress(written, total); });
                });
            outcome->path = download.Path();
            outcome->error = download.ErrorText();
            // The connection is closed on the worker once the transfer ends, whatever the outcome.
            CloseFtp();
        },
        [this, outcome] {
            switch (outcome->result) {
            case CInstallerDownload::Done:
                m_downloadCompleted = true;
                m_pageDownload->ShowSaved(outcome->path);
                ShellOpen(QFileInfo(outcome->path).absolutePath());
                break;
            case CInstallerDownload::Failed: m_pageDownload->ShowError(outcome->error); break;
            // Aborted leaves the page as it is.
            case CInstallerDownload::Aborted: break;
            }
        });
}

void CAutoUpdate::EndWizard(int result)
{
    // m_ending stays set until the next Run, so a later accept or reject does not close the
    // application.
    m_ending = true;
    CloseFtp();
    QWizard::done(result);
}

void CAutoUpdate::accept()
{
    StopTask();
    CloseFtp();
    // Leaving closes the application only from the search page of a required update, when the
    // wizard was not ended through EndWizard and a hook is set.
    if (currentId() == PageSearchId && m_required && !m_ending && m_closeApplication) {
        m_closeApplication();
    }
    QWizard::accept();
}

void CAutoUpdate::reject()
{
    StopTask();
    CloseFtp();
    if (currentId() == PageSearchId && m_required && !m_ending && m_closeApplication) {
        m_closeApplication();
    }
    QWizard::reject();
}
