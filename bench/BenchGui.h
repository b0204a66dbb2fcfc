// The GUI library's application, started once for a benchmark program whose
// code draws or measures text without a window (labels, bitmaps). Needs a
// display: run under xvfb-run. Header-only, like BenchUtil.h: every program
// is built on its own.
#pragma once

#include <cstdlib>
#include <wx/app.h>
#include <wx/init.h>

namespace bench {

// Starts the application on the first call; false without a display.
inline bool GuiReady()
{
    static const bool ok = [] {
        if (!std::getenv("DISPLAY")) return false;
        static char arg0[] = "bench";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return ok;
}

} // namespace bench
