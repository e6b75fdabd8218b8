/*
 * Downloads one listed installer from the update folder over the shared FTP helper, reconnecting
 * through OpenUpdateFolder when the connection has dropped. The bytes go to a ".part" file beside
 * the target. Only a complete, flushed transfer of exactly the listed size is renamed into place,
 * and every failure path removes the part file and records its reason in m_error.
 */
#include "update/InstallerDownload.h"

#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "update/FtpHelper.h"
#include "update/UpdateNames.h"

#include <QDir>
#include <QFile>

#include <cstdio>

CInstallerDownload::NResult CInstallerDownload::Fail(const QString &text)
{
    m_error = text;
    return Failed;
}

CInstallerDownload::NResult CInstallerDownload::Fetch(const QString &name, std::uint64_t size,
                                                      const std::atomic<bool> &abort, const Progress &progress)
{
    // Cleared first so Path and ErrorText never report an earlier call.
    m_path.clear();
    m_error.clear();
    // Checked before connecting, so a name that is not plain reaches neither the server nor the
    // local path.
    if (!IsPlainFileName(name)) {
        return Fail(FormatTableText(LoadPlatformString(IdsInstallerNameServerNot), {name}));
    }
    if (!m_ftp.IsConnected() && !m_ftp.OpenUpdateFolder()) {
        return Fail(m_ftp.GetMessageText());
    }
    const QDir folder(m_folder);
    const QString target = folder.filePath(name);
    const QString partPath = target + QStringLiteral(".part");
    QFile part(partPath);
    if (!QDir().mkpath(m_folder) || !part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail(FormatTableText(LoadPlatformString(IdsInstallerCouldNotSaved), {QDir::toNativeSeparators(target)}));
    }
    std::uint64_t written = 0;
    bool writeFailed = false;
    bool tooLong = false;
    const bool read = m_ftp.Read(name, [&](const char *data, std::size_t bytes) {
        // The listed size is a cap: a server sending more stops the transfer, so no more than that
        // size is ever written.
        if (written + bytes > size) {
            tooLong = true;
            return false;
        }
        if (part.write(data, qint64(bytes)) != qint64(bytes)) {
            writeFailed = true;
            return false;
        }
        written += bytes;
        if (progress) {
            progress(written, size);
        }
        return true;
    });
    // Flushed and closed before the checks, so the rename sees a closed file and a failed flush
    // counts as a write failure.
    const bool flushed = part.flush();
    part.close();
    const auto discard = [&] { QFile::remove(partPath); };
    // Abort is checked first, so a cancelled transfer returns Aborted with an empty error text
    // even if it also fell short.
    if (abort || m_ftp.WasAborted()) {
        discard();
        return Aborted;
    }
    if (writeFailed || !flushed) {
        discard();
        return Fail(FormatTableText(LoadPlatformString(IdsInstallerCouldNotSaved), {QDir::toNativeSeparators(target)}));
    }
    // A short or long transfer is as broken as a failed one.
    if (!read || tooLong || written != size) {
        discard();
        return Fail(LoadPlatformString(IdsUnknownErrorWhileDownloading));
    }
    // rename() replaces an older download of the same name in one step.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(target).constData()) != 0) {
        discard();
        return Fail(FormatTableText(LoadPlatformString(IdsInstallerCouldNotSaved), {QDir::toNativeSeparators(target)}));
    }
    m_path = target;
    return Done;
}
