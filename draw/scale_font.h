#pragma once
// The fonts of the views' scales, values and captions: sized in pixels, so that the pictures are
// the same on every screen, from families in order of preference.

#include <QFont>
#include <QStringList>

namespace rsn {

// The first of `families` that is installed (otherwise the system's sans serif), `pixelSize`
// pixels high, bold or not.
QFont PixelFont(const QStringList& families, int pixelSize, bool bold = false);

} // namespace rsn
