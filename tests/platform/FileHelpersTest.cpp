/*
 * Checks that FileExists is true only for regular files, and that OpenRegularFile opens a plain
 * file but refuses a FIFO, a device, a folder and a symbolic-link loop, each time with an error
 * text and the QFile left closed. LanguagePack::ReadFile is checked to refuse a FIFO the same way.
 */
#include "platform/FileHelpers.h"
#include "platform/LanguagePack.h"
#include "tests/support/TestEnv.h"
#include "tests/support/UnfedFifo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

TEST(FileExists, IsTrueForFilesOnly)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("exists"));
    QFile file(root + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(FileExists(file.fileName()));
    EXPECT_FALSE(FileExists(root));
    EXPECT_FALSE(FileExists(root + QStringLiteral("/missing")));
}

TEST(OpenRegularFile, ReadsFilesAndRefusesPipesDevicesFoldersAndLinkLoopsAtOnce)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("regular"));
    const QString plain = root + QStringLiteral("/plain.json");
    ASSERT_TRUE(KvTest::WriteFile(plain, "{}"));
    QFile file;
    QString error;
    ASSERT_TRUE(OpenRegularFile(file, plain, &error)) << error.toStdString();
    EXPECT_EQ(file.readAll(), QByteArray("{}"));
    file.close();

    const QString pipe = root + QStringLiteral("/pipe.json");
    // Opening a FIFO for reading blocks until a writer appears, so the refusal must come without
    // an open that waits; ReleasedAReader at the end tells whether one did.
    const KvTest::CUnfedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    const QString loop = root + QStringLiteral("/loop.json");
    // loop.json points at loop2.json and loop2.json back at loop.json, so resolving either never
    // reaches a file.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/loop2.json"), loop));
    ASSERT_TRUE(QFile::link(loop, root + QStringLiteral("/loop2.json")));
    for (const QString &path : {pipe, QStringLiteral("/dev/zero"), root, loop}) {
        SCOPED_TRACE(path.toStdString());
        QFile refused;
        error.clear();
        EXPECT_FALSE(OpenRegularFile(refused, path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(refused.isOpen());
    }
    // A language pack named by a pipe is one such reader.
    error.clear();
    EXPECT_FALSE(LanguagePack::ReadFile(pipe, &error));
    EXPECT_TRUE(error.contains(pipe)) << error.toStdString();
    EXPECT_FALSE(fifo.ReleasedAReader()) << "an open waited for a writer";
}
