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
    if (body->size() + qsizetype(bytes) > kMaxReply) {
        return 0; // ends the transfer with an error
    }
    body->append(data, qsizetype(bytes));
    return bytes;
}

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

SHttpsReply HttpsPost(const QString &url, const QByteArray &body, const QStringList &headers, const QString &caFile)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    SHttpsReply reply;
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
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(c) != CURLE_OK) {
        reply.body.clear();
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.ok = true;
    return reply;
}

} // namespace Device
