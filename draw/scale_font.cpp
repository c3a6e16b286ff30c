/*
 * Assembles a QFont from a family list, a pixel height and a weight, hinting sans serif.
 */
#include "scale_font.h"

namespace rsn {

QFont PixelFont(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace rsn
