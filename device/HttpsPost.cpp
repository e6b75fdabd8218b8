/*
 * Sends one HTTPS POST through libcurl and returns its status and body, and lets a CHttpsAbort end
 * it from another thread. HttpsPost checks the scheme, builds an easy handle with its headers and
 * options, and runs it through Perform, which drives a private multi handle in a poll loop. While
 * Perform waits, a CHttpsAbortWatch registers that multi handle in the abort under its mutex, so
 * Abort can wake the poll. Collect gathers the reply into the caller's body up to a size cap.
 */
#include "device/HttpsPost.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace Device {

namespace {

constexpr long kConnectTimeoutS = 10;
constexpr long kTimeoutS = 30;
// Replies larger than this are not the service's.
constexpr qsizetype kMaxReply = 4 * 1024 * 1024;

size_t Collect(char *data, size_t size, size_t count, void *user)
{
    auto *body = static_cast<QByteArray *>(user);
    const size_t bytes = size * count;
    // The check comes before the append, so the body never passes kMaxReply: with 4 MiB less 10
    // bytes held, a 16 KiB chunk is refused whole, curl reports a write error and HttpsPost clears
    // what was collected.
    if (body->size() + qsizetype(bytes) > kMaxReply) {
        return 0; // ends the transfer with an error
    }
    body->append(data, qsizetype(bytes));
    return bytes;
}

struct CurlFree
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MultiFree
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};

} // namespace

// Makes a running request known to its abort for as long as it waits.
class CHttpsAbortWatch
{
public:
    CHttpsAbortWatch(CHttpsAbort *abort, CURLM *multi) : m_abort(abort)
    {
        if (m_abort) {
            const std::lock_guard lock(m_abort->m_mutex);
            m_abort->m_waiting = multi;
        }
    }
    ~CHttpsAbortWatch()
    {
        if (m_abort) {
            const std::lock_guard lock(m_abort->m_mutex);
            m_abort->m_waiting = nullptr;
        }
    }
    CHttpsAbortWatch(const CHttpsAbortWatch &) = delete;
    CHttpsAbortWatch &operator=(const CHttpsAbortWatch &) = delete;

private:
    CHttpsAbort *m_abort;
};

void CHttpsAbort::Abort()
{
    m_aborted = true;
    // The flag is set before the lock is taken, so a request that registers later still sees it at
    // its first loop check. The lock stops the watch from clearing the handle, and so from freeing
    // it, while it is being woken.
    const std::lock_guard lock(m_mutex);
    if (m_waiting) {
        curl_multi_wakeup(static_cast<CURLM *>(m_waiting));
    }
}

namespace {

// Runs the transfer on a multi handle, so that an abort from another thread
// wakes its wait instead of waiting for curl's next progress call.
CURLcode Perform(CURL *curl, CHttpsAbort *abort)
{
    const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    // Stays CURLE_FAILED_INIT when perform or poll fails, or when no done message is read.
    CURLcode result = CURLE_FAILED_INIT;
    {
        // The watch's scope closes before the handle is removed and freed, so Abort never wakes a
        // handle that is gone.
        const CHttpsAbortWatch watch(abort, multi.get());
        for (;;) {
            if (abort && abort->Aborted()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                break;
            }
            if (running == 0) {
                int left = 0;
                while (const CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
                    if (message->msg == CURLMSG_DONE) {
                        result = message->data.result;
                    }
                }
                break;
            }
            // A wakeup from Abort or the 1000 ms limit returns here, so the abort flag is checked
            // at least once a second.
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

} // namespace

SHttpsReply HttpsPost(const QString &url, const QByteArray &body, const QStringList &headers, const QString &caFile,
                      CHttpsAbort *abort)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    SHttpsReply reply;
    // Any other scheme returns ok false before curl is touched.
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        return reply;
    }
    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        return reply;
    }
    std::unique_ptr<curl_slist, SlistFree> list;
    for (const QString &header : headers) {
        curl_slist *next = curl_slist_append(list.get(), header.toUtf8().constData());
        if (!next) {
            return reply;
        }
        // Once the list exists, curl_slist_append returns the same head. Resetting to the pointer
        // already held would free it, so ownership is released first.
        list.release();
        list.reset(next);
    }
    const QByteArray address = url.toUtf8();
    const QByteArray ca = caFile.toLocal8Bit();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutS);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy POSTFIELDS, so body must stay alive until Perform returns; the caller's
    // reference lasts that long.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    if (Perform(c, abort) != CURLE_OK) {
        reply.body.clear();
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.ok = true;
    return reply;
}

} // namespace Device
