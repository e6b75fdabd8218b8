#pragma once

#include "grid/SeriesCellHost.h"

#include <QDialog>
#include <QImage>

#include <memory>

class CDeviceDoc;
class CGridCellSeries;
class CWindowPos;
class QHelpEvent;
class QLineEdit;
class QPushButton;

// "Merge Corrosion Data": the modeless window that shows the merged series
// of a running merge in a series cell of its own, below a band with the
// name, Save and Cancel. It always shows the merge's current buffer, so
// undo and redo only need a repaint. Closing it only hides it.
//
// Save and Cancel send UM_MERGE_CLOSED (wParam 1 saved, 2 cancelled) to the
// owner; an owner that answers the message with a result other than 0 (the
// result could not be saved) keeps the window open.
class CCorrMergeDlg : public QDialog, public ISeriesCellHost
{
public:
    static constexpr int BandHeight = 45;

    CCorrMergeDlg(CDeviceDoc *const *current, QObject *owner, QWidget *parent = nullptr);
    ~CCorrMergeDlg() override;

    // Caption, the series' name in the edit, a fresh cell at zoom 1 and no
    // reading selection; shows the window.
    void ShowWithTitle(const QString &title);
    // The plot of the cell's current view as last painted; false without a
    // cell.
    bool CopyPreviewBitmap(QImage *bitmap) const;
    void SavePlacement();
    // Where a window whose frame is `frame` large, and at least
    // `minimumWidth` wide, opens beside its owner's frame `owner` in the
    // available area `area`: right of it, else left of it (narrowed to the
    // room when that is most of its width and holds the minimum), else
    // overlapping only the owner's lower right. It never exceeds the area,
    // not even for the minimum.
    static QRect BesideOwner(const QRect &owner, QSize frame, const QRect &area, int minimumWidth);
    void OnSave();
    void OnCancel();

    CGridCellSeries *Cell() const { return m_cell.get(); }
    QLineEdit *NameEdit() const { return m_name; }

    // ISeriesCellHost
    CRect CellRect() const override;
    QPoint CellOrigin() const override { return {0, 0}; }
    void InvalidateHost() override { update(); }
    QPoint HostClientToScreen(QPoint p) const override { return mapToGlobal(p); }
    QPoint HostScreenToClient(QPoint p) const override { return mapFromGlobal(p); }
    QWidget *HostWindow() override { return this; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override { OnCancel(); }

private:
    CDeviceDoc *Current() const { return *m_current; }
    // Keeps the window registered with the buffer it shows.
    void FollowCurrent();
    void Finish(int how);
    // The first opening without a stored placement: beside the owner,
    // whose list it would otherwise cover.
    void PlaceBesideOwner();
    // The preview's width as the minimum, at the font of the moment.
    void UpdateMinimumWidth();
    // The cell may be running the click that led here: it is replaced at
    // the next paint, never under its own feet.
    void RenewCell()
    {
        m_renewCell = true;
        update();
    }
    QPoint CellPoint(QPoint client) const { return client - QPoint(0, BandHeight); }
    // Undo (true) or redo one merge step, when the shown series offers it.
    void StepMerge(bool undo);
    bool ShowTip(const QHelpEvent &help);

    CDeviceDoc *const *m_current;
    CDeviceDoc *m_registered = nullptr;
    QObject *m_owner;
    QLineEdit *m_name = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    std::unique_ptr<CWindowPos> m_placement;
    std::unique_ptr<CGridCellSeries> m_cell;
    const void *m_cellSeries = nullptr; // the series the cell last drew
    bool m_renewCell = false;
    bool m_besideOwner = false;
    bool m_watchesScreen = false;
    QImage m_frame; // the cell's last picture
};
