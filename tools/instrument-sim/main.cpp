// kv-instrument-sim: the simulated instrument as a program, for trying the
// application against it by hand. Stops on SIGINT or SIGTERM.

#include "tools/instrument-sim/Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <mutex>

using namespace InstrumentSim;

namespace {

QString Printable(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? QChar(char16_t(u)) : QChar(u'.');
    }
    return out;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "kv-instrument-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kv-instrument-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Raveruda instrument on a loopback address."));
    parser.addHelpOption();
    const auto opt = [&parser](const char *name, const char *help, const char *value = nullptr) {
        QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value) {
            option.setValueName(QString::fromLatin1(value));
        }
        parser.addOption(option);
        return option;
    };
    const auto listen = opt("listen", "Loopback address and port (default 127.0.0.1:3728).", "ADDR:PORT");
    const auto root = opt("root", "Folder served as \\SD Card\\0D020100\\measurements\\.", "FOLDER");
    const auto fault = opt("fault", "Inject a fault: COMMAND=KIND or COMMAND=KIND:TIMES (repeatable).", "CMD=KIND");
    const auto log = opt("log", "Write every command received to FILE (- for standard output).", "FILE");
    const auto firmware = opt("firmware", "Application version (2.2.0.0 or lower: old firmware).", "VERSION");
    const auto name = opt("name", "Instrument name.", "TEXT");
    const auto serial = opt("serial", "Serial number.", "TEXT");
    const auto hardware = opt("hardware-revision", "Hardware revision.", "TEXT");
    const auto signature = opt("signature", "Signature (hex text; top byte 0D for this family).", "HEX");
    const auto os = opt("os", "OS version (empty for \";;\").", "TEXT");
    const auto boot = opt("bootloader", "Bootloader version.", "TEXT");
    const auto multimedia = opt("multimedia", "Multimedia version.", "TEXT");
    const auto localization = opt("localization", "Localization.", "TEXT");
    const auto timezone = opt("timezone", "Timezone id.", "TEXT");
    const auto hardwareId = opt("hardware-id", "Answer of the hardware-id frame.", "HEX");
    const auto listing = opt("listing", "Text encoding of listings and paths: utf8 or ansi.", "ENCODING");
    const auto crlf = opt("crlf", "Start in CR LF line-end mode.");
    const auto user = opt("user", "Active user profile.", "TEXT");
    const auto password = opt("password", "Password of the active profile.", "TEXT");
    const auto superUser = opt("super-user", "The active profile has super-user rights.");
    const auto refuseDelete = opt("refuse-delete", "Refuse DELF of this device path (repeatable).", "PATH");
    const auto noSiblings = opt("no-siblings", "List only the path down to the measurement folder.");
    parser.process(app);

    Config config;
    config.root = parser.value(root);
    config.listSiblings = !parser.isSet(noSiblings);
    config.crlf = parser.isSet(crlf);
    config.superUser = parser.isSet(superUser);
    const std::pair<QCommandLineOption, QString *> texts[] = {
        {firmware, &config.appVersion},
        {name, &config.name},
        {serial, &config.serialNumber},
        {hardware, &config.hardwareRevision},
        {signature, &config.signature},
        {os, &config.osVersion},
        {boot, &config.bootloaderVersion},
        {multimedia, &config.multimediaVersion},
        {localization, &config.localization},
        {timezone, &config.timezoneId},
        {user, &config.user},
        {password, &config.password},
    };
    for (const auto &[option, field] : texts) {
        if (parser.isSet(option)) {
            *field = parser.value(option);
        }
    }
    if (parser.isSet(hardwareId)) {
        bool ok = false;
        config.hardwareId = parser.value(hardwareId).toUInt(&ok, 16);
        if (!ok) {
            return Fail(QStringLiteral("bad --hardware-id"));
        }
    }
    if (parser.isSet(listing)) {
        const QString value = parser.value(listing);
        if (value != u"utf8" && value != u"ansi") {
            return Fail(QStringLiteral("--listing takes utf8 or ansi"));
        }
        config.utf8 = value == u"utf8";
    }

    Simulator sim(config);
    for (const QString &spec : parser.values(fault)) {
        const qsizetype eq = spec.indexOf(u'=');
        QString kind = eq < 0 ? QString() : spec.mid(eq + 1);
        int times = -1;
        if (const qsizetype colon = kind.indexOf(u':'); colon >= 0) {
            bool ok = false;
            times = kind.mid(colon + 1).toInt(&ok);
            kind.truncate(colon);
            if (!ok || times < 1) {
                return Fail(QStringLiteral("bad fault count in %1").arg(spec));
            }
        }
        const auto parsed = FaultFromName(kind);
        if (eq <= 0 || !parsed) {
            return Fail(QStringLiteral("bad fault %1 (see README.md for the names)").arg(spec));
        }
        sim.SetFault(spec.left(eq).toUpper(), *parsed, times);
    }
    for (const QString &path : parser.values(refuseDelete)) {
        sim.RefuseDeleteOf(path);
    }

    FILE *logFile = nullptr;
    // Also keeps a log line written to standard output from coming before
    // the port line.
    auto mutex = std::make_shared<std::mutex>();
    if (parser.isSet(log)) {
        const QString path = parser.value(log);
        logFile = path == u"-" ? stdout : std::fopen(QFile::encodeName(path).constData(), "a");
        if (!logFile) {
            return Fail(QStringLiteral("cannot open %1").arg(path));
        }
        sim.SetLogSink([logFile, mutex](const LogEntry &entry) {
            std::lock_guard lock(*mutex);
            std::fprintf(logFile, "#%d\t%s\t%s\t|%s|\n", entry.connection, qPrintable(entry.command),
                         entry.bytes.toHex(' ').constData(), qPrintable(Printable(entry.bytes)));
            std::fflush(logFile);
        });
    }

    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 3728;
    if (parser.isSet(listen)) {
        const QString value = parser.value(listen);
        const qsizetype colon = value.lastIndexOf(u':');
        bool ok = colon > 0;
        const uint number = ok ? value.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || number > 0xFFFF) {
            return Fail(QStringLiteral("--listen takes ADDR:PORT"));
        }
        address = value.left(colon);
        port = static_cast<quint16>(number);
    }

    // The simulator's threads inherit the blocked signals; only this thread
    // takes them, through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_lock portLine(*mutex);
    if (!sim.Start(address, port)) {
        return Fail(sim.ErrorString());
    }
    // The port alone on the first line of standard output, for scripts that
    // asked for port 0; people read the line on standard error.
    std::printf("%u\n", unsigned(sim.Port()));
    std::fflush(stdout);
    portLine.unlock();
    std::fprintf(stderr, "kv-instrument-sim: listening on %s:%u, serving %s\n", qPrintable(sim.Address()),
                 unsigned(sim.Port()), config.root.isEmpty() ? "an empty folder" : qPrintable(config.root));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    sim.Stop();
    if (logFile && logFile != stdout) {
        std::fclose(logFile);
    }
    return 0;
}
