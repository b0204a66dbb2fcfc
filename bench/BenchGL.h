// One wx frame with a GL canvas and a current context for a whole benchmark
// program. Needs a display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.
// Header-only, like BenchUtil.h: every program is built on its own.
#pragma once

#include <GL/glew.h> // before any other GL header
#include <clocale>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>

namespace bench {

class GLBenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Creates the frame on the first call (width x height client pixels) and
// answers whether a context is current; later calls only answer.
inline bool GLReady(int width, int height)
{
    static int state = 0; // 0 not tried, 1 ready, -1 failed
    if (state != 0) return state > 0;
    state = -1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    int argc = 1;
    wxApp::SetInstance(new GLBenchApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return false;
    std::setlocale(LC_NUMERIC, "C");
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(width, height));
    auto* canvas = new wxGLCanvas(frame, attrs, wxID_ANY, wxDefaultPosition, wxSize(width, height));
    frame->SetClientSize(width, height);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i) {
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
    auto* context = new wxGLContext(canvas);
    if (!context->IsOK() || !canvas->SetCurrent(*context)) return false;
    glewExperimental = GL_TRUE;
    glewInit();
    glViewport(0, 0, width, height);
    state = 1;
    return true;
}

} // namespace bench
