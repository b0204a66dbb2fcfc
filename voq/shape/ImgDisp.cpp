/*
 * Shows a float image stretched over a rectangle shape. The picture goes through OpenGL pixels,
 * the wxDC drawer or the EPS ink writer, and the rectangle's outline is drawn over it only when
 * the frame flag is set. The static shape-file path and picture counter are shared state that the
 * shape-file reader and writer set through ResetShpFileName. Loading a picture by name checks the
 * name before joining it to that folder.
 */
#include "voq/shape/ImgDisp.h"

#include <GL/gl.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "voq/geometry2d/detail/Arith.h"
#include "voq/image/EPSInk.h"

namespace VOQ {

wxString CImgDisp::s_strShp;
int CImgDisp::s_nIdx = 0;

CImgDisp::CImgDisp(const CFltImg& image, const CRect<double>& r, const SColor& c)
    : CRectDisp(r, c, true, 0), m_bFrame(false), m_image(image)
{}

CImgDisp::CImgDisp(const CRectDisp& rect, bool frame, const std::string& fileName)
    : CRectDisp(rect), m_bFrame(frame)
{
    const wxString name = wxString::FromUTF8(fileName.c_str(), fileName.size());
    // A rejected name leaves m_image empty, and the frame and rectangle still work.
    if (!PlainFileName(name)) return;
    wxFileName path(s_strShp);
    // SetFullName swaps only the file part of the shape-file path, so the picture is looked up in
    // the shape file's folder.
    path.SetFullName(name);
    m_image.Open(path.GetFullPath());
}

void CImgDisp::ResetShpFileName(const wxString& name)
{
    s_nIdx = 0;
    s_strShp = name;
}

bool CImgDisp::PlainFileName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == wxString::npos && name.find(wxUniChar(0)) == wxString::npos;
}

CShape* CImgDisp::Clone() const { return new CImgDisp(*this); }

void CImgDisp::glDraw(const CPt2D<int>& origin, double sx, double sy)
{
    const int w = m_image.Width();
    const int h = m_image.Height();
    wxImage* img = (w > 0 && h > 0) ? m_image.GetwxImage() : nullptr;
    // Pixels are drawn only when the wxImage has the float image's exact size, so glDrawPixels
    // never reads past the buffer.
    if (img && img->IsOk() && img->GetWidth() == w && img->GetHeight() == h) {
        // RGB rows are 3*w bytes, which need not be a multiple of 4, so rows are read unpadded.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A negative y zoom draws rows downward from the raster position at the rectangle's
        // top-left. Example: a 100-wide rectangle at sx 2 over a 50-pixel image gives a zoom of 4.
        glPixelZoom(static_cast<GLfloat>(m_rect.Width() * sx / w),
                    static_cast<GLfloat>(-m_rect.Height() * sy / h));
        glRasterPos2i(detail::RoundHalfAway(m_rect.left * sx) + origin.x,
                      detail::RoundHalfAway(m_rect.top * sy) + origin.y);
        glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, img->GetData());
        // The zoom is reset so that later pixel operations draw at 1:1.
        glPixelZoom(1.0f, 1.0f);
    }
    if (m_bFrame) CRectDisp::glDraw(origin, sx, sy);
}

bool CImgDisp::Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy)
{
    if (!dc) return false;
    if (!m_image.IsEmpty()) {
        auto R = [](double v) { return detail::RoundHalfAway(v); };
        // The corners are scaled, offset and rounded half away from zero, and the image is
        // stretched into the resulting device rectangle.
        m_image.Draw(dc, CRect<int>(R(m_rect.left * sx) + origin.x, R(m_rect.top * sy) + origin.y,
                                    R(m_rect.right * sx) + origin.x, R(m_rect.bottom * sy) + origin.y));
    }
    if (m_bFrame) CRectDisp::Draw(dc, origin, sx, sy);
    return false;
}

bool CImgDisp::WriteEPS(std::ostream& out)
{
    if (!m_image.IsEmpty()) {
        // Top and bottom exchanged: the overlay's EPS frame flips y, which puts
        // the first picture row at the top.
        const CRect<double> target(m_rect.left, m_rect.bottom, m_rect.right, m_rect.top);
        // The picture's text goes to the ink reader as written: it reads
        // past the samples to their end mark.
        WriteEPSPassingInk(out, [&](std::ostream& s) { m_image.WriteEPS(s, &target); });
    }
    if (m_bFrame) CRectDisp::WriteEPS(out);
    return false;
}

int CImgDisp::HitTest(const CPt2D<double>& pt, double tol)
{
    // With the solid flag set, the rectangle's test counts clicks inside the picture and not only
    // on its outline.
    m_bSolidBK = true;
    const int hit = CRectDisp::HitTest(pt, tol);
    m_bSolidBK = false;
    return hit;
}

} // namespace VOQ
