/*
 * Checks that ThrowIf throws a FileException carrying its code and file name, does nothing for
 * code 0, and that FromErrno maps POSIX errno values onto the class's own codes.
 */
#include "platform/FileException.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(FileException, CarriesCodeAndNameAndMapsErrno)
{
    try {
        FileException::ThrowIf(FileException::SharingViolation, QStringLiteral("RAM:temp.usd"));
        FAIL() << "no exception";
    } catch (const FileException &e) {
        EXPECT_EQ(e.code(), 32u);
        EXPECT_EQ(e.name(), QStringLiteral("RAM:temp.usd"));
    }
    EXPECT_NO_THROW(FileException::ThrowIf(0));
    EXPECT_EQ(FileException::FromErrno(ENOENT), 2u);
    EXPECT_EQ(FileException::FromErrno(EEXIST), 80u);
}
