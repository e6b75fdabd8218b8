#pragma once

#include "device/DeviceFileList.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <future>
#include <vector>

class CDeviceConnection;

namespace Device {

// The cancellable progress window of a delete run.
class IDeleteProgress
{
public:
    virtual ~IDeleteProgress() = default;
    virtual void Begin(const QString &title, const QString &cancelText, int range) = 0;
    // Shows the text, steps the bar and lets the window handle its input;
    // false once the user has cancelled.
    virtual bool Step(const QString &text) = 0;
    virtual void End() = 0;
    // Runs one instrument request while the window goes on painting and
    // taking its Cancel; a Cancel meanwhile calls `cutOff`, which ends the
    // request at once. What the request returned.
    virtual bool Call(const std::function<bool()> &request, const std::function<void()> &cutOff)
    {
        static_cast<void>(cutOff);
        return request();
    }
    virtual bool Cancelled() const { return false; }
};

// Everything the device browser does apart from drawing: the instrument's
// measurement folder one level at a time (folders first, filtered by kind),
// navigation, the selection for download, deleting on the instrument, the
// two filters' settings and the keep-alive of the instrument's lock. The
// dialog shows it in a list view; rows carry their text and image number.
// A renewal waits on a thread of its own, so that a silent instrument does
// not hold the window; whatever else calls the instrument cuts it off and
// waits for its end first, since the driver serves one call at a time.
class CUpfExplorerModel : public QAbstractListModel
{
public:
    // Images of the dialog's image list.
    enum Image { ImageFolder = 0, ImageCover = 7, ImageCorrosion = 8 };
    // data() role of a row's image number.
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int KeepAliveIntervalMs = 30000;
    // Where the download command keeps the filters.
    static const QString SettingsKey;

    CUpfExplorerModel(const QString &listing, const QString &registryKey, CDeviceConnection &connection,
                      QObject *parent = nullptr);
    ~CUpfExplorerModel() override;

    // The dialog opens: reads the filters, parses the listing, shows the
    // measurement folder's root and starts renewing the instrument's lock
    // every keepAliveMs.
    void Open(int keepAliveMs = KeepAliveIntervalMs);
    // The dialog closes (Download or Cancel): stores the filters.
    void SaveFilters() const;
    // Stops renewing; a renewal still waiting is cut off and has ended on return.
    void StopKeepAlive();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    TDevFile *EntryAt(int row) const;
    const TDevFileList &Entries() const { return m_entries; }
    const QString &RootPath() const { return m_rootPath; }
    // Relative to the root: "\" there, else "\" + folders + "\".
    const QString &CurrentFolder() const { return m_currentFolder; }
    // The folder as the dialog shows it (".DIR" dropped).
    QString FolderText() const;
    bool CanGoUp() const { return m_currentFolder != QLatin1String("\\"); }

    bool ShowCover() const { return m_showCover; }
    bool ShowCorrosion() const { return m_showCorrosion; }
    void SetShowCover(bool on);
    void SetShowCorrosion(bool on);

    // A double click: a folder row becomes the current folder (true); any
    // other row does nothing.
    bool OpenRow(int row);
    void FolderUp();

    // The selection for download and delete: every selected file, and every
    // entry below (and including) a selected folder. Without a selected row
    // it says so (4021) and returns 0; otherwise the number of rows.
    int CollectSelection(std::vector<int> rows);
    // Download: collects, and on at least one row stores the filters; true
    // when the dialog may end with IDOK.
    bool Download(const std::vector<int> &rows);
    // The chosen device paths; folder receives root path + current folder.
    QStringList GetFullPath(QString &folder) const;
    const QStringList &Selection() const { return m_selection; }

    // Deletes the selection on the instrument after asking, deepest entries
    // first so that folders are empty when their turn comes. The row of each
    // entry deleted goes; failures are told once at the end (4022).
    void DeleteSelection(const std::vector<int> &rows, IDeleteProgress *progress);

    // The text of a row for an entry: a folder's name, a file's series name.
    static QString DisplayName(const TDevFile &entry);

private:
    struct Row
    {
        TDevFile *entry;
        int image;
        QString text;
    };

    void Renew();
    void EndRenewal();
    void LoadFilters();
    void Refill();
    QString RelativePath(const TDevFile &entry) const;
    void RemoveRowOf(const TDevFile *entry);

    CDeviceConnection &m_connection;
    QString m_listing;
    QString m_registryKey;
    TDevFileList m_entries;
    std::vector<Row> m_rows;
    QStringList m_selection;
    QString m_rootPath;
    QString m_currentFolder = QStringLiteral("\\");
    bool m_showCover = false;
    bool m_showCorrosion = false;
    QTimer m_keepAlive;
    std::future<bool> m_renewal;
};

} // namespace Device
