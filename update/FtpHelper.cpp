/*
 * Talks FTP to the update server through one libcurl easy handle. Connect logs in and checks the
 * target folder with a body-less request. List, Read and the other transfers then build each
 * request afresh through Prepare, which resets the handle and sets every option, and run it
 * through Perform, which records the last curl code and error text for callers. Fail records why a
 * connect failed, drops the handle and may post an error box. An optional shared abort flag is
 * polled by the progress callback, so any wait ends soon after the flag is raised.
 */
#include "update/FtpHelper.h"

#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "update/UpdateNames.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

constexpr long ConnectTimeoutSeconds = 10;
// A transfer slower than one byte a second for this long is given up.
constexpr long LowSpeedSeconds = 30;
constexpr long ResponseTimeoutSeconds = 30;

const QString kUpdateRoot = QStringLiteral("./ZvUpgrade/");

// call_once makes the global setup run a single time, even when helpers on several worker threads
// make their first handle together.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A command list for CURLOPT_QUOTE, freed with the object.
class CommandList
{
public:
    // The list must outlive the Perform that uses it, so Connect and IsConnected keep one on the
    // stack around the request.
    explicit CommandList(const char *command) : m_list(curl_slist_append(nullptr, command)) {}
    ~CommandList() { curl_slist_free_all(m_list); }
    CommandList(const CommandList &) = delete;
    CommandList &operator=(const CommandList &) = delete;
    curl_slist *get() const { return m_list; }

private:
    curl_slist *m_list;
};

} // namespace

CFtpHelper::CFtpHelper(SUpdateSettings settings) : m_settings(std::move(settings)) {}

CFtpHelper::~CFtpHelper()
{
    Disconnect();
}

// Gives callers curl's abort code without their including the curl header.
int CFtpHelper::AbortedCode()
{
    return CURLE_ABORTED_BY_CALLBACK;
}

bool CFtpHelper::WasAborted() const
{
    return m_lastCode == CURLE_ABORTED_BY_CALLBACK;
}

bool CFtpHelper::EnsureHandle()
{
    // The handle is made lazily; Disconnect nulls it, so the next Connect starts from a new
    // handle.
    if (!m_curl) {
        InitCurlOnce();
        m_curl = curl_easy_init();
    }
    return m_curl != nullptr;
}

QString CFtpHelper::FolderUrl() const
{
    QString host = m_settings.host;
    for (const char *scheme : {"ftps://", "ftp://"}) {
        if (host.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            host = host.mid(qstrlen(scheme));
        }
    }
    while (host.endsWith(QLatin1Char('/'))) {
        host.chop(1);
    }
    QString url = QStringLiteral("ftp://%1:%2/").arg(host).arg(m_settings.port);
    // Empty and "." segments are dropped, and every other segment is percent-encoded, so a space
    // in a folder name becomes %20.
    for (const QString &segment : m_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment != QLatin1String(".")) {
            url += QString::fromLatin1(QUrl::toPercentEncoding(segment)) + QLatin1Char('/');
        }
    }
    return url;
}

QString CFtpHelper::FileUrl(const QString &name) const
{
    return FolderUrl() + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void CFtpHelper::Prepare(const QString &url)
{
    // The reset clears NOBODY, QUOTE, DIRLISTONLY, CUSTOMREQUEST and the previous sink, so no
    // option carries over from one request to the next.
    curl_easy_reset(m_curl);
    const bool tls = m_settings.host.startsWith(QLatin1String("ftps://"), Qt::CaseInsensitive);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.toUtf8().constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
    if (tls) {
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
    // MULTICWD makes curl change into the folder one segment at a time, which is what lets a
    // missing folder show up as refused access in Connect.
    curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, ResponseTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, LowSpeedSeconds);
    // Short requests (log-in, SIZE) end like a listing, whatever the pace of
    // the server's answers; a transfer sets its own limit.
    if (m_settings.listingSeconds > 0) {
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, long(m_settings.listingSeconds));
    }
    // NOSIGNAL is required because requests run on worker threads. NOPROGRESS 0 switches on the
    // progress callback that polls the abort flag.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &CFtpHelper::ProgressCallback);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Without a sink of its own a request's body (and the headers curl
    // makes up for SIZE) would go to stdout.
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CFtpHelper::DiscardCallback);
}

int CFtpHelper::Perform()
{
    // Cleared first, so a failure that curl leaves without detail does not report an older
    // message; curl's generic text for the code is used instead.
    m_errorBuffer[0] = 0;
    const CURLcode code = curl_easy_perform(m_curl);
    m_lastCode = code;
    m_lastError =
        code == CURLE_OK ? QString() : QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code));
    return code;
}

int CFtpHelper::ProgressCallback(void *self, long long, long long, long long, long long)
{
    const auto *helper = static_cast<const CFtpHelper *>(self);
    // A nonzero return makes curl end the request with CURLE_ABORTED_BY_CALLBACK; with no flag set
    // up, requests are never aborted here.
    return helper->m_abort && helper->m_abort->load() ? 1 : 0;
}

std::size_t CFtpHelper::DiscardCallback(char *, std::size_t size, std::size_t count, void *)
{
    return size * count;
}

std::size_t CFtpHelper::WriteCallback(char *data, std::size_t size, std::size_t count, void *sink)
{
    const std::size_t bytes = size * count;
    // Returning fewer bytes than offered makes curl stop with CURLE_WRITE_ERROR, which is how a
    // sink refuses further data.
    return (*static_cast<const Sink *>(sink))(data, bytes) ? bytes : 0;
}

bool CFtpHelper::Fail(NFailure failure, const QString &text)
{
    // Always returns false, so callers can return Fail(...) directly; the handle is dropped, and
    // the next Connect starts afresh.
    Disconnect();
    m_failure = failure;
    m_message = text;
    // A connect the user cancelled is no error to tell. The box is only
    // posted: this runs on a worker that the UI thread may be joining.
    const bool cancelled = (m_abort && m_abort->load()) || (failure == FailConnect && WasAborted());
    if (m_showErrors && !cancelled) {
        PostMessageBox(m_message, {}, MB_OK | MB_ICONERROR);
    }
    return false;
}

bool CFtpHelper::Connect(const QString &user, const QString &password, const QString &folder)
{
    // Any previous session is dropped first, along with its failure and message.
    Disconnect();
    m_failure = FailNone;
    m_message.clear();
    // A blank host fails as FailNoServer, which the update check counts as neither success nor
    // failure.
    if (m_settings.host.trimmed().isEmpty()) {
        return Fail(FailNoServer, LoadPlatformString(IdsFailedConnectFTPServer));
    }
    if (!EnsureHandle()) {
        return Fail(FailSession, LoadPlatformString(IdsFailedCreateInternetSession));
    }
    m_user = user;
    m_password = password;
    m_folder = folder;
    // Log in, ask for the current folder (a quote command, so that its
    // refusal is told apart), then change into the folder.
    const CommandList pwd("PWD");
    Prepare(FolderUrl());
    // NOBODY makes the request only log in, send the PWD quote and change folders, without any
    // listing.
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, pwd.get());
    const int code = Perform();
    switch (code) {
    case CURLE_OK: m_connected = true; return true;
    case CURLE_QUOTE_ERROR: return Fail(FailPwd, LoadPlatformString(IdsFailedConnectFTPServer));
    // CURLE_REMOTE_ACCESS_DENIED is returned when changing into the folder is refused, so it is
    // told apart as a missing folder.
    case CURLE_REMOTE_ACCESS_DENIED:
        return Fail(FailFolder, FormatTableText(LoadPlatformString(IdsDirectoryNotFoundFTP), {folder}));
    default:
        return Fail(FailConnect, m_lastError + QLatin1Char(' ') +
                                     FormatTableText(LoadPlatformString(IdsErrorCode), {QString::number(code)}));
    }
}

bool CFtpHelper::OpenUpdateFolder(const QString &folder)
{
    // An empty folder falls back to the product name; for example "00001a2b" opens
    // "./ZvUpgrade/00001a2b/".
    const QString name = folder.isEmpty() ? UpdateEnvironment().productName : folder;
    return Connect(m_settings.user, m_settings.password, kUpdateRoot + name + QLatin1Char('/'));
}

bool CFtpHelper::IsConnected()
{
    // A live-looking session is confirmed with the same body-less PWD request; any failure, or no
    // session at all, drops the handle.
    if (m_connected && m_curl) {
        const CommandList pwd("PWD");
        Prepare(FolderUrl());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, pwd.get());
        if (Perform() == CURLE_OK) {
            return true;
        }
    }
    Disconnect();
    return false;
}

void CFtpHelper::Disconnect()
{
    if (m_curl) {
        curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
    m_connected = false;
}

bool CFtpHelper::Transfer(const QString &url, bool dirListOnly, const char *customRequest, const Sink &sink,
                          int timeLimitSeconds)
{
    // Without a session nothing is sent, and the last code becomes CURLE_FAILED_INIT with the
    // connect-failure text.
    if (!m_connected || !m_curl) {
        m_lastCode = CURLE_FAILED_INIT;
        m_lastError = LoadPlatformString(IdsFailedConnectFTPServer);
        return false;
    }
    Prepare(url);
    if (dirListOnly) {
        curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
    }
    if (customRequest) {
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, customRequest);
    }
    // Overrides Prepare's listing limit; a limit of zero or below becomes 0, which curl takes as
    // no limit.
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, long(std::max(timeLimitSeconds, 0)));
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CFtpHelper::WriteCallback);
    // The sink is passed by address; it lives in the caller until Perform returns.
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
    return Perform() == CURLE_OK;
}

bool CFtpHelper::TransferListing(bool names, const CListingLines::LineFn &line)
{
    // Lines longer than the buffer, or listings beyond MaxListingBytes, stop the transfer through
    // the sink; the error text is then replaced with the listing-too-large message.
    CListingLines lines(MaxListingBytes, line);
    const Sink feed = [&lines](const char *data, std::size_t size) {
        return lines.Add(QByteArrayView(data, qsizetype(size)));
    };
    // Names only use NLST through DIRLISTONLY; otherwise MLSD is sent as a custom request. Both
    // are bounded by the listing time.
    if (!Transfer(FolderUrl(), names, names ? nullptr : "MLSD", feed, m_settings.listingSeconds)) {
        if (lines.Overflowed()) {
            m_lastError = LoadResString(IdsListingTooLarge);
        }
        return false;
    }
    // Finish runs only after a successful transfer.
    lines.Finish();
    return true;
}

bool CFtpHelper::ListMlsd(const QString &pattern, std::vector<SFtpEntry> &entries, bool &unsupported)
{
    std::vector<SFtpEntry> found;
    const bool listed = TransferListing(false, [&](QByteArrayView line) {
        std::optional<SFtpEntry> entry = ParseMlsdLine(line);
        if (entry && IsPlainFileName(entry->name) && MatchesPattern(entry->name, pattern)) {
            found.push_back(std::move(*entry));
        }
    });
    if (!listed) {
        // curl reports a refused listing command as CURLE_FTP_COULDNT_RETR_FILE, which List takes
        // as a sign that the server lacks MLSD.
        unsupported = m_lastCode == CURLE_FTP_COULDNT_RETR_FILE;
        return false;
    }
    // The caller's entries change only on success; lines that fail to parse, or are not plain
    // matching names, are skipped.
    entries = std::move(found);
    return true;
}

bool CFtpHelper::ListNlst(const QString &pattern, std::vector<SFtpEntry> &entries)
{
    // The names and their sizes together end within the listing time: a
    // server with many names or slow answers cannot stretch the check.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::max(m_settings.listingSeconds, 0));
    QStringList names;
    const bool listed = TransferListing(true, [&](QByteArrayView line) {
        const QString name = ParseNlstLine(line);
        if (!name.isEmpty() && IsPlainFileName(name) && MatchesPattern(name, pattern)) {
            names << name;
        }
    });
    if (!listed) {
        return false;
    }
    // For example, with a 30-second listing time and a listing that took 12 seconds, all SIZE
    // requests share the remaining 18000 ms. With no listing time set, they have no limit of their
    // own.
    for (const QString &name : names) {
        // SIZE answers for files only, which leaves folders out.
        Prepare(FileUrl(name));
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        if (m_settings.listingSeconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                m_lastCode = CURLE_OPERATION_TIMEDOUT;
                m_lastError = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
                return false;
            }
            curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, long(left.count()));
        }
        // A failed SIZE only skips that name, except an abort, which ends the whole listing.
        if (Perform() != CURLE_OK) {
            if (m_lastCode == CURLE_ABORTED_BY_CALLBACK) {
                return false;
            }
            continue;
        }
        curl_off_t size = -1;
        // A name whose size curl cannot report is left out.
        if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK && size >= 0) {
            entries.push_back({name, std::uint64_t(size)});
        }
    }
    // Cleared because skipped SIZE failures leave their codes behind, although the listing as a
    // whole succeeded.
    m_lastCode = CURLE_OK;
    m_lastError.clear();
    return true;
}

bool CFtpHelper::List(const QString &pattern, std::vector<SFtpEntry> &entries)
{
    // ListNlst appends, so the clearing here is what starts it from empty.
    entries.clear();
    if (!m_noMlsd) {
        bool unsupported = false;
        if (ListMlsd(pattern, entries, unsupported)) {
            return true;
        }
        if (!unsupported) {
            return false;
        }
        // Once MLSD is refused, every later List on this helper goes straight to NLST; any other
        // MLSD failure is returned as is.
        m_noMlsd = true;
    }
    return ListNlst(pattern, entries);
}

bool CFtpHelper::Read(const QString &name, const Sink &sink)
{
    return ReadWithin(name, sink, m_settings.downloadSeconds);
}

bool CFtpHelper::ReadWithin(const QString &name, const Sink &sink, int timeLimitSeconds)
{
    // A name that is not a plain file name is refused before any request, with CURLE_URL_MALFORMAT
    // as the last code.
    if (!IsPlainFileName(name)) {
        m_lastCode = CURLE_URL_MALFORMAT;
        m_lastError = QString::fromUtf8(curl_easy_strerror(CURLE_URL_MALFORMAT));
        return false;
    }
    return Transfer(FileUrl(name), false, nullptr, sink, timeLimitSeconds);
}

bool CFtpHelper::ReadSmall(const QString &name, qsizetype limit, QByteArray &bytes)
{
    bytes.clear();
    bool full = false;
    // For example, with limit 100 and chunks of 60 and 70 bytes: the first chunk fits whole; the
    // second appends 40 bytes, sets full and refuses. curl then ends with CURLE_WRITE_ERROR, which
    // counts as success here, with 100 bytes kept. A file of exactly limit bytes also ends this
    // way.
    const Sink collect = [&](const char *data, std::size_t size) {
        const qsizetype room = limit - bytes.size();
        bytes.append(data, std::min(room, qsizetype(size)));
        full = qsizetype(size) >= room;
        return !full;
    };
    return ReadWithin(name, collect, m_settings.listingSeconds) || (full && m_lastCode == CURLE_WRITE_ERROR);
}
