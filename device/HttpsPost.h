#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace Device {

// One synchronous HTTPS POST. Certificates and host names are always
// verified; the connection must be made within 10 s and the whole exchange
// end within 30 s. Only https addresses are followed.
struct SHttpsReply
{
    bool ok = false; // a reply came (any status)
    long status = 0;
    QByteArray body;
};

// Ends the requests that watch it, from any thread, at once: a request
// waiting for the network is woken, and later ones do not start.
class CHttpsAbort
{
public:
    void Abort();
    bool Aborted() const { return m_aborted.load(); }

private:
    friend class CHttpsAbortWatch;
    std::atomic<bool> m_aborted{false};
    std::mutex m_mutex;
    void *m_waiting = nullptr; // the request waiting now
};

// headers: "Name: value" lines. caFile: the certificate authorities to
// trust, empty for the system's. abort: when given, ends the request (no
// reply) once raised.
SHttpsReply HttpsPost(const QString &url, const QByteArray &body, const QStringList &headers,
                      const QString &caFile = {}, CHttpsAbort *abort = nullptr);

} // namespace Device
