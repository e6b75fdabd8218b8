/*
 * Builds and runs the document's popup menus with QMenu. Fill turns (id, text) pairs into actions,
 * and FillChoices adds radio-style checking on top of it. InstallPopupMenu swaps the document's
 * choiceMenu and popupMenu hooks for lambdas that build a menu, run it modally and return the
 * chosen id. popupMenu forwards to choiceMenu with currentId 0, so both hooks take one path.
 */
#include "grid/PopupMenu.h"

#include "data/DocumentHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace PopupMenu {

void Fill(QMenu &menu, const std::vector<std::pair<int, QString>> &items)
{
    for (const auto &[id, text] : items) {
        // Id 0 is never an action, so a returned 0 can only mean that nothing was chosen.
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(text);
        action->setData(id);
        // A negative id is shown but can't be picked.
        action->setEnabled(id > 0);
    }
}

void FillChoices(QMenu &menu, const std::vector<std::pair<int, QString>> &items, int currentId)
{
    Fill(menu, items);
    // The group is parented to the menu, so it goes when the stack-held menu does.
    auto *group = new QActionGroup(&menu);
    group->setExclusive(true);
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        action->setCheckable(true);
        // Separators carry no id and stay outside the group; with currentId 0 nothing is checked.
        action->setChecked(currentId != 0 && action->data().toInt() == currentId);
        group->addAction(action);
    }
}

QPoint CentredAt(int x, int y, int width)
{
    // For example, x 200 and width 120 put the left edge at 140, with y unchanged.
    return QPoint(x - width / 2, y);
}

} // namespace PopupMenu

void InstallPopupMenu()
{
    DocumentHooks hooks = GetDocumentHooks();
    hooks.choiceMenu = [](QObject *owner, const std::vector<std::pair<int, QString>> &items, int x, int y, bool centred,
                          int currentId) {
        if (items.empty()) {
            return 0;
        }
        // An owner that is not a widget leaves the menu without a parent.
        QMenu menu(qobject_cast<QWidget *>(owner));
        if (currentId != 0) {
            PopupMenu::FillChoices(menu, items, currentId);
        } else {
            PopupMenu::Fill(menu, items);
        }
        // The width is taken from the filled menu, before it is shown.
        const QPoint at = centred ? PopupMenu::CentredAt(x, y, menu.sizeHint().width()) : QPoint(x, y);
        const QAction *chosen = menu.exec(at);
        // A menu closed without a choice (Escape, a click outside) gives 0.
        return chosen != nullptr ? chosen->data().toInt() : 0;
    };
    // Captures the choiceMenu lambda just set, not whatever the hook holds later.
    hooks.popupMenu = [choices = hooks.choiceMenu](QObject *owner, const std::vector<std::pair<int, QString>> &items,
                                                   int x, int y,
                                                   bool centred) { return choices(owner, items, x, y, centred, 0); };
    // The hooks are read first and written back whole, so hooks not set here keep their values.
    SetDocumentHooks(std::move(hooks));
}
