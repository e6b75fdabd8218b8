#pragma once

#include "update/FtpListing.h"
#include "update/UpdateSettings.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

typedef void CURL;

// One connection to the update server, on libcurl: log in, change into a
// folder, list it and read files from it. Failures become texts (and, when
// asked, error boxes). Used by one thread at a time; a long operation stops
// soon after the abort flag is raised from another thread.
class CFtpHelper
{
public:
    // Why the last Connect failed.
    enum NFailure {
        FailNone,
        FailNoServer, // no host configured
        FailSession,  // 25005
        FailConnect,  // connection or log-in: curl's text and 25006
        FailPwd,      // 25003
        FailFolder,   // 25004: the server was reached, the folder is not there
    };

    explicit CFtpHelper(SUpdateSettings settings = SUpdateSettings::Load());
    ~CFtpHelper();
    CFtpHelper(const CFtpHelper &) = delete;
    CFtpHelper &operator=(const CFtpHelper &) = delete;

    // Shown errors are posted to the UI thread (never waited for), so a
    // helper on a worker thread cannot block a UI thread that joins it; none
    // is shown for a connect ended by the abort flag.
    void SetShowErrors(bool show) { m_showErrors = show; }
    bool ShowErrors() const { return m_showErrors; }
    // Read in curl's progress callback; null for none.
    void SetAbortFlag(const std::atomic<bool> *abort) { m_abort = abort; }

    // Logs in and changes into `folder` ("/"-separated, relative to the
    // log-in folder); a live connection is dropped first.
    bool Connect(const QString &user, const QString &password, const QString &folder);
    // Connect with the configured account into "./ZvUpgrade/<folder>/"; an
    // empty folder means the product name.
    bool OpenUpdateFolder(const QString &folder = {});
    // True when connected and the server still answers; otherwise drops the
    // connection.
    bool IsConnected();
    void Disconnect();

    QString GetMessageText() const { return m_message; }
    NFailure LastFailure() const { return m_failure; }
    QString Folder() const { return m_folder; }

    // A listing longer than this is no update folder's: its reading ends
    // with a failure.
    static constexpr qsizetype MaxListingBytes = 8 * 1024 * 1024;

    // The files of the current folder whose names match `pattern` (exact
    // case), by MLSD, or NLST and SIZE where the server lacks MLSD. The
    // listing is read line by line as it arrives, within the settings'
    // listing time.
    bool List(const QString &pattern, std::vector<SFtpEntry> &entries);

    // Reads a file of the current folder in binary mode, handing each piece
    // to `sink`; a sink returning false stops the transfer. `name` must be
    // a plain file name. It ends after the settings' download time.
    using Sink = std::function<bool(const char *data, std::size_t size)>;
    bool Read(const QString &name, const Sink &sink);
    // Reads at most `limit` bytes of a file, within the listing time; what
    // is beyond is not fetched.
    bool ReadSmall(const QString &name, qsizetype limit, QByteArray &bytes);

    // After a failed List or Read: curl's code and text, and whether the
    // abort flag ended it.
    int LastCode() const { return m_lastCode; }
    QString LastErrorText() const { return m_lastError; }
    bool WasAborted() const;

    // libcurl's own code for "aborted by callback", for callers comparing.
    static int AbortedCode();

private:
    bool EnsureHandle();
    void Prepare(const QString &url);
    int Perform();
    QString FolderUrl() const;
    QString FileUrl(const QString &name) const;
    bool Fail(NFailure failure, const QString &text);
    bool ListMlsd(const QString &pattern, std::vector<SFtpEntry> &entries, bool &unsupported);
    bool ListNlst(const QString &pattern, std::vector<SFtpEntry> &entries);
    // A time limit of 0 leaves only the low-speed limit.
    bool Transfer(const QString &url, bool dirListOnly, const char *customRequest, const Sink &sink,
                  int timeLimitSeconds);
    // The folder's MLSD answer, or its NLST answer (`names`), line by line.
    bool TransferListing(bool names, const CListingLines::LineFn &line);
    bool ReadWithin(const QString &name, const Sink &sink, int timeLimitSeconds);

    static int ProgressCallback(void *self, long long, long long, long long, long long);
    static std::size_t DiscardCallback(char *data, std::size_t size, std::size_t count, void *);
    static std::size_t WriteCallback(char *data, std::size_t size, std::size_t count, void *sink);

    SUpdateSettings m_settings;
    CURL *m_curl = nullptr;
    bool m_connected = false;
    bool m_showErrors = true;
    bool m_noMlsd = false;
    const std::atomic<bool> *m_abort = nullptr;
    QString m_user;
    QString m_password;
    QString m_folder;
    QString m_message;
    NFailure m_failure = FailNone;
    int m_lastCode = 0;
    QString m_lastError;
    char m_errorBuffer[256] = {};
};
