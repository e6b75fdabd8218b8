#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "update/UpdateSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A real FTP server (pyftpdlib) over a folder the test fills, on 127.0.0.1
// and a free port, with its own test account. Spawned, not forked, so that
// ThreadSanitizer runs see it.
class FtpServer
{
public:
    static constexpr const char *User = "tester";
    static constexpr const char *Password = "pw-for-tests";

    explicit FtpServer(QStringList options = {})
    {
        root = KvTest::NewTempFolder(QStringLiteral("ftp"));
        QStringList arguments{QStringLiteral(KV_SOURCE_DIR "/tests/update/ftp_server.py"),
                              QStringLiteral("--root"),
                              root,
                              QStringLiteral("--user"),
                              QLatin1String(User),
                              QStringLiteral("--password"),
                              QLatin1String(Password)};
        if (m_process.Start(QStringLiteral("/usr/bin/python3"), arguments + options)) {
            port = m_process.ReadLine(15000).trimmed().toInt();
        }
    }

    bool Running() const { return port > 0; }

    // The settings of a client of this server.
    SUpdateSettings Settings() const
    {
        SUpdateSettings s = SUpdateSettings::Defaults();
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.user = QLatin1String(User);
        s.password = QLatin1String(Password);
        return s;
    }

    // A file below the root ("a/b/name"), its folders made.
    void Put(const QString &path, const QByteArray &content) const
    {
        const QString full = QDir(root).filePath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }
    void MakeFolder(const QString &path) const { QDir(root).mkpath(path); }

    // A port nothing listens on.
    static int ClosedPort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int free = 0;
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            free = ntohs(address.sin_port);
        }
        close(fd);
        return free;
    }

    QString root;
    int port = 0;

private:
    KvTest::ChildProcess m_process;
};
