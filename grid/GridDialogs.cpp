#include "grid/GridDialogs.h"

#include "data/DocumentHooks.h"
#include "grid/ChangeValueDialog.h"
#include "grid/CommentDlg.h"
#include "grid/DateTimeDlg.h"
#include "grid/PopupMenu.h"

#include <QWidget>

void InstallChangeValueDialog()
{
    DocumentHooks hooks = GetDocumentHooks();
    hooks.createChangeValueDlg = [](int mode, QObject *owner) -> std::unique_ptr<CChangeValueDlg> {
        return std::make_unique<CChangeValueDialog>(mode, owner, qobject_cast<QWidget *>(owner));
    };
    SetDocumentHooks(std::move(hooks));
}

void InstallListDialogs()
{
    InstallChangeValueDialog();
    InstallPopupMenu();
    DocumentHooks hooks = GetDocumentHooks();
    hooks.adjustTime = [](QObject *owner, std::uint64_t stamp) -> std::optional<std::int64_t> {
        CDateTimeDlg dialog(qobject_cast<QWidget *>(owner));
        dialog.SetOriginalTime(static_cast<std::int64_t>(stamp));
        dialog.SetNewTime(static_cast<std::int64_t>(stamp));
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.GetTimeShift();
    };
    hooks.editComment = [](QObject *owner, const QString &text) -> std::optional<QString> {
        CCommentDlg dialog(qobject_cast<QWidget *>(owner));
        dialog.SetComment(text);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.GetComment();
    };
    SetDocumentHooks(std::move(hooks));
}
