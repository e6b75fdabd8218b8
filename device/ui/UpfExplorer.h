#pragma once

#include "device/DeviceConnection.h"

#include <QDialog>
#include <QStringList>

#include <vector>

namespace Device {
class CUpfExplorerModel;
}

class QCheckBox;
class QGroupBox;
class QIdentityProxyModel;
class QLabel;
class QPushButton;
class QTreeView;

// "Select the measurement to download...": the instrument's measurement
// folder one level at a time, filtered by kind, from which the user picks
// measurements to download or deletes them on the instrument. While it is
// open it renews the instrument's remote lock. Everything but the drawing
// is the browser model's.
class CUpfExplorer : public QDialog
{
public:
    CUpfExplorer(QWidget *parent, const QString &listing, const QString &registryKey,
                 CDeviceConnection &connection = DeviceConnection);
    ~CUpfExplorer() override;

    // How often the lock is renewed; takes effect when the dialog opens.
    void SetKeepAliveInterval(int ms) { m_keepAliveMs = ms; }

    // 1 when measurements were chosen for download, 2 otherwise.
    int DoModal();
    // The chosen device paths; folder receives root path + current folder.
    QStringList GetFullPath(QString &folder) const;

    // The commands of the buttons, the context menu and the keys.
    void SelectAll();
    void DownloadSelected();
    void DeleteSelected();
    void FolderUp();
    void OpenRow(int row);

    Device::CUpfExplorerModel *Model() const { return m_model; }
    QTreeView *List() const { return m_list; }
    QCheckBox *CoverCheck() const { return m_cover; }
    QCheckBox *CorrosionCheck() const { return m_corrosion; }
    QPushButton *SelectAllButton() const { return m_selectAll; }
    QPushButton *DownloadButton() const { return m_download; }
    QPushButton *CancelButton() const { return m_cancel; }
    QPushButton *UpButton() const { return m_up; }
    QLabel *FolderLabel() const { return m_folder; }
    QLabel *InstructionsLabel() const { return m_instructions; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::vector<int> SelectedRows() const;
    void ShowFolder();
    void ShowContextMenu(const QPoint &position);
    void CancelClicked();
    void FitToFont();

    Device::CUpfExplorerModel *m_model;
    QIdentityProxyModel *m_view;
    QTreeView *m_list;
    QGroupBox *m_kinds;
    QCheckBox *m_cover;
    QCheckBox *m_corrosion;
    QLabel *m_folder;
    QLabel *m_instructions;
    QPushButton *m_up;
    QPushButton *m_selectAll;
    QPushButton *m_download;
    QPushButton *m_cancel;
    int m_keepAliveMs;
    bool m_opened = false;
};
