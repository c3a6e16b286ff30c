#pragma once
// The views' base under its former name, for the sources that still use it: the base is
// view_window.h now, and each view is in a file of its own named after it.

#include "view_window.h"

using TViewWindow = ViewWindow;
