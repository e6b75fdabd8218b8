#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

// Every test binary runs with its own configuration folder, UTC and a fixed
// working folder, so a test never depends on or changes the user's settings.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QString run = KvTest::RunFolder();
    const QByteArray config = QDir(run).filePath(QStringLiteral("config")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(config));
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    QDir::setCurrent(run);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
