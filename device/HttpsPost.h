#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Device {

// One synchronous HTTPS POST. Certificates and host names are always
// verified; the connection must be made within 10 s and the whole exchange
// end within 30 s. Only https addresses are followed.
struct SHttpsReply {
    bool ok = false;   // a reply came (any status)
    long status = 0;
    QByteArray body;
};

// headers: "Name: value" lines. caFile: the certificate authorities to
// trust, empty for the system's.
SHttpsReply HttpsPost(const QString &url, const QByteArray &body, const QStringList &headers,
                      const QString &caFile = {});

} // namespace Device
