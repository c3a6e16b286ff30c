// The program's SVG module: the one place that uses Qt's SVG library (see draw/svg_picture.h).
#include "draw/svg_picture.h"

#include <QPainter>
#include <QSvgGenerator>
#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT bool rsneuron_write_svg_picture(QIODevice* device,
                                                         const rsn::SvgPicture* picture,
                                                         rsn::PaintSvgPicture paint,
                                                         void* context) {
    QSvgGenerator svg;
    svg.setOutputDevice(device);
    svg.setResolution(96); // a pixel of the picture is a CSS pixel of the drawing
    svg.setSize(picture->size);
    svg.setViewBox(QRect(QPoint(0, 0), picture->size));
    svg.setTitle(picture->title);
    svg.setDescription(picture->description);
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    paint(painter, context);
    return painter.end();
}

static_assert(std::is_same_v<decltype(&rsneuron_write_svg_picture), rsn::WriteSvgPicture>,
              "the function the program looks up has the type it expects");
