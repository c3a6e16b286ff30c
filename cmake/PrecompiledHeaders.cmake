# Precompiled Qt headers for the targets that include the most of Qt: its headers take most of
# their compile time. Only Qt's and the standard library's headers are precompiled, never our
# own, so every source still includes what it uses (clang-tidy, which reads no GCC precompiled
# header, compiles each one without them).
option(RSNEURON_PRECOMPILED_HEADERS "Precompile the Qt headers of the Qt-heavy targets" ON)

# QtGui alone, as the drawing layer and the simulator's pictures see it.
set(RSNEURON_PCH_GUI
    <QColor> <QFont> <QFontMetrics> <QImage> <QPainter> <QPainterPath> <QPen> <QString>
    <QStringList> <algorithm> <cmath> <functional> <memory> <string> <vector>)
# The widgets, for the window's layers and the tests that drive them.
set(RSNEURON_PCH_WIDGETS
    ${RSNEURON_PCH_GUI} <QAccessible> <QAction> <QApplication> <QCheckBox> <QLabel> <QMenu>
    <QMouseEvent> <QPushButton> <QTimer> <QWidget>)

# rsn_precompile_headers(TARGET HEADERS...): TARGET precompiles HEADERS.
# rsn_precompile_headers(TARGET REUSE_FROM OTHER): TARGET uses OTHER's precompiled header, which
# fits as long as both are built with the same options and see the same Qt modules' headers.
function(rsn_precompile_headers target)
    if(NOT RSNEURON_PRECOMPILED_HEADERS)
        return()
    endif()
    if(ARGV1 STREQUAL "REUSE_FROM")
        target_precompile_headers(${target} REUSE_FROM ${ARGV2})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()
