// GUI/GL test environment: one wx application object for the whole test
// program, a frame holding a wxGLCanvas with a current context, and GLEW
// initialised. Tests draw into the back buffer and read it back with
// glReadPixels; nothing is ever swapped to a visible screen (tests run under Xvfb).
#pragma once

#include <GL/glew.h> // before any other GL header
#include <gtest/gtest.h>
#include <string>
#include <vector>

class wxFrame;
class wxGLCanvas;
class wxGLContext;

namespace voqtest {

class GLEnvironment {
public:
    // Creates the wx application, frame, canvas and context on first use.
    static GLEnvironment& Get();

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    wxFrame* Frame() const { return m_frame; }
    wxGLCanvas* Canvas() const { return m_canvas; }
    wxGLContext* Context() const { return m_context; }

    // Makes the context current on the canvas and sets the viewport to the
    // whole canvas.
    bool MakeCurrent();

    // Reads RGB bytes of the rectangle (x, y, w, h) of the back buffer, rows
    // bottom-up as OpenGL returns them.
    std::vector<unsigned char> ReadPixels(int x, int y, int w, int h);

    // Runs pending GUI events.
    void Yield();

private:
    GLEnvironment();
    bool m_ok = false;
    std::string m_error;
    int m_width = 160;
    int m_height = 120;
    wxFrame* m_frame = nullptr;
    wxGLCanvas* m_canvas = nullptr;
    wxGLContext* m_context = nullptr;
};

// Base for tests that need a current GL context; skips nothing, fails when
// the environment cannot be set up.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLEnvironment& env = GLEnvironment::Get();
        ASSERT_TRUE(env.Ok()) << env.Error();
        ASSERT_TRUE(env.MakeCurrent());
    }
    GLEnvironment& Env() { return GLEnvironment::Get(); }
};

} // namespace voqtest
