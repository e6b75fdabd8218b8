#include "grid/PopupMenu.h"

#include "data/DocumentHooks.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace PopupMenu {

void Fill(QMenu &menu, const std::vector<std::pair<int, QString>> &items)
{
    for (const auto &[id, text] : items) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(text);
        action->setData(id);
        action->setEnabled(id > 0);
    }
}

QPoint CentredAt(int x, int y, int width)
{
    return QPoint(x - width / 2, y);
}

} // namespace PopupMenu

void InstallPopupMenu()
{
    DocumentHooks hooks = GetDocumentHooks();
    hooks.popupMenu = [](QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y,
                         bool centred) {
        if (items.empty()) {
            return 0;
        }
        QMenu menu(qobject_cast<QWidget *>(owner));
        PopupMenu::Fill(menu, items);
        const QPoint at = centred ? PopupMenu::CentredAt(x, y, menu.sizeHint().width()) : QPoint(x, y);
        const QAction *chosen = menu.exec(at);
        return chosen != nullptr ? chosen->data().toInt() : 0;
    };
    SetDocumentHooks(std::move(hooks));
}
