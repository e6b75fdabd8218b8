#include "app/AppHooks.h"

#include <gtest/gtest.h>

namespace {

TEST(AppFileFilterTest, WindowsFiltersBecomeQtFilters)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("Kardometer Vada Project (*.zvm)|*.zvm|All Files (*.*)|*.*||")),
              QStringLiteral("Kardometer Vada Project (*.zvm);;All Files (*.*)"));
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

} // namespace
