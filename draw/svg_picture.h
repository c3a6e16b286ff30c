#pragma once
// The program's SVG module (svg/): it writes, as SVG, a picture that a callback draws. The
// program loads the module when it first saves an SVG picture, so that the SVG library it needs
// is loaded by those who save one, not at every start. This is the whole of what the two share:
// the module's file name, its one function's name and that function's type.

#include <QSize>
#include <QString>

class QIODevice;
class QPainter;

namespace rsn {

struct SvgPicture {
    QSize size; // in pixels, one CSS pixel each; the view box is (0, 0) to size
    QString title;
    QString description;
};

// Draws the picture onto the painter; `context` is the caller's.
using PaintSvgPicture = void (*)(QPainter& painter, void* context);

// Writes the picture that `paint` draws to `device`; false when the painter could not begin or
// end on it.
using WriteSvgPicture = bool (*)(QIODevice* device, const SvgPicture* picture,
                                 PaintSvgPicture paint, void* context);

// The module's file, without the platform's suffix, and its function.
inline constexpr char kSvgModuleName[] = "rsneuron-svg";
inline constexpr char kWriteSvgPictureName[] = "rsneuron_write_svg_picture";

} // namespace rsn
