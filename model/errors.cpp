/*
 * Finishes an error message with a full stop; non-ASCII endings get one too.
 */
#include "errors.h"

namespace rsn {

std::string ReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

} // namespace rsn
