#include "app/AppHooks.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(AppFileFilterTest, WindowsFiltersBecomeQtFilters)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("Kardometer Vada Project (*.zvm)|*.zvm|All Files (*.*)|*.*||")),
              QStringLiteral("Kardometer Vada Project (*.zvm);;All Files (*.*)"));
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

TEST(AppFileFilterTest, TheOpenDialogStartsInTheProjectsFolder)
{
    const QString folder = KvTest::NewTempFolder();
    const QString recent = QDir(folder).filePath(QStringLiteral("recent"));
    ASSERT_TRUE(QDir().mkpath(recent));
    const QString pattern = QStringLiteral("*.zvm");
    const struct
    {
        QString fileName;
        QStringList recentFiles;
        QString start;
    } cases[] = {
        // the current project's folder
        {QDir(folder).filePath(pattern), {recent + QStringLiteral("/a.zvm")}, folder},
        // else the newest recent project whose folder is still there
        {pattern, {folder + QStringLiteral("/gone/b.zvm"), recent + QStringLiteral("/a.zvm")}, recent},
        // else home, never the working folder
        {pattern, {}, QDir::homePath()},
        {pattern, {QStringLiteral("relative.zvm")}, QDir::homePath()},
        // a plain name is the dialog's to use
        {QStringLiteral("site.zvm"), {recent + QStringLiteral("/a.zvm")}, QStringLiteral("site.zvm")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OpenDialogStart(c.fileName, c.recentFiles), c.start) << c.fileName.toStdString();
    }
}

} // namespace
