#include "platform/FileHelpers.h"
#include "tests/support/TestEnv.h"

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
