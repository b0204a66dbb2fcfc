/*
 * Creates, once per test program, the wx application, a shown frame with a GL canvas, a current
 * context and loaded GLEW entry points. It then gives each test a way to make that context
 * current, to read back the back buffer and to run pending GUI events. Any failed setup step
 * records a message in m_error and leaves m_ok false, which the test base then reports.
 */
#include "support/GLFixture.h"

#include <clocale>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>

namespace voqtest {

namespace {

class TestApp : public wxApp {
public:
    // Returning true lets CallOnInit succeed without creating a main window.
    bool OnInit() override { return true; }
};

} // namespace

GLEnvironment& GLEnvironment::Get()
{
    // Never destroyed: GTK and Mesa keep process-wide state that must outlive
    // every test.
    static GLEnvironment* env = new GLEnvironment();
    return *env;
}

GLEnvironment::GLEnvironment()
{
    // Static, so that the argument strings outlive the call to wxEntryStart.
    static char arg0[] = "voq-test";
    static char* argv[] = {arg0, nullptr};
    int argc = 1;
    wxApp::SetInstance(new TestApp());
    if (!wxEntryStart(argc, argv)) {
        m_error = "wxEntryStart failed (is there a display?)";
        return;
    }
    if (!wxTheApp->CallOnInit()) {
        m_error = "wxApp::OnInit failed";
        return;
    }
    // Numbers in files always use '.'.
    std::setlocale(LC_NUMERIC, "C");

    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    if (!wxGLCanvas::IsDisplaySupported(attrs)) {
        m_error = "no suitable GL visual";
        return;
    }
    m_frame = new wxFrame(nullptr, wxID_ANY, "GL test", wxDefaultPosition, wxSize(m_width, m_height));
    m_canvas = new wxGLCanvas(m_frame, attrs, wxID_ANY, wxDefaultPosition, wxSize(m_width, m_height));
    m_frame->SetClientSize(m_width, m_height);
    // GTK only realises the GL drawable of a window that is shown; under Xvfb
    // no one sees it.
    m_frame->Show();
    // Waits at most 200 rounds of events for the canvas to appear on screen; one more round
    // follows after that.
    for (int i = 0; i < 200 && !m_canvas->IsShownOnScreen(); ++i) Yield();
    Yield();
    m_context = new wxGLContext(m_canvas);
    if (!m_context->IsOK()) {
        m_error = "wxGLContext creation failed";
        return;
    }
    if (!m_canvas->SetCurrent(*m_context)) {
        m_error = "SetCurrent failed";
        return;
    }
    // Set before glewInit so that it loads entry points that the extension string does not list.
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW reports "no GLX display" on some setups although the entry points load.
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        m_error = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(err));
        return;
    }
    // The window manager may give a client size other than the one requested; the actual size,
    // when valid, replaces the default.
    const wxSize size = m_canvas->GetClientSize();
    if (size.x > 0 && size.y > 0) {
        m_width = size.x;
        m_height = size.y;
    }
    m_ok = true;
}

bool GLEnvironment::MakeCurrent()
{
    if (!m_ok) return false;
    if (!m_canvas->SetCurrent(*m_context)) return false;
    // Tests render and read the back buffer, which is never swapped, so both the draw buffer and
    // the read buffer point at it.
    glViewport(0, 0, m_width, m_height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

std::vector<unsigned char> GLEnvironment::ReadPixels(int x, int y, int w, int h)
{
    std::vector<unsigned char> out;
    if (w <= 0 || h <= 0) return out;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    // glFinish ensures all drawing is done before reading. A pack alignment of 1 keeps rows
    // unpadded, so w = 1 gives 3 bytes per row rather than 4, matching the buffer size.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
}

void GLEnvironment::Yield()
{
    if (wxTheApp) {
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

} // namespace voqtest
