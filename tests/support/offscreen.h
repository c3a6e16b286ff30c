#pragma once
// Widget tests draw on Qt's offscreen platform, whether ctest runs them or a person runs the test
// program directly on a machine without a display.

#include <QProcessEnvironment>

namespace rsn::test {

// Chooses the offscreen platform for this process unless QT_QPA_PLATFORM already names one. Call
// it before the application object exists: from a Qt Test class's static initMain().
void UseOffscreenPlatform();

// This process's environment, with the offscreen platform for a program the test starts.
QProcessEnvironment OffscreenEnvironment();

} // namespace rsn::test
