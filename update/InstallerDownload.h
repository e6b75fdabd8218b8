#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CFtpHelper;

// Fetches one installer of the current folder into a folder here: written
// as "<name>.part", renamed to "<name>" once all listed bytes arrived. A
// cancelled or failed transfer leaves nothing behind. The file is never
// run or opened.
class CInstallerDownload
{
public:
    enum NResult { Done, Aborted, Failed };

    // (bytes written, total) after each piece; on the transfer's thread.
    using Progress = std::function<void(std::uint64_t written, std::uint64_t total)>;

    CInstallerDownload(CFtpHelper &ftp, QString folder) : m_ftp(ftp), m_folder(std::move(folder)) {}

    NResult Fetch(const QString &name, std::uint64_t size, const std::atomic<bool> &abort, const Progress &progress);

    // After Done: the installer's path. After Failed: why.
    QString Path() const { return m_path; }
    QString ErrorText() const { return m_error; }

private:
    NResult Fail(const QString &text);

    CFtpHelper &m_ftp;
    QString m_folder;
    QString m_path;
    QString m_error;
};
