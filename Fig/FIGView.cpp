/*
 * Paints the figure window with OpenGL: each frame clears to the document's background colour and
 * draws the 3D scene. It then draws the 2D overlay and the message line over the scene in window
 * pixels. The GL context is one static object, made by the first Render and shared by every view,
 * and GLEW is started once per process after that context first becomes current. Resize keeps
 * overlay shapes at the same relative place and the overlay canvas equal to the client size. Zoom
 * and region edits only rewrite the document's viewport rect, whose unit square (0, 0, 1, 1) is
 * the normal scale.
 */
#include "Fig/FIGView.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <cmath>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/splitter.h>

#include "Fig/FIGFrame.h"
#include "Fig/QDApp.h"
#include "voq/display/DispMgr.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/Axis.h"
#include "voq/shape/Colorbar.h"

using VOQ::CPt2D;
using VOQ::CRect;

// Null until the first Render creates it from whichever view paints first; every view then makes
// this same context current.
wxGLContext* CFIGView::s_pGLContext = nullptr;

// clang-format off
wxBEGIN_EVENT_TABLE(CFIGView, wxGLCanvas)
    EVT_ERASE_BACKGROUND(CFIGView::OnEraseBackground)
    EVT_PAINT(CFIGView::OnPaint)
    EVT_SIZE(CFIGView::OnSize)
    EVT_KEY_DOWN(CFIGView::OnKeyDown)
    EVT_LEFT_DOWN(CFIGView::OnMouseLBDown)
    EVT_LEFT_UP(CFIGView::OnMouseLBUp)
    EVT_LEFT_DCLICK(CFIGView::OnMouseLBDClick)
    EVT_RIGHT_DOWN(CFIGView::OnMouseRBDown)
    EVT_RIGHT_UP(CFIGView::OnMouseRBUp)
    EVT_MOTION(CFIGView::OnMouseMove)
    EVT_MOUSEWHEEL(CFIGView::OnMouseWheel)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{

    // Font of the message line drawn over the scene: 24-point Times New Roman.
    VOQ::SFontInfo MessageFont()
    {
        VOQ::SFontInfo f;
        f.pointSize = 24;
        f.family = 70;
        f.style = 90;
        f.weight = 400;
        f.underline = 0;
        std::snprintf(f.faceName, sizeof f.faceName, "%s", "Times New Roman");
        return f;
    }

} // namespace

// The message starts with no text at (5, 5), so DrawAll leaves it out until SetMessage gives it
// some.
CFIGView::CFIGView(wxSplitterWindow* parent, CFIGFrame* frame, const wxGLAttributes& attributes,
                   VOQ::CFigFile* doc, VOQ::CAxis* scene, VOQ::CDispMgr* overlay)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "GLCanvas"),
      m_pApp(&wxGetApp()), m_pFrame(frame), m_pDoc(doc), m_pScene(scene), m_pOverlay(overlay),
      m_message(wxString(), CPt2D<double>(5, 5), 0, VOQ::EHorAlign(0), VOQ::EVerAlign(0), MessageFont(),
                VOQ::SColor(250, 50, 100), false)
{
    // Takes the keyboard at once; with wxWANTS_CHARS the arrow and navigation keys reach
    // OnKeyDown.
    SetFocus();
}

CFIGView::~CFIGView() = default;

void CFIGView::SetMessage(const wxString& text)
{
    // Refresh queues a paint in which Render draws the message with its new text.
    m_message.SetText(text, 0, true);
    Refresh(true);
}

// ---------------------------------------------------------------- painting

void CFIGView::OnEraseBackground(wxEraseEvent&) {}

void CFIGView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a wxPaintDC even when, as here, all drawing goes through OpenGL.
    wxPaintDC dc(this);
    Render();
}

bool CFIGView::Render()
{
    // A hidden window is not drawn, and a window that is never shown never creates the context.
    if (!IsShownOnScreen()) return false;
    const wxSize cs = GetClientSize();
    if (!s_pGLContext) s_pGLContext = new wxGLContext(this);
    // When the context cannot be made current nothing is drawn and false is returned.
    if (!SetCurrent(*s_pGLContext)) return false;
    // GLEW loads its entry points from the current context, so it starts at
    // the first paint that makes the context current, not at its creation.
    static bool glewStarted = false;
    if (!glewStarted) {
        glewStarted = true;
        glewExperimental = GL_TRUE;
        const GLenum err = glewInit();
        // GLEW reports "no GLX display" on some setups although the entry
        // points load.
        if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
            // A failed GLEW start is logged and the log window shown, but drawing goes on.
            wxLogError("[CFIGView::Initialize] Failed to initialize glew library.");
            m_pApp->ShowLogWindow();
        }
    }
    // The message is drawn only here, in on-screen paints; SwapBuffers then shows the finished
    // back buffer.
    DrawAll(cs.x, cs.y, true);
    SwapBuffers();
    return true;
}

void CFIGView::DrawAll(int w, int h, bool withMessage)
{
    float bk[3];
    m_pDoc->GetBKColor(bk);
    glViewport(0, 0, w, h);
    glClearColor(bk[0], bk[1], bk[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The scene sets up its own projection for the window size; the overlay pass afterwards
    // switches to window pixels.
    m_pScene->Draw(VOQ::CSize2D<int>(w, h));
    const bool message = withMessage && !m_message.m_strText.empty();
    // The pixel-space setup and its restore are skipped when there are neither overlay shapes nor
    // message text.
    if (m_pOverlay->Count() > 0 || message) {
        VOQ::CShape::PrepareGLWorld(VOQ::CSize2D<int>(w, h));
        m_pOverlay->glDraw(OverlayRect());
        if (message) m_message.glDraw(CPt2D<int>(0, 0), 1, 1);
        VOQ::CShape::RestoreGLWorld();
    }
}

void CFIGView::FlushFrameBuffer()
{
    // Before any paint there is no context and nothing is drawn; unlike Render it neither checks
    // visibility nor swaps, and it leaves out the message.
    if (!s_pGLContext) return;
    SetCurrent(*s_pGLContext);
    const wxSize cs = GetClientSize();
    DrawAll(cs.x, cs.y, false);
    glFlush();
}

void CFIGView::OnSize(wxSizeEvent& e)
{
    Resize(e.GetSize().x, e.GetSize().y);
    // Skip lets wxWidgets' own size handling run after the overlay and the document are updated.
    e.Skip();
}

void CFIGView::Resize(int w, int h)
{
    // The overlay canvas still holds the previous size here; SetCanvSize must come after the loop
    // or the shapes would scale from the new size.
    const int W = static_cast<int>(m_pOverlay->m_dCanvWidth + 0.5);
    const int H = static_cast<int>(m_pOverlay->m_dCanvHeight + 0.5);
    if (W > 0 && H > 0 && m_pOverlay->Count() > 0) {
        for (int i = 0; i < m_pOverlay->Count(); ++i) {
            VOQ::CShape* s = m_pOverlay->GetPtr(i);
            const CPt2D<double> c = s->Center();
            // Each centre keeps its fraction of the canvas: x = 100 on a 400-wide canvas grown to
            // 800 is offset by 100 to x = 200. Nothing moves when the old size is zero.
            s->Offset(CPt2D<double>(c.x * w / W - c.x, c.y * h / H - c.y));
        }
    }
    m_pOverlay->SetCanvSize(w, h);
    m_pDoc->SetMaximized(m_pFrame->IsMaximized());
    m_pDoc->SetWinSize(w, h);
    m_pFrame->UpdateDisp(0);
}

// ---------------------------------------------------------------- zoom

void CFIGView::MaxViewport(float* w, float* h)
{
    float dims[2] = {-1, -1};
    // Without a current context there is nothing to ask.
    if (glXGetCurrentContext()) glGetFloatv(GL_MAX_VIEWPORT_DIMS, dims);
    // Negative dims mean the query was not made, so 8192 is taken for both.
    if (dims[0] < 0 || dims[1] < 0) dims[0] = dims[1] = 8192;
    *w = dims[0];
    *h = dims[1];
}

void CFIGView::ChangeScale(int step)
{
    CRect<float> r = m_pDoc->GetSharedInfo().viewport;
    const float wd = r.right - r.left, ht = r.bottom - r.top;
    // Growing adds 5% of each extent on every side (extent x 1.1). Shrinking takes wd x 0.05 / 1.1
    // from each side, which divides the extent by 1.1, so one step each way returns to the start:
    // 1 -> 1.1 -> 1.1 - 0.1 = 1.
    if (step > 0) {
        if (IsMaxScale()) return;
        r.left -= 0.05f * wd;
        r.right += 0.05f * wd;
        r.top -= 0.05f * ht;
        r.bottom += 0.05f * ht;
    } else if (step < 0) {
        // Same 0.6 mean-extent floor as IsMinScale.
        if ((wd + ht) * 0.5f <= 0.6f) return;
        const float f = wd * 0.05f / 1.1f, g = ht * 0.05f / 1.1f;
        r.left += f;
        r.right -= f;
        r.top += g;
        r.bottom -= g;
    } else {
        m_pDoc->SetViewport(CRect<float>(0, 0, 1, 1));
        return;
    }
    const float w2 = r.right - r.left, h2 = r.bottom - r.top;
    // Float steps leave residue such as 1.0000001; extents within 0.001 of 1 snap to the exact
    // unit rect, so IsNormalScale, which compares exactly, holds again.
    if (std::fabs(w2 - h2) < 0.001f && std::fabs(w2 - 1) < 0.001f && std::fabs(h2 - 1) < 0.001f)
        r = CRect<float>(0, 0, 1, 1);
    m_pDoc->SetViewport(r);
}

bool CFIGView::IsMaxScale() const
{
    const CRect<float>& r = m_pDoc->GetSharedInfo().viewport;
    float mw, mh;
    MaxViewport(&mw, &mh);
    const wxSize cs = GetClientSize();
    // Example: a 1000-pixel-wide client with an extent of 8 gives 8400 > 8192, so further growth
    // is refused.
    return cs.x * (r.right - r.left) * 1.05f > mw || cs.y * (r.bottom - r.top) * 1.05f > mh;
}

bool CFIGView::IsMinScale() const
{
    const CRect<float>& r = m_pDoc->GetSharedInfo().viewport;
    return ((r.right - r.left) + (r.bottom - r.top)) * 0.5f <= 0.6f;
}

bool CFIGView::IsNormalScale() const
{
    const CRect<float>& r = m_pDoc->GetSharedInfo().viewport;
    return r.left == 0 && r.top == 0 && r.right == 1 && r.bottom == 1;
}

void CFIGView::ChangeROI(int side)
{
    CRect<float> r = m_pDoc->GetSharedInfo().viewport;
    const float wd = r.right - r.left, ht = r.bottom - r.top;
    float mw, mh;
    MaxViewport(&mw, &mh);
    const wxSize cs = GetClientSize();
    // Odd sides grow the region and even sides shrink it: 1-2 move left, 3-4 right, 5-6 bottom,
    // 7-8 top. Growth stops once another 0.01 would need a viewport past the GL limit, and
    // shrinking stops at an extent of 0.01.
    const bool wideTooBig = cs.x * (wd + 0.01f) > mw, highTooBig = cs.y * (ht + 0.01f) > mh;
    switch (side) {
    case 1:
        if (wideTooBig) return;
        r.left -= 0.01f;
        break;
    case 2:
        if (wd <= 0.01f) return;
        r.left += 0.01f;
        break;
    case 3:
        if (wideTooBig) return;
        r.right += 0.01f;
        break;
    case 4:
        if (wd <= 0.01f) return;
        r.right -= 0.01f;
        break;
    case 5:
        if (highTooBig) return;
        r.bottom += 0.01f;
        break;
    case 6:
        if (ht <= 0.01f) return;
        r.bottom -= 0.01f;
        break;
    case 7:
        if (highTooBig) return;
        r.top -= 0.01f;
        break;
    case 8:
        if (ht <= 0.01f) return;
        r.top += 0.01f;
        break;
    default: break;
    }
    // An unknown side reaches here unchanged and still rewrites the viewport and redraws.
    m_pDoc->SetViewport(r);
    m_pFrame->UpdateDisp(0);
}
