#include "platform/FileHelpers.h"
#include "platform/LanguagePack.h"
#include "tests/support/TestEnv.h"
#include "tests/support/UnfedFifo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(CreateDirectoryPath, CreatesTheLevelsBelowAnExistingFirstLevel)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("mkpath"));
    ASSERT_TRUE(root.startsWith(u'/'));
    // The first level of an absolute path is its first directory.
    const QString firstLevel = root.left(root.indexOf(u'/', 1));

    EXPECT_TRUE(CreateDirectoryPath(root + QStringLiteral("/a/b/file.zvm"), true));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a/b/file.zvm"))); // the file name is no level
    EXPECT_TRUE(CreateDirectoryPath(root + QStringLiteral("/a/b/c/"), true));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b/c")).isDir());
    EXPECT_TRUE(CreateDirectoryPath(firstLevel + QStringLiteral("/file"), true)); // nothing to create

    EXPECT_FALSE(CreateDirectoryPath(QStringLiteral("no-separator"), false));
    EXPECT_FALSE(CreateDirectoryPath(QStringLiteral("/kv-missing-first-level/x/file"), true));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/kv-missing-first-level")));

    // A file in the way fails, whether in the middle or at the end.
    QFile blocker(root + QStringLiteral("/plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CreateDirectoryPath(root + QStringLiteral("/plain/x/file"), true));
    EXPECT_FALSE(CreateDirectoryPath(root + QStringLiteral("/plain/file"), true));
}

TEST(CreateDirectoryPath, RelativePathsCountTwoNamesAsTheirFirstLevel)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("relative"));
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));

    // The name before the first separator is never created, checked or not.
    const bool withoutP = CreateDirectoryPath(QStringLiteral("p/q/r/file"), false);
    QDir().mkdir(QStringLiteral("p"));
    const bool checkedWithoutQ = CreateDirectoryPath(QStringLiteral("p/q/r/file"), true);
    const bool unchecked = CreateDirectoryPath(QStringLiteral("p/q/r/file"), false);
    const bool created = QFileInfo(QStringLiteral("p/q/r")).isDir();
    const bool checked = CreateDirectoryPath(QStringLiteral("p/q/s/t/file"), true);
    const bool createdBelow = QFileInfo(QStringLiteral("p/q/s/t")).isDir();

    QDir::setCurrent(oldCurrent);
    EXPECT_FALSE(withoutP);
    EXPECT_FALSE(checkedWithoutQ);
    EXPECT_TRUE(unchecked);
    EXPECT_TRUE(created);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(createdBelow);
}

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
    const KvTest::CUnfedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    const QString loop = root + QStringLiteral("/loop.json");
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
