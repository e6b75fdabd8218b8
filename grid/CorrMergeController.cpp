/*
 * Connects the project's series to a merge session and its preview window. MergeCorrosion runs one
 * session step, passing the settings dialog a snapshot of the open window's preview, and opens the
 * window once the step has built a merge. The window reports its end synchronously with
 * UM_MERGE_CLOSED; event() answers with OnMergeFinished's result, which the window reads to decide
 * whether to hide.
 */
#include "grid/CorrMergeController.h"

#include "grid/CorrMerge.h"
#include "grid/CorrMergeDlg.h"
#include "grid/DlgCorrMergeSetting.h"
#include "platform/AppMessages.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

CCorrMergeController::CCorrMergeController(CDeviceDoc &project, QWidget *window, TMergeSaveHooks saveHooks)
    : m_project(project), m_parent(window), m_saveHooks(std::move(saveHooks)),
      m_settingsDialog([this](CDeviceDoc &merged, CDeviceDoc &source, bool firstStep, const QImage &preview) {
          CDlgCorrMergeSetting dialog(merged, source, firstStep, m_parent);
          if (!preview.isNull()) {
              dialog.SetPreviewBitmap(preview);
          }
          return dialog.exec() == QDialog::Accepted;
      })
{
}

CCorrMergeController::~CCorrMergeController() = default;

void CCorrMergeController::MergeCorrosion(int index)
{
    // A preview is copied only when the merge window already exists; otherwise it stays null.
    const bool built = m_session.RunStep(m_project, index, [this](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
        QImage preview;
        if (m_window != nullptr) {
            m_window->CopyPreviewBitmap(&preview);
        }
        return m_settingsDialog(merged, source, first, preview);
    });
    if (built) {
        ShowMergeWindow();
    }
}

void CCorrMergeController::ShowMergeWindow()
{
    if (m_window == nullptr) {
        // Created once and kept; it reads the session's current document through a pointer, so
        // switching documents needs no new window.
        m_window = std::make_unique<CCorrMergeDlg>(m_session.CurrentPointer(), this, m_parent);
    }
    m_window->ShowWithTitle(LoadResString(IdsMergeCorrosionData));
    m_window->update();
}

void CCorrMergeController::SwitchMergedDocument(int, int marker)
{
    if (m_session.Switch(marker)) {
        ShowMergeWindow();
    }
}

int CCorrMergeController::OnMergeFinished(int how)
{
    // Cancelling always ends the merge; a failed save answers 1, so the window stays open.
    if (how == 2) {
        m_session.Cancel();
        return 0;
    }
    return m_session.Save(m_project, m_saveHooks) ? 0 : 1;
}

bool CCorrMergeController::event(QEvent *event)
{
    if (event->type() == AppMessageEvent::EventType()) {
        auto *message = static_cast<AppMessageEvent *>(event);
        if (message->id() == UM_MERGE_CLOSED) {
            message->setResult(OnMergeFinished(static_cast<int>(message->wParam())));
            return true;
        }
    }
    return QObject::event(event);
}
