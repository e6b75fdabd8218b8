#include "tests/tools/SimClient.h"

#include <QProcess>

using namespace SimTest;

// The program as scripts and the demo start it: port 0, the chosen port read
// from the first line of its standard output, stopped with SIGTERM.
TEST(SimulatorProgram, ReportsItsPortAnswersAndStopsCleanlyOnSigterm)
{
    const QString address = QStringLiteral("127.0.0.9");
    QProcess sim;
    sim.setProgram(QStringLiteral(KV_SIM_PROGRAM));
    sim.setArguments({QStringLiteral("--listen"), address + QStringLiteral(":0"), QStringLiteral("--serial"),
                      QStringLiteral("SN-P1")});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(5000));
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().toStdString();
    bool ok = false;
    const uint port = sim.readLine().trimmed().toUInt(&ok);
    ASSERT_TRUE(ok && port > 0 && port < 65536);

    {
        Client c(quint16(port), address);
        ASSERT_TRUE(c.Connected());
        EXPECT_TRUE(c.Text("@ID@").startsWith("Raveruda;A3;SN-P1;0D020100;"));
    }

    sim.terminate(); // SIGTERM
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    EXPECT_FALSE(Client(quint16(port), address).Connected()) << "still listening";
}
