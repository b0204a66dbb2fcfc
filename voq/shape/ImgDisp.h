// CImgDisp: a float image shown stretched into a rectangle shape, optionally
// with the rectangle's outline over it. Shape files name the picture by a
// file beside the shape file, so the class keeps the path of the shape file
// being read or written.
#pragma once

#include <string>
#include <wx/string.h>

#include "voq/image/FltImg.h"
#include "voq/shape/RectDisp.h"

namespace VOQ {

class CImgDisp : public CRectDisp {
public:
    bool m_bFrame;   // draw the rectangle over the picture
    CFltImg m_image; // owned; its size is the picture's pixel size

    // The shape-file path being read or written, and the number of the last
    // picture written beside it. Process-wide: one shape file at a time.
    static wxString s_strShp;
    static int s_nIdx;

    // Editable, both colours c, radius 0, the rectangle, no frame, a copy of
    // the image.
    CImgDisp(const CFltImg& image, const CRect<double>& r, const SColor& c);
    // For the shape-file reader: rect's shape and geometry, the frame flag,
    // and the picture fileName (UTF-8) loaded from the folder of s_strShp. A
    // name that is empty, "." or "..", or holds a path separator loads
    // nothing, so a shape file cannot reach outside its folder; a picture
    // that cannot be read leaves the image empty.
    CImgDisp(const CRectDisp& rect, bool frame, const std::string& fileName);
    CImgDisp(const CImgDisp&) = default;
    CImgDisp& operator=(const CImgDisp&) = default;

    // s_nIdx = 0 and s_strShp = name.
    static void ResetShpFileName(const wxString& name);
    // True when name is a plain file name: not empty, not "." or "..", no
    // path separator of any platform.
    static bool PlainFileName(const wxString& name);

    CShape* Clone() const override;
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    bool WriteEPS(std::ostream& out) override;
    // The record names the picture <shape file name>_<n>.png (n counting
    // from 1 after ResetShpFileName) and saves it beside the shape file.
    bool WriteSHP(std::ostream& out) override;
    // Image shapes are left out of SVG drawings.
    void WriteSVG(std::ostream& /*out*/) override {}
    // The rectangle's test with the whole area counting as inside; leaves the
    // solid-background flag cleared.
    int HitTest(const CPt2D<double>& pt, double tol) override;
};

} // namespace VOQ
