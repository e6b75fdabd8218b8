/*
 * Runs the built executable as a child process, with its settings under the fixture's own config
 * folder and Qt's offscreen platform. The tests check the exit code and standard error. One case
 * is `--quit-after-load` with a valid project (and with an empty one), plus the defaults written
 * on first start. The others are a missing project file, and a FIFO named as the project, which
 * must be refused without blocking.
 */
#include "tests/app/AppFixture.h"

#include "platform/Registry.h"
#include "tests/support/UnfedFifo.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace AppTest;

namespace {

// The program as the user starts it, in a configuration folder of its own.
class ExecutableTest : public AppTestBase
{
protected:
    // Waits at most 60 seconds. It returns the exit code on a normal exit and -1 when the process
    // crashed. Standard error is captured only when `errors` is given.
    int Run(const QStringList &arguments, QString *errors = nullptr)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt reads its user settings from under XDG_CONFIG_HOME, so each test starts with no
        // stored settings.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        // The offscreen platform lets the program create its windows without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KV_APP_EXE), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (errors != nullptr) {
            *errors = QString::fromLocal8Bit(process.readAllStandardError());
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(ExecutableTest, QuitAfterLoadEndsOnceTheProjectIsShown)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")});
    EXPECT_EQ(Run({QStringLiteral("--quit-after-load"), site}), 0);
    const QString empty = Path(QStringLiteral("empty.zvm"));
    WriteProject(empty, {});
    QString errors;
    EXPECT_EQ(Run({QStringLiteral("--quit-after-load"), empty}, &errors), 0) << errors.toStdString();

    // The first start wrote the defaults, the language being the program itself.
    QString language;
    // After the runs above, the `LanguageFile` setting must exist, and its value must be the
    // program's own path.
    EXPECT_TRUE(CRegistry(CRezuApp::SettingsKey()).ReadString(QStringLiteral("LanguageFile"), language));
    EXPECT_EQ(language, QStringLiteral(KV_APP_EXE));
}

TEST_F(ExecutableTest, AProjectThatCannotBeOpenedEndsWithAFailure)
{
    QString errors;
    EXPECT_EQ(Run({QStringLiteral("--quit-after-load"), Path(QStringLiteral("gone.zvm"))}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("gone.zvm"))) << errors.toStdString();
}

TEST_F(ExecutableTest, APipeNamedAsTheProjectEndsAtOnceWithAFailureNamingIt)
{
    const QString pipe = Path(QStringLiteral("x.zvm"));
    // A named pipe that nothing writes to. A plain open for reading would block until a writer
    // appears.
    const KvTest::CUnfedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    QString errors;
    EXPECT_EQ(Run({QStringLiteral("--quit-after-load"), pipe}, &errors), 1);
    EXPECT_TRUE(errors.contains(pipe + QStringLiteral(" is not a regular file, not a project file.")))
        << errors.toStdString();
    // The pipe reports whether some reader was released. Any reader would mean the program opened
    // the pipe instead of refusing it from its file type.
    EXPECT_FALSE(fifo.ReleasedAReader()) << "the program waited for a writer";
}

} // namespace
