/*
 * Tests CFtpHelper against a real FTP server spawned for each fixture, with files and folders put
 * below its root. Each test builds a helper from the server's settings, opens the update folder or
 * a subfolder of it, and then lists or reads there. SetShowErrors(false) keeps failures from
 * raising message boxes, which MessageBoxRecorder catches otherwise. Failures are checked through
 * LastFailure, GetMessageText and IsConnected.
 */
#include "FtpServer.h"
#include "resources/StringIds.h"

#include "platform/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"
#include "update/FtpHelper.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class FtpHelperTest : public ::testing::Test
{
protected:
    // Every test needs this server; tests that need other server options start a second one beside
    // it.
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    FtpServer server;
};

TEST_F(FtpHelperTest, ConnectsListsAndReadsInTheUpdateFolder)
{
    server.Put(QStringLiteral("ZvUpgrade/Kardometer Vada/Setup_V_2_4_0.exe"), QByteArray(1234, 'x'));
    server.Put(QStringLiteral("ZvUpgrade/Kardometer Vada/Kardometer Vada.txt"), "minversion:1.0.0\n");
    // A folder named like an installer, which the listing must leave out.
    server.MakeFolder(QStringLiteral("ZvUpgrade/Kardometer Vada/sub.exe"));
    CFtpHelper ftp(server.Settings());
    ftp.SetShowErrors(false);
    // Without a folder name the helper opens the application's folder below ZvUpgrade, where these
    // files were put.
    ASSERT_TRUE(ftp.OpenUpdateFolder()) << ftp.GetMessageText().toStdString();
    // Success leaves no message text.
    EXPECT_TRUE(ftp.GetMessageText().isEmpty());
    EXPECT_TRUE(ftp.IsConnected());

    std::vector<SFtpEntry> entries;
    ASSERT_TRUE(ftp.List(QStringLiteral("*.exe"), entries));
    // Only the file that matches "*.exe" comes back, with its size in bytes; the folder sub.exe is
    // dropped.
    EXPECT_EQ(entries, (std::vector<SFtpEntry>{{QStringLiteral("Setup_V_2_4_0.exe"), 1234}}));

    QByteArray bytes;
    // The 17-byte text is below the limit of 65536 and is read whole.
    ASSERT_TRUE(ftp.ReadSmall(QStringLiteral("Kardometer Vada.txt"), 65536, bytes));
    EXPECT_EQ(bytes, "minversion:1.0.0\n");
    // With a limit of 100, only the first 100 of the 1234 bytes come back.
    ASSERT_TRUE(ftp.ReadSmall(QStringLiteral("Setup_V_2_4_0.exe"), 100, bytes));
    EXPECT_EQ(bytes, QByteArray(100, 'x'));

    // A second connect replaces the first.
    ASSERT_TRUE(ftp.Connect(QLatin1String(FtpServer::User), QLatin1String(FtpServer::Password),
                            QStringLiteral("./ZvUpgrade/")));
    // The new connection works in ./ZvUpgrade/, which holds only a subfolder.
    ASSERT_TRUE(ftp.List(QStringLiteral("*"), entries));
    EXPECT_TRUE(entries.empty()); // only a folder there
    ftp.Disconnect();
    EXPECT_FALSE(ftp.IsConnected());
    // Listing needs a connection.
    EXPECT_FALSE(ftp.List(QStringLiteral("*"), entries));
}

TEST_F(FtpHelperTest, ListsByNlstAndSizeWhereTheServerLacksMlsd)
{
    // --no-mlsd makes the server refuse MLSD, so the helper has to list by NLST and ask for each
    // size.
    FtpServer old({QStringLiteral("--no-mlsd")});
    ASSERT_TRUE(old.Running());
    old.Put(QStringLiteral("ZvUpgrade/0a1b2c3d/X-V2.4.0.FW.lod"), QByteArray(77, 'a'));
    old.Put(QStringLiteral("ZvUpgrade/0a1b2c3d/readme.txt"), "r");
    // A folder that matches the pattern must still be dropped, though NLST alone does not tell it
    // from a file.
    old.MakeFolder(QStringLiteral("ZvUpgrade/0a1b2c3d/dir.lod"));
    CFtpHelper ftp(old.Settings());
    ftp.SetShowErrors(false);
    ASSERT_TRUE(ftp.OpenUpdateFolder(QStringLiteral("0a1b2c3d")));
    std::vector<SFtpEntry> entries;
    // The pattern drops readme.txt and leaves the package with its 77 bytes.
    ASSERT_TRUE(ftp.List(QStringLiteral("*.lod"), entries)) << ftp.LastErrorText().toStdString();
    EXPECT_EQ(entries, (std::vector<SFtpEntry>{{QStringLiteral("X-V2.4.0.FW.lod"), 77}}));
}

TEST_F(FtpHelperTest, FailuresGiveTheirTextsAndNoConnection)
{
    // ZvUpgrade exists, so in the first case only the missing subfolder fails.
    server.MakeFolder(QStringLiteral("ZvUpgrade"));
    SUpdateSettings wrongPassword = server.Settings();
    wrongPassword.password = QStringLiteral("wrong");
    SUpdateSettings closed = server.Settings();
    closed.port = FtpServer::ClosedPort();
    SUpdateSettings noHost = server.Settings();
    noHost.host.clear();

    const struct
    {
        SUpdateSettings settings;
        QString folder;
        CFtpHelper::NFailure failure;
        QString text; // a prefix or the whole text
    } cases[] = {
        {server.Settings(), QStringLiteral("missing"), CFtpHelper::FailFolder,
         QStringLiteral("Directory (./ZvUpgrade/missing/) not found on the FTP server!")},
        {wrongPassword, {}, CFtpHelper::FailConnect, {}},
        {closed, {}, CFtpHelper::FailConnect, {}},
        {noHost, {}, CFtpHelper::FailNoServer, LoadPlatformString(IdsFailedConnectFTPServer)},
    };
    // The recorder is made anew for each case, so its boxes belong to that case alone.
    for (const auto &c : cases) {
        KvTest::MessageBoxRecorder boxes;
        CFtpHelper ftp(c.settings);
        EXPECT_FALSE(ftp.OpenUpdateFolder(c.folder));
        EXPECT_EQ(ftp.LastFailure(), c.failure);
        EXPECT_FALSE(ftp.IsConnected());
        if (c.failure == CFtpHelper::FailConnect) {
            // Connect failures end in an error number in parentheses after some text.
            EXPECT_TRUE(ftp.GetMessageText().contains(QRegularExpression(QStringLiteral(".+ \\(Error \\d+\\)$"))))
                << ftp.GetMessageText().toStdString();
        } else {
            EXPECT_EQ(ftp.GetMessageText(), c.text);
        }
        // Nothing of the account is ever in a text.
        EXPECT_FALSE(ftp.GetMessageText().contains(QLatin1String(FtpServer::Password)));
        // Errors are shown by default: each failure gives exactly one error box that repeats the
        // message text.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, ftp.GetMessageText());
        EXPECT_EQ(boxes.Boxes()[0].flags, unsigned(MB_OK | MB_ICONERROR));
    }
}

TEST_F(FtpHelperTest, ARefusedPwdIsAConnectFailureAndQuietHelpersShowNothing)
{
    // --no-pwd makes the server refuse PWD.
    FtpServer odd({QStringLiteral("--no-pwd")});
    ASSERT_TRUE(odd.Running());
    odd.MakeFolder(QStringLiteral("ZvUpgrade/Kardometer Vada"));
    KvTest::MessageBoxRecorder boxes;
    CFtpHelper ftp(odd.Settings());
    ftp.SetShowErrors(false);
    EXPECT_FALSE(ftp.OpenUpdateFolder());
    // A refused PWD has its own failure value but the same text as a missing server.
    EXPECT_EQ(ftp.LastFailure(), CFtpHelper::FailPwd);
    EXPECT_EQ(ftp.GetMessageText(), LoadPlatformString(IdsFailedConnectFTPServer));
    // With showing turned off, even this failure raises no box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
