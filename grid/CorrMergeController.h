#pragma once

#include "grid/CorrMergeSession.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class CCorrMergeDlg;
class CDeviceDoc;
class QWidget;

// The main window's side of a corrosion merge: a step started from a
// series of the project, the merge window, undo and redo from its cell, and
// the end of the merge when the window is saved or cancelled (it sends
// UM_MERGE_CLOSED here). The main window installs MergeCorrosion and
// SwitchMergedDocument as the document's merge hooks.
class CCorrMergeController : public QObject
{
public:
    // Runs the Merge Settings dialog (merged buffer, source, first step,
    // preview of the merge window or a null image); true on OK.
    using TSettingsDialog =
        std::function<bool(CDeviceDoc &merged, CDeviceDoc &source, bool firstStep, const QImage &preview)>;

    // `window`: the parent of the dialogs. `saveHooks`: what the folder
    // tree does for saving.
    CCorrMergeController(CDeviceDoc &project, QWidget *window, TMergeSaveHooks saveHooks);
    ~CCorrMergeController() override;

    void MergeCorrosion(int index);
    void ShowMergeWindow();
    void SwitchMergedDocument(int index, int marker);
    // wParam 1 saved, 2 cancelled. 0 when the merge is over; 1 when the
    // result could not be saved and the window stays.
    int OnMergeFinished(int how);

    const CCorrMergeSession &Session() const { return m_session; }
    CCorrMergeDlg *Window() const { return m_window.get(); }
    void SetSettingsDialog(TSettingsDialog dialog) { m_settingsDialog = std::move(dialog); }

protected:
    bool event(QEvent *event) override;

private:
    CDeviceDoc &m_project;
    QWidget *m_parent;
    TMergeSaveHooks m_saveHooks;
    CCorrMergeSession m_session;
    std::unique_ptr<CCorrMergeDlg> m_window;
    TSettingsDialog m_settingsDialog;
};
