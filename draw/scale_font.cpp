#include "scale_font.h"

#include <QFontDatabase>

#include <algorithm>

namespace rsn {

QFont PixelFont(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    // From the first installed family on: a family the system lacks would cost a search for its
    // substitutes each time the font is resolved.
    const auto installed = std::find_if(families.begin(), families.end(), [](const QString& name) {
        return QFontDatabase::hasFamily(name);
    });
    font.setFamilies(installed != families.end() ? QStringList(installed, families.end())
                                                 : families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace rsn
