#pragma once

#include <QString>
#include <QStringList>

namespace Device {
class CZvDevice;
}

class CDeviceConnection;
class CDeviceDoc;
class CProgressWnd;
class QWidget;

// The main window's instrument commands: downloading measurement files from
// the connected instrument into the project, and deleting every measurement
// file on the instrument. Each instrument call runs off the UI thread while
// the progress window paints (see DeviceCall.h); the user can cancel
// between files. One command runs at a time.
class CDeviceDownload
{
public:
    static constexpr int LockTimeoutMs = 60000;
    // The instrument drops its lock after LockTimeoutMs without a renewal.
    static constexpr int LockRenewalMs = 30000;

    CDeviceDownload(QWidget *frame, CDeviceDoc *doc);
    CDeviceDownload(QWidget *frame, CDeviceDoc *doc, CDeviceConnection &connection);

    // The download into a fresh project: closes the project (the user may
    // be asked to save; cancelling there ends the command), then downloads.
    bool OnDeviceDownload();
    // The download into the current folder of the open project.
    bool OnDeviceAdd();

    // Connects (through the wizard when needed), shows the instrument's
    // measurements in the browser and adds the chosen ones below the
    // project folder `targetFolder`. Files that could not be read or added
    // are listed in one message at the end. True when the chosen files were
    // downloaded (all, some, or until cancelled); false when the command
    // ended before (no instrument, lock refused, listing failed, browser
    // cancelled, another command running).
    bool DownloadFromDevice(const QString &targetFolder);

    // Asks, then deletes every measurement file and folder on the
    // instrument, deepest first so that each folder is empty when its turn
    // comes, and tells how it went.
    void DeleteAllOnDevice();

    // For tests: how often delete-all renews the lock.
    void SetLockRenewalInterval(int ms) { m_renewalMs = ms; }

    // The progress window of the running command, or null.
    static CProgressWnd *RunningProgress();

private:
    // The steps of DownloadFromDevice. Locks the instrument and reads its
    // listing and name; false when that failed (told) or was cancelled.
    bool ReadDeviceListing(Device::CZvDevice *device, QString &sourceText, QString &listing);
    // Reads and adds the chosen entries, then releases the instrument; the
    // listed names of the files that could not be read or added.
    QStringList DownloadChosen(Device::CZvDevice *device, bool newFirmware, const QStringList &chosen,
                               const QString &baseFolder, const QString &target, const QString &sourceText);

    QWidget *m_frame;
    CDeviceDoc *m_doc;
    CDeviceConnection &m_connection;
    int m_renewalMs = LockRenewalMs;
};
