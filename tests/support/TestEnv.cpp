/*
 * Creates the run's temporary folder on first use and fresh per-test folders inside it. Also
 * derives a per-process loopback address and writes fixture files.
 */
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include <unistd.h>

namespace KvTest {

namespace {
std::unique_ptr<QTemporaryDir> &runDir()
{
    // Lives until static destruction, when QTemporaryDir removes the folder and everything below
    // it.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

QString RunFolder()
{
    auto &dir = runDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kv-test-XXXXXX"));
    }
    return dir->path();
}

QString NewTempFolder(const QString &hint)
{
    const QString path = RunFolder() + QLatin1Char('/') + hint + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(path);
    return path;
}

QString LoopbackAddress(int host)
{
    const auto id = static_cast<unsigned>(::getpid());
    // Example: process id 0x12345 gives "127.35.69.<host>".
    return QStringLiteral("127.%1.%2.%3").arg((id >> 8) & 0xFF).arg(id & 0xFF).arg(host);
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An existing file is truncated, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace KvTest
