// Class-wide operations of CShape over lists of shapes: the GL overlay's
// set-up and tear-down, the device-context list drawer and the DXF and EPS
// list writers.
#include <GL/gl.h>
#include <algorithm>
#include <typeinfo>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include "voq/image/EPSInk.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/Shape.h"
#include "voq/shape/detail/LineStyle.h"

namespace VOQ {

float CShape::s_pfVP[4] = {0, 0, 0, 0};
int CShape::s_nDepthTest = 0;
int CShape::s_nLineStipple = 0;
float CShape::s_fLineWidth = 1.0f;

namespace {
// The polygon mode of both faces before PrepareGLWorld: the shapes switch
// it between fill and outline passes, and what is drawn after the overlay
// must find it as it was.
GLint g_polygonMode[2] = {GL_FILL, GL_FILL};
} // namespace

void CShape::PrepareGLWorld(const CSize2D<int>& client)
{
    const int w = client.cx, h = client.cy;
    glGetFloatv(GL_VIEWPORT, s_pfVP);
    PushEnvironment();
    SetOrthoProjection(-900, w, 0, h + 900.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, h, 0);
    glScaled(1, -1, 1);
    glViewport(-900, 0, w + 900, h + 900);
    s_nDepthTest = glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
    s_nLineStipple = glIsEnabled(GL_LINE_STIPPLE) ? 1 : 0;
    glGetFloatv(GL_LINE_WIDTH, &s_fLineWidth);
    glGetIntegerv(GL_POLYGON_MODE, g_polygonMode);
    if (s_nDepthTest) glDisable(GL_DEPTH_TEST);
}

void CShape::RestoreGLWorld()
{
    if (s_nDepthTest) glEnable(GL_DEPTH_TEST);
    if (s_nLineStipple)
        glEnable(GL_LINE_STIPPLE);
    else
        glDisable(GL_LINE_STIPPLE);
    glLineWidth(s_fLineWidth);
    glPolygonMode(GL_FRONT, static_cast<GLenum>(g_polygonMode[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(g_polygonMode[1]));
    glViewport(static_cast<GLint>(s_pfVP[0]), static_cast<GLint>(s_pfVP[1]), static_cast<GLsizei>(s_pfVP[2]),
               static_cast<GLsizei>(s_pfVP[3]));
    PopEnvironment();
}

void CShape::Draw(const std::vector<CShape*>* list, const std::vector<SLayer>* layers, wxDC* dc,
                  const CPt2D<int>& origin, double sx, double sy)
{
    if (!list || list->empty() || !dc) return;
    const CShape* first = list->front();
    SColor color = first->m_color, bkColor = first->m_bkColor;
    bool solid = first->m_bSolidBK;
    int width = first->m_nLineWidth, style = first->m_nLineStyle;
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const double s = std::min(sx, sy);
    bool reset = true;

    for (CShape* shape : *list) {
        if (CGroupDisp* group = dynamic_cast<CGroupDisp*>(shape)) {
            group->m_pLayers = layers;
            reset = group->Draw(dc, origin, sx, sy);
            group->m_pLayers = nullptr;
            continue;
        }
        // A negative index is outside the table like one past its end: drawn.
        if (layers && shape->m_nLayer >= 0 && static_cast<size_t>(shape->m_nLayer) < layers->size() &&
            !(*layers)[static_cast<size_t>(shape->m_nLayer)].visible)
            continue;

        if (reset || shape->m_color != color || shape->m_nLineWidth != width ||
            shape->m_nLineStyle != style) {
            color = shape->m_color;
            width = shape->m_nLineWidth;
            style = shape->m_nLineStyle;
            const wxColour c(color.r, color.g, color.b, 255);
            int pw = static_cast<int>(width * s + 0.5);
            if (pw < 1) pw = 1;
            wxPen pen(c, pw, detail::IsDashed(style) ? wxPENSTYLE_USER_DASH : wxPENSTYLE_SOLID);
            if (detail::IsDashed(style)) pen.SetDashes(4, detail::DCDashes(style));
            dc->SetPen(pen);
            dc->SetTextForeground(c);
        }
        if (reset || shape->m_bSolidBK != solid ||
            (solid && shape->m_bSolidBK && shape->m_bkColor != bkColor)) {
            bkColor = shape->m_bkColor;
            solid = shape->m_bSolidBK;
            const wxColour c(bkColor.r, bkColor.g, bkColor.b, 255);
            if (solid)
                dc->SetBrush(wxBrush(c, wxBRUSHSTYLE_SOLID));
            else
                dc->SetBrush(*wxTRANSPARENT_BRUSH);
            dc->SetTextBackground(c);
        }
        reset = shape->Draw(dc, origin, sx, sy);
    }
}

namespace {

// The DXF colour memory: the last colour converted and its nearest palette
// number.
SColor s_dxfColor(0, 0, 0);
int s_dxfColorNum = 0;

} // namespace

void CShape::WriteDXF(std::ostream& out, const std::vector<CShape*>& list, const std::vector<SLayer>& layers,
                      double canvasHeight)
{
    static const SColor kBlack(0, 0, 0), kWhite(255, 255, 255);
    for (CShape* shape : list) {
        int number;
        if (dynamic_cast<CGroupDisp*>(shape)) {
            number = s_dxfColorNum;
        } else if (shape->m_color == s_dxfColor) {
            number = s_dxfColorNum;
        } else if (shape->m_color != kBlack) {
            const int n = SColorTable::ClosestColor(12, shape->m_color);
            // Without the palette no number is known: the layer's colour.
            number = n < 0 ? 0 : n;
            if (n >= 0) s_dxfColor = shape->m_color, s_dxfColorNum = n;
        } else {
            number = 0;
        }
        // Colour 7 is the foreground, which readers draw black on white
        // paper: it is kept for a white marked so. Any other white, or a
        // colour nearest it, is the palette's plain white 255, which reads
        // back as white.
        if (number == 7 && !(shape->m_bForeground && shape->m_color == kWhite)) number = 255;
        shape->WriteDXF(out, canvasHeight, number, layers);
    }
}

CForegroundShown::CForegroundShown(const std::vector<CShape*>& list, const SColor& fg)
{
    const SColor white(255, 255, 255);
    if (fg == white) return;
    // Groups nest: walked with a list of their own rather than by recursion.
    // Whether a shape is a group is asked once for each class met (a drawing
    // holds a few), not of every shape.
    std::vector<const std::vector<CShape*>*> pending(1, &list);
    std::vector<std::pair<const std::type_info*, bool>> classes(1, {nullptr, false});
    size_t last = 0; // the class of the shape before
    while (!pending.empty()) {
        const std::vector<CShape*>& shapes = *pending.back();
        pending.pop_back();
        for (CShape* s : shapes) {
            if (!s) continue;
            if (s->m_bForeground && (s->m_color == white || s->m_bkColor == white)) {
                const unsigned char which = (s->m_color == white ? 1 : 0) | (s->m_bkColor == white ? 2 : 0);
                if (which & 1) s->m_color = fg;
                if (which & 2) s->m_bkColor = fg;
                m_vShown.emplace_back(s, which);
            }
            const std::type_info* c = &typeid(*s);
            if (c != classes[last].first) {
                last = 0;
                while (last < classes.size() && classes[last].first != c) ++last;
                if (last == classes.size())
                    classes.emplace_back(c, dynamic_cast<const CGroupDisp*>(s) != nullptr);
            }
            if (classes[last].second) pending.push_back(&static_cast<const CGroupDisp*>(s)->m_vShape);
        }
    }
}

CForegroundShown::~CForegroundShown()
{
    for (const auto& [s, which] : m_vShown) {
        if (which & 1) s->m_color = SColor(255, 255, 255);
        if (which & 2) s->m_bkColor = SColor(255, 255, 255);
    }
}

void CShape::WriteEPS(std::ostream& out, const std::vector<CShape*>& list)
{
    if (list.empty()) return;
    const CShape* first = list.front();
    SColor color = first->m_color;
    int width = first->m_nLineWidth, style = first->m_nLineStyle;
    bool reset = dynamic_cast<const CGroupDisp*>(first) == nullptr;
    CEPSOut ps(out);

    for (CShape* shape : list) {
        if (reset || shape->m_color != color) {
            color = shape->m_color;
            WriteEPSColor(out, color);
        }
        if (reset || shape->m_nLineWidth != width) {
            width = shape->m_nLineWidth;
            ps << width << " lw\n";
        }
        if (reset || shape->m_nLineStyle != style) {
            style = shape->m_nLineStyle;
            ps << detail::EPSDash(style);
        }
        reset = shape->WriteEPS(out);
    }
    ps << "1 lw [] 0 setdash\n";
}

} // namespace VOQ
