/*
 * Saves a picture as SVG through a function resolved at run time from a separate library. WriteSvg
 * gets it from LoadSvgWriter, which tries the folders of SvgModuleFolders in turn, and keeps the
 * pointer for later calls. The drawing callback reaches the module as a plain function pointer
 * plus a context pointer.
 */
#include "svg_module.h"

#include "model/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace rsn {

QStringList SvgModuleFolders() {
    const QString executable = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(executable + QStringLiteral("/") +
                            QStringLiteral(RSNEURON_SVG_MODULE_FROM_BIN)),
            executable};
}

WriteSvgPicture LoadSvgWriter(const QStringList& folders, QString& error) {
    for (const QString& folder : folders) {
        // The module stays loaded when the QLibrary goes (only unload() would unload it): the
        // function stays valid for the program's life.
        QLibrary library(folder + QStringLiteral("/") + QString::fromLatin1(kSvgModuleName));
        if (library.load()) {
            if (auto* writer =
                    reinterpret_cast<WriteSvgPicture>(library.resolve(kWriteSvgPictureName))) {
                return writer;
            }
        }
        // Also reached when the library loads but lacks the function. Each failure overwrites the
        // one before, so the caller reads the last folder's reason.
        error = library.errorString();
    }
    if (folders.isEmpty()) {
        error = QStringLiteral("no folder to look in");
    }
    return nullptr;
}

void WriteSvg(QIODevice& device, const SvgPicture& picture,
              const std::function<void(QPainter&)>& paint) {
    // Set by a successful load only: after a failure it stays null, and the next call searches the
    // folders again.
    static WriteSvgPicture writer = nullptr;
    if (writer == nullptr) {
        QString error;
        writer = LoadSvgWriter(SvgModuleFolders(), error);
        if (writer == nullptr) {
            throw Exception(QStringLiteral("the SVG writer (%1) cannot be loaded: %2")
                                .arg(QString::fromLatin1(kSvgModuleName), error)
                                .toStdString());
        }
    }
    // Lives until WriteSvg returns, so the context is valid only during the writer's call.
    std::function<void(QPainter&)> drawing = paint; // the context the module hands back
    const auto call = [](QPainter& painter, void* context) {
        (*static_cast<std::function<void(QPainter&)>*>(context))(painter);
    };
    if (!writer(&device, &picture, call, &drawing)) {
        throw Exception("the SVG picture could not be written");
    }
}

} // namespace rsn
