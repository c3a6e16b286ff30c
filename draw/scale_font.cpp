#include "scale_font.h"

#include <QFontDatabase>

#include <algorithm>

namespace rsn {

QFont PixelFont(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    // From the first installed family on: a family the system lacks would cost a search for its
    // substitutes each time the font is resolved. The installed families are read once, in place
    // of asking QFontDatabase::hasFamily(), which looks for each name's substitutes as well.
    static const QStringList kInstalled = QFontDatabase::families();
    const auto installed = std::find_if(families.begin(), families.end(), [](const QString& name) {
        return kInstalled.contains(name, Qt::CaseInsensitive);
    });
    // The first installed family alone: fonts that resolve to the same face then share one font
    // engine (Qt keys its engines by the whole list), and a glyph the face lacks comes from the
    // system's fallbacks as with any font.
    font.setFamilies(installed != families.end() ? QStringList{*installed} : families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace rsn
