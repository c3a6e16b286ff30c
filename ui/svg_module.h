#pragma once
// Writing a picture as SVG through the program's SVG module (draw/svg_picture.h), loaded the
// first time a picture is saved as SVG and kept loaded from then on.

#include "draw/svg_picture.h"

#include <QStringList>

#include <functional>

class QIODevice;
class QPainter;

namespace rsn {

// Writes the picture that `paint` draws to `device` as SVG; throws the program's error when the
// module cannot be loaded or the picture cannot be written.
void WriteSvg(QIODevice& device, const SvgPicture& picture,
              const std::function<void(QPainter&)>& paint);

// Where the module is looked for, in order: beside the executable as installed or built, then
// in the executable's own folder.
QStringList SvgModuleFolders();

// The module's function from the first of `folders` that has the module, or null with the
// reason in `error`.
WriteSvgPicture LoadSvgWriter(const QStringList& folders, QString& error);

} // namespace rsn
