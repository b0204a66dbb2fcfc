// CFIGView, the OpenGL canvas of the main window: paints the 3D scene, lays
// the 2D overlay and a one-line message over it in window pixels, keeps the
// overlay's canvas equal to the window size, owns the zoom of the drawing
// region and turns keys, mouse and wheel into view changes and batch
// commands. One OpenGL context serves every view of the process.
#pragma once

#include <GL/glew.h> // before any other GL header
#include <iosfwd>
#include <wx/glcanvas.h>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/shape/TextDisp.h"

class wxSplitterWindow;
class CQDApp;
class CFIGFrame;

namespace VOQ {
class CFigFile;
class CAxis;
class CDispMgr;
} // namespace VOQ

class CFIGView : public wxGLCanvas {
public:
    // Meaning of mouse drags.
    enum EMSCode { MS_NONE = 0, MS_SHIFT = 1, MS_FLOAT = 2, MS_ROTATE = 3, MS_CLIP = 4, MS_MOVE_LIGHT = 5 };

    CFIGView(wxSplitterWindow* parent, CFIGFrame* frame, const wxGLAttributes& attributes, VOQ::CFigFile* doc,
             VOQ::CAxis* scene, VOQ::CDispMgr* overlay);
    ~CFIGView() override;

    // The shared context, made at the first paint; the application deletes it.
    static wxGLContext* s_pGLContext;

    void SetMessage(const wxString& text);
    const VOQ::CTextDisp& Message() const { return m_message; }

    void SetMouseCode(EMSCode code) { m_nMouseCode = code; }
    EMSCode GetMouseCode() const { return m_nMouseCode; }

    // Zoom of the drawing region: +1 in (extent x 1.1), -1 out, 0 to 1 : 1.
    void ChangeScale(int step);
    bool IsMaxScale() const;
    bool IsMinScale() const;
    bool IsNormalScale() const;
    // Moves one edge of the drawing region by 0.01 (sides 1 to 8).
    void ChangeROI(int side);
    // The paint handler's work without a paint event: makes the shared
    // context current (creating it and loading the extensions the first
    // time), draws and swaps. False while the window is not on screen.
    bool Render();
    // Draws scene and overlay into the back buffer without swapping.
    void FlushFrameBuffer();
    // The largest viewport (8192 x 8192 without a current context).
    static void MaxViewport(float* w, float* h);

    VOQ::CPt2D<float> GetColorbarPos() const;
    VOQ::CPt2D<float> GetLegendPos() const;

    // Event handlers.
    void OnEraseBackground(wxEraseEvent& e);
    void OnPaint(wxPaintEvent& e);
    void OnSize(wxSizeEvent& e);
    void OnKeyDown(wxKeyEvent& e);
    void OnMouseLBDown(wxMouseEvent& e);
    void OnMouseLBUp(wxMouseEvent& e);
    void OnMouseLBDClick(wxMouseEvent& e);
    void OnMouseRBDown(wxMouseEvent& e);
    void OnMouseRBUp(wxMouseEvent& e);
    void OnMouseMove(wxMouseEvent& e);
    void OnMouseWheel(wxMouseEvent& e);

    // Drag steps.
    void OnMouse_Shift(wxMouseEvent& e);
    void OnMouse_Float(wxMouseEvent& e);
    void OnMouse_Rotate(wxMouseEvent& e);
    void OnMouse_Clip(wxMouseEvent& e);
    void OnMouse_MoveLight(wxMouseEvent& e);
    void MoveOnePlane(float step, const VOQ::CPt3D<float>& view);
    void MoveTwoPlane(float step, const VOQ::CPt3D<float>& view);

    // Size handling without an event, for callers that know the new size.
    void Resize(int w, int h);

    // Export of what the window shows, sized by the client area in pixels
    // (see FIGViewExport.cpp). Both return false, with "Failed to save: "
    // and the path in the log window and no file left behind, when the file
    // cannot be opened or written or the scene's output fails part way.
    // An EPS picture: the scene's vectors, a raster of the volume objects
    // in 30 x 30 tiles whose background pixels are transparent, and the
    // overlay. Needs the shared context (the window painted once) and a
    // client area that is not empty.
    bool SaveEPS(const wxString& path);
    // A DXF R12 drawing of the scene with its plate layers; layer "0" comes
    // first. The overlay is not written.
    bool SaveDXF(const wxString& path);

private:
    // Draws scene and (with shapes or a message) the overlay; message only
    // when withMessage.
    void DrawAll(int w, int h, bool withMessage);
    // The bodies of SaveEPS (for a client area of w x h, not empty) and of
    // SaveDXF on an open stream; they may throw, their callers clean up.
    void WriteEPSPicture(std::ofstream& os, int w, int h);
    void WriteDXFDrawing(std::ofstream& os);
    VOQ::CRect<int> OverlayRect() const;
    void UpdateAnchors();
    void RepaintAll();
    void SendCommand(int id);

    CQDApp* m_pApp;
    CFIGFrame* m_pFrame;
    VOQ::CFigFile* m_pDoc;
    VOQ::CAxis* m_pScene;
    VOQ::CDispMgr* m_pOverlay;
    EMSCode m_nMouseCode = MS_ROTATE;
    int m_nLastX = 0;
    int m_nLastY = 0;
    VOQ::CTextDisp m_message;

    wxDECLARE_EVENT_TABLE();
};
