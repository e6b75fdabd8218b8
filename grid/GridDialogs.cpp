/*
 * Replaces only the Change Value dialog factory among the document hooks; the dialog is parented
 * to the owner when the owner is a widget.
 */
#include "grid/GridDialogs.h"

#include "data/DocumentHooks.h"
#include "grid/ChangeValueDialog.h"

#include <QWidget>

void InstallChangeValueDialog()
{
    DocumentHooks hooks = GetDocumentHooks();
    hooks.createChangeValueDlg = [](int mode, QObject *owner) -> std::unique_ptr<CChangeValueDlg> {
        return std::make_unique<CChangeValueDialog>(mode, owner, qobject_cast<QWidget *>(owner));
    };
    SetDocumentHooks(std::move(hooks));
}
