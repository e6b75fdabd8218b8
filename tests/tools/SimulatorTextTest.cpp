/*
 * Checks the simulator's text protocol, in which a wake-up byte comes first, then the command and
 * a CR. It covers identity, power, listing, file transfer, deletion, login, save and move
 * commands, line-end switching, firmware-dependent encodings and injected faults. It also checks
 * that only regular files inside the served root are listed or sent. Each test starts from the
 * fixture's fresh root, and files written there become visible after ReloadTree or Restart.
 * Deletions change the simulator's tree, not the disk.
 */
#include "tests/tools/SimClient.h"

#include <QRandomGenerator>

#include <sys/stat.h>

using namespace SimTest;
using InstrumentSim::Fault;

namespace {

// The folder under which the served root appears in device paths, as the listings below show.
const QByteArray kMeasurements = QByteArrayLiteral("\\SD Card\\0D020100\\measurements\\");

// A device path with every backslash doubled, as commands carry it.
QByteArray Doubled(const QByteArray &path)
{
    // Copies first, since replace changes its QByteArray in place and the argument is const.
    QByteArray out = path;
    return out.replace('\\', "\\\\");
}

class SimulatorText : public SimFixture
{};

} // namespace

TEST_F(SimulatorText, AnswersWakeUpAndIdentity)
{
    Client c(m_sim.Port());
    ASSERT_TRUE(c.Connected());
    // Text adds the wake-up byte and the CR and reads up to the CR; an unknown command gets "?".
    EXPECT_EQ(c.Text("@ID@"), QByteArrayLiteral("Raveruda;A3;RV10-0042;0D020100;2.3.0.0;6.0.2.0;1.2.0.0;"
                                                "1.4.0.0;en;W. Europe Standard Time;\r"));
    EXPECT_EQ(c.Text("ID"), QByteArrayLiteral("Raveruda;2.3.0.0;RV10-0042;\r"));
    EXPECT_EQ(c.Text("GPOW"), QByteArrayLiteral("4120;87;0;31;0;0;AC_LINE_ONLINE;\r"));
    EXPECT_EQ(c.Text("NOPE"), QByteArrayLiteral("?\r"));

    // Empty identity fields go out as ";;"; the signature carries the family.
    InstrumentSim::Config config;
    config.osVersion.clear();
    config.timezoneId.clear();
    config.signature = QStringLiteral("0E020100");
    Restart(config);
    Client d(m_sim.Port());
    // The cleared OS version and timezone leave their fields empty, and the signature field shows
    // the configured value.
    EXPECT_EQ(d.Text("@ID@"), QByteArrayLiteral("Raveruda;A3;RV10-0042;0E020100;2.3.0.0;;1.2.0.0;1.4.0.0;en;;\r"));

    // Commands stores raw bytes, with the wake-up byte and the CR included.
    EXPECT_EQ(m_sim.Commands(QStringLiteral("@ID@")).back(), QByteArrayLiteral("\x10@ID@\r"));
}

TEST_F(SimulatorText, NegotiatesLineEndMode)
{
    InstrumentSim::Config config;
    config.crlf = true;
    Restart(config);
    Client c(m_sim.Port());
    // In CR LF mode every answer echoes the command word and a blank.
    EXPECT_EQ(c.Text("EC?"), QByteArrayLiteral("EC? EC1\r"));
    EXPECT_EQ(c.Read(1), QByteArrayLiteral("\n"));
    EXPECT_EQ(c.Text("EC0"), QByteArrayLiteral("OK\r"));
    EXPECT_EQ(c.Text("EC?"), QByteArrayLiteral("EC0\r"));
    // After EC0, EC? answers without the echo or the LF, and the simulator reports CR LF mode off.
    EXPECT_FALSE(m_sim.CrLf());

    // The mode belongs to the instrument, not to one connection.
    EXPECT_EQ(c.Text("EC1"), QByteArrayLiteral("OK\r"));
    Client d(m_sim.Port());
    EXPECT_EQ(d.Text("ID"), QByteArrayLiteral("ID Raveruda;2.3.0.0;RV10-0042;\r"));
    EXPECT_EQ(d.Read(1), QByteArrayLiteral("\n"));

    // The switch is recorded before its answer goes out: whoever has read
    // the answer finds the new mode set, every time.
    for (int round = 0; round < 200; ++round) {
        // ASSERT stops at the first lost round instead of piling up 200 failures.
        ASSERT_EQ(c.Text("EC0"), QByteArrayLiteral("OK\r"));
        ASSERT_EQ(c.Text("EC1"), QByteArrayLiteral("OK\r"));
        ASSERT_TRUE(m_sim.CrLf()) << "round " << round;
    }
}

TEST_F(SimulatorText, ListsTheTreeInUtf8WithTheHeaderInUtf16Units)
{
    WriteFile(m_root + QStringLiteral("/Müller_1_5.krd"), "a");
    WriteFile(m_root + QStringLiteral("/sub/a.kcd"), "b");
    WriteFile(m_root + QStringLiteral("/\U0001D11E.krd"), "c");
    m_sim.ReloadTree();

    // Entries appear in tree order, with the two-digit field growing with nesting depth. The files
    // written here sit under measurements, between the simulator's own System and settings
    // entries.
    const QString listing =
        QStringLiteral("1000;00;\"SD Card\";1000;01;\"System\";0000;02;\"boot.cfg\";1000;01;\"0D020100\";"
                       "1000;02;\"measurements\";0000;03;\"Müller_1_5.krd\";1000;03;\"sub\";0000;04;\"a.kcd\";"
                       "0000;03;\"\U0001D11E.krd\";1000;02;\"settings\";0000;03;\"user.cfg\";");
    ASSERT_EQ(listing.size(), 206);          // UTF-16 units
    ASSERT_EQ(listing.toUtf8().size(), 209); // bytes: ü takes 2, the clef 4
    Client c(m_sim.Port());
    // The header is the UTF-16 unit count in eight hex digits: 0xCE is 206, not the 209 bytes that
    // are sent.
    EXPECT_EQ(c.Text("DIRS 0000"), "000000CE;" + listing.toUtf8() + '\r');

    // Firmware 2.2.0.0 lists in Windows-1252: one byte, one unit per character.
    InstrumentSim::Config old;
    old.appVersion = QStringLiteral("2.2.0.0");
    Restart(old);
    Client d(m_sim.Port());
    const QByteArray ansi = d.Text("DIRS 0000");
    EXPECT_TRUE(ansi.startsWith("000000CE;")) << ansi.left(9).constData();
    EXPECT_TRUE(ansi.contains("\"M\xFCller_1_5.krd\";"));
    // The clef lies outside the 16-bit range, so its two UTF-16 units become two question marks,
    // while ü becomes the single byte FC.
    EXPECT_TRUE(ansi.contains("\"??.krd\";"));
    // Nine header bytes, one byte for each of the 206 units, and the CR.
    EXPECT_EQ(ansi.size(), 9 + 206 + 1);
}

TEST_F(SimulatorText, RequestFileSendsAMultiMegabyteBodyIntact)
{
    QByteArray body(3'000'000, Qt::Uninitialized);
    QRandomGenerator gen(8);
    // fillRange writes 750000 quint32 values, covering all three million bytes since the size
    // divides by four; the fixed seed gives the same body on every run.
    gen.fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
    WriteFile(m_root + QStringLiteral("/line/big.krd"), body);
    m_sim.ReloadTree();

    Client c(m_sim.Port());
    // The doubled-backslash form and an upper-case single-backslash form both name the same file.
    for (const QByteArray &path : {Doubled(kMeasurements + "line\\big.krd"), kMeasurements + "LINE\\BIG.KRD"}) {
        EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
        c.Send(Le32(path.size()) + path);
        // The reply is "y" and the body length, little-endian, followed by the body itself.
        EXPECT_EQ(c.Read(5), "y" + Le32(3'000'000));
        EXPECT_TRUE(c.Read(body.size()) == body);
    }
    const QByteArray expected = Doubled(kMeasurements + "line\\big.krd");
    // The recorded path is the length-prefixed path exactly as first sent.
    EXPECT_EQ(m_sim.Commands(QStringLiteral("REQF.path")).front(), Le32(expected.size()) + expected);

    // A folder or a missing file is refused.
    for (const QByteArray &path : {kMeasurements + "line", kMeasurements + "none.krd"}) {
        EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
        c.Send(Le32(path.size()) + path);
        EXPECT_EQ(c.Read(1), QByteArrayLiteral("n"));
    }
}

TEST_F(SimulatorText, OldFirmwareLoadsByAnsiPathAndDoesNotKnowReqf)
{
    WriteFile(m_root + QStringLiteral("/Müller_1_5.krd"), "cover data");
    InstrumentSim::Config old;
    old.appVersion = QStringLiteral("2.2.0.0");
    Restart(old);

    Client c(m_sim.Port());
    EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("?\r"));
    c.Send(QByteArray(1, 0x10));
    EXPECT_EQ(c.Read(1), QByteArray(1, 0x10));
    c.Send("LOAD \"" + Doubled(kMeasurements) + "M\xFCller_1_5.krd\"\r");
    // LOAD takes a quoted path with the name in Windows-1252 and answers with the length and the
    // body, 4 + 10 bytes.
    EXPECT_EQ(c.Read(14), Le32(10) + "cover data");
    // No such file: an empty body.
    c.Send(QByteArray(1, 0x10));
    EXPECT_EQ(c.Read(1), QByteArray(1, 0x10));
    c.Send("LOAD \"" + Doubled(kMeasurements) + "x.krd\"\r");
    EXPECT_EQ(c.Read(4), Le32(0));
}

TEST_F(SimulatorText, InjectsBodyFaults)
{
    WriteFile(m_root + QStringLiteral("/f.krd"), QByteArray(1000, 'x'));
    m_sim.ReloadTree();
    const QByteArray path = Doubled(kMeasurements + "f.krd");
    struct Case
    {
        Fault fault;
        QByteArray head;     // what comes first
        qsizetype bodyBytes; // how many body bytes follow
        bool ends;           // the connection ends afterwards
    };
    // Reset uses -1 so that no body count is checked; only the Truncate and Reset rows expect the
    // connection to end.
    const Case cases[] = {
        {Fault::Refuse, "n", 0, false},
        {Fault::ZeroLength, "y" + Le32(0), 0, false},
        {Fault::HugeLength, "y" + Le32(0x8000001), 0, false},
        {Fault::Truncate, "y" + Le32(1000), 500, true},
        {Fault::Reset, "y" + Le32(1000), -1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(qPrintable(InstrumentSim::FaultName(k.fault)));
        m_sim.SetFault(QStringLiteral("REQF"), k.fault, 1);
        Client c(m_sim.Port());
        EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
        c.Send(Le32(path.size()) + path);
        // Each fault has a count of one, so each case opens a fresh client and spends that count.
        EXPECT_EQ(c.Read(k.head.size()), k.head);
        // A connection that ends bounds the reads itself; one that stays
        // open is given a moment to show that nothing more comes.
        const int quietMs = k.ends ? kDueMs : 300;
        if (k.bodyBytes >= 0) {
            EXPECT_EQ(c.Read(2000, quietMs).size(), k.bodyBytes);
        }
        EXPECT_EQ(c.Ended(quietMs), k.ends);
    }
    // The count ran out: the next request is served again.
    Client c(m_sim.Port());
    EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
    c.Send(Le32(path.size()) + path);
    // 1 + 4 + 1000 bytes: the head, the length and the whole body.
    EXPECT_EQ(c.Read(1005).size(), 1005);
}

TEST_F(SimulatorText, InjectsAnswerFaults)
{
    Client c(m_sim.Port());
    m_sim.SetFault(QStringLiteral("DIRS"), Fault::Silence, 1);
    c.Send(QByteArray(1, 0x10));
    EXPECT_EQ(c.Read(1), QByteArray(1, 0x10));
    c.Send("DIRS 0000\r");
    // Silence covers the answer only; the wake-up echo still came.
    EXPECT_TRUE(c.Read(1, 300).isEmpty());

    m_sim.SetFault(QStringLiteral("DIRS"), Fault::BadHeader, 1);
    const QByteArray listing = c.Text("DIRS 0000");
    // The bad header is one more than the listing body, which is the listing's size less the nine
    // header bytes and the CR.
    EXPECT_EQ(listing.left(8).toUInt(nullptr, 16), static_cast<uint>(listing.size() - 10 + 1));

    m_sim.SetFault(QStringLiteral("GPOW"), Fault::Question, 1);
    EXPECT_EQ(c.Text("GPOW"), QByteArrayLiteral("?\r"));

    m_sim.SetFault(QStringLiteral("ID"), Fault::CrLf, 1);
    // The CrLf fault gives this one answer the echo and the trailing LF of CR LF mode.
    EXPECT_EQ(c.Text("ID"), QByteArrayLiteral("ID Raveruda;2.3.0.0;RV10-0042;\r"));
    EXPECT_EQ(c.Read(1), QByteArrayLiteral("\n"));

    m_sim.SetFault(QStringLiteral("DLE"), Fault::Silence, 1);
    c.Send(QByteArray(1, 0x10));
    // With DLE silenced, the wake-up byte gets no echo.
    EXPECT_TRUE(c.Read(1, 300).isEmpty());
    // The instrument still hears a fresh wake-up.
    EXPECT_EQ(c.Text("GPOW"), QByteArrayLiteral("4120;87;0;31;0;0;AC_LINE_ONLINE;\r"));
}

TEST_F(SimulatorText, DeletesInTheTreeOnly)
{
    WriteFile(m_root + QStringLiteral("/a.krd"), "a");
    WriteFile(m_root + QStringLiteral("/keep.krd"), "k");
    WriteFile(m_root + QStringLiteral("/sub/b.kcd"), "b");
    WriteFile(m_root + QStringLiteral("/Brücke.krd"), "u");
    m_sim.ReloadTree();
    // keep.krd is marked undeletable, so its DELF is refused even though the file exists.
    m_sim.RefuseDeleteOf(QString::fromLatin1(kMeasurements + "keep.krd"));
    const auto delf = [](Client &c, const QByteArray &path) { return c.Text("DELF \"" + Doubled(path) + '"'); };

    Client c(m_sim.Port());
    EXPECT_EQ(delf(c, kMeasurements + "a.krd"), QByteArrayLiteral("OK\r"));
    EXPECT_EQ(m_sim.Commands(QStringLiteral("DELF")).front(),
              QByteArrayLiteral("\x10"
                                "DELF \"\\\\SD Card\\\\0D020100\\\\measurements\\\\a.krd\"\r"));
    // A repeated delete finds no such path.
    EXPECT_EQ(delf(c, kMeasurements + "a.krd"), QByteArrayLiteral("?\r")); // already gone: no such path
    // In UTF-8 mode a name in the 8-bit code page names nothing.
    EXPECT_EQ(delf(c, kMeasurements + "Br\xfc"
                                      "cke.krd"),
              QByteArrayLiteral("?\r"));
    EXPECT_EQ(delf(c, kMeasurements + "Br\xc3\xbc"
                                      "cke.krd"),
              QByteArrayLiteral("OK\r"));
    EXPECT_EQ(delf(c, kMeasurements + "keep.krd"), QByteArrayLiteral("?\r"));
    // RefuseNonEmpty with a count of one refuses the folder once; the second attempt deletes it.
    m_sim.SetFault(QStringLiteral("DELF"), Fault::RefuseNonEmpty, 1);
    EXPECT_EQ(delf(c, kMeasurements + "sub\\"), QByteArrayLiteral("?\r"));
    EXPECT_EQ(delf(c, kMeasurements + "sub\\"), QByteArrayLiteral("OK\r"));

    // The deletions last across connections; the disk is untouched.
    Client d(m_sim.Port());
    const QByteArray listing = d.Text("DIRS 0000");
    EXPECT_FALSE(listing.contains("a.krd"));
    EXPECT_FALSE(listing.contains("sub"));
    EXPECT_TRUE(listing.contains("keep.krd"));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/a.krd")));
}

TEST_F(SimulatorText, LogsInWithEscapedFields)
{
    Client c(m_sim.Port());
    // User a"b\c and password p\w", escaped, with the 32-bit value.
    EXPECT_EQ(c.Text(R"(RLGI "a\"b\\c"; "p\\w\""; 0000002A)"), QByteArrayLiteral("Inspector;0\r"));
    const InstrumentSim::LoginAttempt login = m_sim.LastLogin();
    EXPECT_EQ(login.user, QStringLiteral("a\"b\\c"));
    EXPECT_EQ(login.password, QStringLiteral("p\\w\""));
    EXPECT_TRUE(login.hasValue);
    EXPECT_EQ(login.value, 0x2Au);

    InstrumentSim::Config config;
    config.password = QStringLiteral("pw");
    config.user.clear();
    Restart(config);
    Client d(m_sim.Port());
    // With the configured user cleared, the answer's first field is empty; the code after the
    // semicolon differs between the right and the wrong password.
    EXPECT_EQ(d.Text(R"(RLGI "u"; "pw"; 00000000)"), QByteArrayLiteral(";5\r"));
    EXPECT_EQ(d.Text(R"(RLGI "u"; "bad")"), QByteArrayLiteral(";1\r"));
    // A login without the hex field leaves hasValue false.
    EXPECT_FALSE(m_sim.LastLogin().hasValue);
    // Fields without the semicolon separator are refused.
    EXPECT_EQ(d.Text(R"(RLGI "u" "pw")"), QByteArrayLiteral("?\r"));
    EXPECT_EQ(d.Text("RLGO"), QByteArrayLiteral("OK\r"));
    // RLGO clears the recorded login.
    EXPECT_TRUE(m_sim.LastLogin().user.isEmpty());
}

TEST_F(SimulatorText, SavesAndMovesFiles)
{
    Client c(m_sim.Port());
    EXPECT_EQ(c.Text("SAVE \"" + Doubled(kMeasurements + "new.krd") + '"'), QByteArrayLiteral("OK\r"));
    // After SAVE's OK the client sends the length-prefixed body and gets "y" and a CR.
    c.Send(Le32(3) + "abc");
    EXPECT_EQ(c.Read(2), QByteArrayLiteral("y\r"));
    EXPECT_EQ(
        c.Text("MOVF \"" + Doubled(kMeasurements + "new.krd") + "\";\"" + Doubled(kMeasurements + "old.krd") + '"'),
        QByteArrayLiteral("OK\r"));
    EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
    // REQF accepts this path with single backslashes, and the moved file holds the three saved
    // bytes.
    const QByteArray path = kMeasurements + "old.krd";
    c.Send(Le32(path.size()) + path);
    EXPECT_EQ(c.Read(8), "y" + Le32(3) + "abc");
}

TEST_F(SimulatorText, ServesOnlyRegularFilesInsideTheRoot)
{
    const QString outside = KvTest::NewTempFolder(QStringLiteral("outside"));
    WriteFile(outside + QStringLiteral("/secret.txt"), "secret");
    WriteFile(m_root + QStringLiteral("/in.krd"), "inside");
    const auto link = [&](const QString &target, const char *name) {
        // QFile::link makes a symbolic link here.
        ASSERT_TRUE(QFile::link(target, m_root + u'/' + QLatin1String(name))) << name;
    };
    link(m_root + QStringLiteral("/in.krd"), "inlink.krd");
    link(outside + QStringLiteral("/secret.txt"), "out.krd");
    // A relative link that climbs out through the root's parent folder.
    link(QStringLiteral("../") + QFileInfo(outside).fileName() + QStringLiteral("/secret.txt"), "relout.krd");
    link(outside, "outdir");
    link(m_root + QStringLiteral("/gone.krd"), "dangling.krd");
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_root + QStringLiteral("/pipe.krd")).constData(), 0600), 0);
    m_sim.ReloadTree();

    Client c(m_sim.Port());
    const QByteArray listing = c.Text("DIRS 0000");
    // Only in.krd and inlink.krd appear before settings. Links leading out of the root, dangling
    // links, links to outside folders and the pipe are all left out.
    EXPECT_TRUE(listing.contains("0000;03;\"in.krd\";0000;03;\"inlink.krd\";1000;02;\"settings\""))
        << listing.toStdString();
    for (const char *hidden : {"out.krd", "relout.krd", "outdir", "secret", "dangling", "pipe"}) {
        EXPECT_FALSE(listing.contains(hidden)) << hidden;
    }

    const auto request = [&](const QByteArray &name) {
        const QByteArray path = kMeasurements + name;
        EXPECT_EQ(c.Text("REQF"), QByteArrayLiteral("OK\r"));
        c.Send(Le32(path.size()) + path);
        const QByteArray head = c.Read(1);
        // The four length bytes and the six bytes of "inside" are read only after a "y", so a
        // refusal comes back as a single "n".
        return head == "y" ? head + c.Read(4 + 6) : head;
    };
    EXPECT_EQ(request("inlink.krd"), "y" + Le32(6) + "inside");
    for (const char *name : {"out.krd", "relout.krd", "outdir\\secret.txt", "pipe.krd"}) {
        // Links out of the root, a path through an outside folder link and the pipe are all
        // refused.
        EXPECT_EQ(request(name), "n") << name;
    }

    // A file listed earlier and replaced by a link out of the root since.
    ASSERT_TRUE(QFile::remove(m_root + QStringLiteral("/in.krd")));
    link(outside + QStringLiteral("/secret.txt"), "in.krd");
    // The check runs at request time, so a file listed earlier that is now a link out of the root
    // is refused.
    EXPECT_EQ(request("in.krd"), "n");
    c.Send(QByteArray(1, 0x10));
    EXPECT_EQ(c.Read(1), QByteArray(1, 0x10));
    c.Send("LOAD " + kMeasurements + "inlink.krd\r");
    // inlink.krd now leads through in.krd out of the root, so LOAD returns an empty body.
    EXPECT_EQ(c.Read(4), Le32(0));
}
