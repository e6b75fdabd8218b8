#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>

namespace {

// Each test runs in a process of its own, so the MIME database first built
// here reads the data folder set here.
TEST(ProjectMimeType, ProjectsAreKnownByTheirExtensionInAnyCase)
{
    const QString data = KvTest::NewTempFolder(QStringLiteral("mime"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/mime/packages")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KV_SOURCE_DIR "/resources/linux/kardometer-vada-project.xml"),
                            data + QStringLiteral("/mime/packages/kardometer-vada-project.xml")));
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_DATA_DIRS", QByteArrayLiteral("/nonexistent"));

    const QMimeDatabase db;
    const QString type = QStringLiteral("application/x-kardometer-vada-project");
    ASSERT_TRUE(db.mimeTypeForName(type).isValid());
    for (const char *name : {"site.zvm", "SITE.ZVM", "/data/Bridge 2.Zvm"}) {
        EXPECT_EQ(db.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension).name(), type) << name;
    }
    EXPECT_NE(db.mimeTypeForFile(QStringLiteral("site.zvm.txt"), QMimeDatabase::MatchExtension).name(), type);
}

} // namespace
