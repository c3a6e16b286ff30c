/*
 * Writes the text to a temporary file and lets it take the target's place only after the whole
 * write has succeeded; each failure path returns the same one-line message.
 */
#include "text_file.h"

#if RSNEURON_SIM_PNG
#include <QSaveFile>
#include <QString>
#else
#include <cstdio>
#include <fstream>
#endif

namespace rsn::cli {

std::string WriteTextFile(const std::string& path, const std::string& text) {
    const std::string failure = "cannot write the file '" + path + "'";
#if RSNEURON_SIM_PNG
    QSaveFile file(QString::fromStdString(path));
    // A short write counts as a failure too. Without commit() the QSaveFile discards its temporary
    // file on destruction and the target stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        return failure;
    }
#else
    // Without Qt: a file beside it, renamed over the target once it is whole, as QSaveFile does.
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(text.data(), std::streamsize(text.size()));
        file.close();
        // close() flushes and sets the fail state if that goes wrong, so this one test covers
        // opening, writing and flushing.
        if (!file) {
            std::remove(partial.c_str());
            return failure;
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return failure;
    }
#endif
    return {};
}

} // namespace rsn::cli
