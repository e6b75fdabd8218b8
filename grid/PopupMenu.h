#pragma once

#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

class QMenu;

// The menus the list and its series cells open through
// DocumentHooks::popupMenu, shown with QMenu.
namespace PopupMenu {

// Builds the menu of the (id, text) items: id 0 a separator, a negative id
// a disabled item; each action carries its id as data.
void Fill(QMenu &menu, const std::vector<std::pair<int, QString>> &items);
// The same with the item of `currentId` checked, radio-style.
void FillChoices(QMenu &menu, const std::vector<std::pair<int, QString>> &items, int currentId);
// Where a menu `width` pixels wide opens so that it is centred on x.
QPoint CentredAt(int x, int y, int width);

} // namespace PopupMenu

// Makes DocumentHooks::popupMenu and choiceMenu run a QMenu modally,
// centred on the given x when asked; the other hooks stay as they are.
void InstallPopupMenu();
