#include "device/ui/ApplicationIdentity.h"

#include "device/ui/DrawnIcons.h"

#include <QApplication>

QIcon ApplicationIcon()
{
    return DrawnIcon(EDrawnIcon::Application);
}

void ApplyApplicationIdentity()
{
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kardometer Vada"));
}
