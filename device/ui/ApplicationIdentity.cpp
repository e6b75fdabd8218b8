/*
 * Supplies the program's drawn icon and fixed name, and makes that icon the default for every
 * window.
 */
#include "device/ui/ApplicationIdentity.h"

#include "device/ui/DrawnIcons.h"

#include <QApplication>

QIcon ApplicationIcon()
{
    return DrawnIcon(EDrawnIcon::Application);
}

QString ProgramName()
{
    return QStringLiteral("Kardometer Vada");
}

void ApplyApplicationIdentity()
{
    QApplication::setWindowIcon(ApplicationIcon());
}
