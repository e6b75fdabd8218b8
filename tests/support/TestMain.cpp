#include "tests/support/ChildBody.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef KV_GUI_TESTS
#include <QApplication>
#endif
#include <QDir>

#include <cstdlib>

// Every test binary runs with its own configuration folder, UTC and a fixed
// working folder, so a test never depends on or changes the user's settings.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const bool childBody = KvTest::NamesChildBody(argc, argv);
    if (childBody) {
        // Started by a test of this run, whose settings, zone and folder it has.
#ifdef KV_GUI_TESTS
        QApplication app(argc, argv);
#else
        QCoreApplication app(argc, argv);
#endif
        return KvTest::RunChildBody(argc, argv);
    }
    const QString run = KvTest::RunFolder();
    const QByteArray config = QDir(run).filePath(QStringLiteral("config")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(config));
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    QDir::setCurrent(run);
#ifdef KV_GUI_TESTS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
