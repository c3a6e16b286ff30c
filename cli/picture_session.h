#pragma once
// The toolkit as the simulator's pictures need it, for as long as the object lives: drawing
// offscreen unless QT_QPA_PLATFORM says otherwise, the toolkit's notes kept off standard error
// (critical and fatal messages still get through, as one line each), and the floating-point unit
// set up again as the model expects it, whatever the toolkit's start-up did.

#include <QGuiApplication>

namespace rsn::cli {

class PictureSession {
public:
    PictureSession();
    PictureSession(const PictureSession&) = delete;
    PictureSession& operator=(const PictureSession&) = delete;

private:
    static bool Prepared();

    int argc_ = 1;
    char name_[13] = "rsneuron-sim";
    char* argv_[2] = {name_, nullptr};
    bool prepared_ = Prepared();
    QGuiApplication application_{argc_, argv_};
};

} // namespace rsn::cli
