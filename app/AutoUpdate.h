#pragma once

#include "update/InstallerSearch.h"
#include "update/UpdateSettings.h"

#include <QPointer>
#include <QWizard>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CFtpHelper;
class CPageDownload;
class CPageSearch;

// The application's self-update: a quiet check at start that posts the
// newest installer version above the running one, and a two-page wizard
// that finds an installer and downloads it into the user's download folder.
// The downloaded file is never run: the wizard says where it is and opens
// its folder.
class CAutoUpdate : public QWizard
{
public:
    enum { PageSearchId = 0, PageDownloadId = 1 };

    // `notifyWindow` receives the start-time report.
    explicit CAutoUpdate(QObject *notifyWindow, QWidget *parent = nullptr,
                         SUpdateSettings settings = SUpdateSettings::Load());
    ~CAutoUpdate() override;

    // Starts the start-time check; it posts `messageId` with the version
    // (all zero: nothing newer) and nothing when the server is not reached.
    bool StartCheck(unsigned messageId);
    // Stops the check and waits for its thread.
    void StopCheck();

    // Shows the wizard; true when an installer was downloaded completely.
    // A required update first compares the computer's DNS domain with the
    // maker's and does nothing on the maker's own computers.
    bool Run(bool requiredUpdate, bool showErrors, bool quiet);

    bool Connect(QString &error);
    void CloseFtp();

    // Where downloads go; the user's download folder unless set.
    void SetDownloadFolder(const QString &folder) { m_downloadFolder = folder; }
    QString DownloadFolder() const;
    // Called when a required update ends the application (Cancel or Finish
    // on the search page); the application installs its closing.
    void SetCloseApplicationHook(std::function<void()> hook) { m_closeApplication = std::move(hook); }

    // For the pages.
    const SUpdateEnvironment &Environment() const { return m_environment; }
    bool RequiredUpdate() const { return m_required; }
    bool Quiet() const { return m_quiet; }
    const SSearchResult &SearchResult() const { return m_search; }
    bool DownloadCompleted() const { return m_downloadCompleted; }
    CPageSearch *SearchPage() const { return m_pageSearch; }
    CPageDownload *DownloadPage() const { return m_pageDownload; }

    // Runs `work` on the wizard's worker thread, then `done` on this
    // thread, unless the wizard was cancelled meanwhile.
    void RunTask(std::function<void()> work, std::function<void()> done);
    void StartSearch();
    void StartDownload();
    // Cancelling a running task: sets the abort flag and waits for it.
    void StopTask();

    void accept() override;
    void reject() override;

private:
    SSearchResult Search();
    void EndWizard(int result); // without closing the application

    SUpdateSettings m_settings;
    SUpdateEnvironment m_environment;
    std::unique_ptr<CFtpHelper> m_ftp;
    QPointer<QObject> m_notifyWindow;
    CPageSearch *m_pageSearch = nullptr;
    CPageDownload *m_pageDownload = nullptr;
    bool m_required = false;
    bool m_showErrors = true;
    bool m_quiet = false;
    bool m_downloadCompleted = false;
    bool m_ending = false;
    SSearchResult m_search;
    QString m_downloadFolder;
    std::function<void()> m_closeApplication;

    std::thread m_checkThread;
    std::atomic<bool> m_checkAbort{false};
    std::thread m_task;
    std::atomic<bool> m_taskAbort{false};
    std::shared_ptr<std::atomic<bool>> m_taskCancelled;
};
