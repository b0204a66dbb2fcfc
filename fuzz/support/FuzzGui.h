// The GUI library started once for targets whose shapes measure text labels
// (the test run provides a display through Xvfb).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "voq/foundation/Color.h"
#include "voq/image/PictureFile.h"

namespace fuzz {

inline void RequireGui(const char* target)
{
    static const bool ready = [target] {
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) return false;
        VOQ::InitImageHandlers(); // as the application installs them
        VOQ::SColorTable::Initialize();
        (void)target;
        return true;
    }();
    if (!ready) {
        std::fprintf(stderr, "%s: no display for the GUI library\n", target);
        std::abort();
    }
}

} // namespace fuzz
