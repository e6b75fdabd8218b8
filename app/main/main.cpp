#include "app/MainFrame.h"
#include "app/RezuApp.h"
#include "device/ui/ApplicationIdentity.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

const QString QuitAfterLoadOption = QStringLiteral("--quit-after-load");

void PrintUsage()
{
    std::fputs("usage: kardometer-vada [--quit-after-load] [project.zvm]\n", stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kardometer Vada"));
    QApplication::setOrganizationName(QStringLiteral("Zevrak"));
    ApplyApplicationIdentity();

    QStringList arguments = QApplication::arguments().mid(1);
    // For scripted runs: start, open the named project, show it and end.
    const bool quitAfterLoad = arguments.removeAll(QuitAfterLoadOption) > 0;
    if (quitAfterLoad && arguments.size() > 1) {
        PrintUsage();
        return 2;
    }
    // Only a single argument names a project; more open nothing.
    const QString project = arguments.size() == 1 ? arguments.first() : QString();

    int exitCode = 0;
    {
        CRezuApp app;
        app.SetUnattended(quitAfterLoad);
        if (!app.InitInstance(project)) {
            app.ExitInstance();
            return 1;
        }
        if (quitAfterLoad) {
            // A project without folders is a project too: what tells a load
            // is the path the document took on.
            const bool loaded = project.isEmpty() || !app.MainWindow()->Document().GetProjectPath().isEmpty();
            QTimer::singleShot(0, &qtApp, [&qtApp, loaded] { qtApp.exit(loaded ? 0 : 1); });
        }
        exitCode = QApplication::exec();
        // The connection and the worker end while the QApplication still lives.
        app.ExitInstance();
    }
    return exitCode;
}
