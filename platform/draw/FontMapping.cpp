/*
 * Turns a DcFont into a QFont: Arial or an empty face maps to fallback families, any other face
 * leads its fallback list, and the size comes from PixelHeight.
 */
#include "platform/draw/FontMapping.h"

#include <QStringList>

#include <algorithm>

QFont MakeQFont(const DcFont &font)
{
    QFont f;
    if (font.face.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) == 0 || font.face.isEmpty()) {
        f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    } else {
        f.setFamilies({font.face, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    }
    f.setPixelSize(font.PixelHeight());
    // Weight 0 is taken as 400; others are clamped to 100..900, so 1000 becomes 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
