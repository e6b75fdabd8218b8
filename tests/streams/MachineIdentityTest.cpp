/*
 * Checks that ReadMachineIdentity builds its fields from files under a given root and that the
 * cached getters agree with a fresh read. WriteFile lays out the source files under a temporary
 * folder, so the tests decide the machine id, DMI and os-release contents. Host name, user name
 * and volume serial come from the running machine. Those fields are therefore checked only against
 * gethostname or for their form.
 */
#include "streams/MachineIdentity.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Creates any missing parent folders first, because opening the file does not create them.
// ASSERT_TRUE in a void helper only leaves the helper, so the calling test goes on after a failed
// open.
void WriteFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(MachineIdentity, ReadsAndFormatsTheLinuxSources)
{
    const QString root = KvTest::NewTempFolder();
    // The id mixes upper and lower case and ends in a newline. It comes back lower-cased and
    // grouped 8-4-4-4-12 with dashes.
    WriteFile(root, QStringLiteral("etc/machine-id"), "0123456789ABCDEF0123456789abcdef\n");
    WriteFile(root, QStringLiteral("sys/class/dmi/id/sys_vendor"), "Acme Computers\n");
    WriteFile(root, QStringLiteral("sys/class/dmi/id/product_name"), "Box 5\n");
    // With both ID and VERSION_ID present, productId is ID, a dash and VERSION_ID with the quotes
    // removed, giving "debian-12".
    WriteFile(root, QStringLiteral("etc/os-release"),
              "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\nID=debian\n");

    const TMachineIdentity identity = ReadMachineIdentity(root);
    EXPECT_EQ(identity.machineGuid, QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));
    EXPECT_EQ(identity.biosManufacturer, QStringLiteral("Acme Computers"));
    EXPECT_EQ(identity.biosProduct, QStringLiteral("Box 5"));
    EXPECT_EQ(identity.productId, QStringLiteral("debian-12"));

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    // The expected computer name is the host name cut at its first dot.
    const QString label = QString::fromLocal8Bit(host).section(u'.', 0, 0);
    EXPECT_EQ(identity.computerName, label);
    EXPECT_TRUE(identity.userName.startsWith(label + u'\\')) << identity.userName.toStdString();
    // Upper-case hexadecimal without leading zeros, when the file system has an id.
    if (!identity.volumeSerial.isEmpty()) {
        EXPECT_EQ(identity.volumeSerial, identity.volumeSerial.toUpper());
        EXPECT_FALSE(identity.volumeSerial.startsWith(u'0'));
    }
}

TEST(MachineIdentity, MissingOrMalformedSourcesStayEmpty)
{
    const QString root = KvTest::NewTempFolder();
    // The content is not 32 hex digits, so no GUID is formed. No DMI files are written, so both
    // DMI fields must stay empty.
    WriteFile(root, QStringLiteral("etc/machine-id"), "not-a-machine-id\n");
    // PRETTY_NAME is single-quoted here, and the expected productId shows those quotes removed.
    WriteFile(root, QStringLiteral("etc/os-release"), "NAME=Plain\nPRETTY_NAME='Plain Linux'\nID=plain\n");

    const TMachineIdentity identity = ReadMachineIdentity(root);
    EXPECT_TRUE(identity.machineGuid.isEmpty());
    EXPECT_TRUE(identity.biosManufacturer.isEmpty());
    EXPECT_TRUE(identity.biosProduct.isEmpty());
    // Without VERSION_ID the pretty name stands in.
    EXPECT_EQ(identity.productId, QStringLiteral("Plain Linux"));
}

TEST(MachineIdentity, CacheIsCollectedOnFirstUse)
{
    const QString name = GetComputerNameCached();
    EXPECT_EQ(name, GetMachineIdentityCached().computerName);
    // Compares the cached GUID with an uncached, argument-less read.
    EXPECT_EQ(GetMachineGuidCached(), ReadMachineIdentity().machineGuid);
}
