#pragma once

#include <QIcon>

// Small 16 x 16 icons of the folder tree, drawn here rather than loaded.
namespace TreeIcons {

enum class EMenuIcon { Cut, Copy, Paste, Delete, Rename, NewFolder };

QIcon Folder();
QIcon Project();
QIcon Menu(EMenuIcon icon);

} // namespace TreeIcons
