// CTextDisp, the text label shape: one or more lines of text in a font,
// placed at a reference point with a horizontal and vertical alignment and
// turned by an angle. Axis titles, tick labels, the view's message line,
// every info label and free text use it; it is also the rasteriser of
// signature texts (GetTextImage).
//
// Text is measured and rendered by the GUI library (wxWidgets, 96 dpi): the
// exact pixel size of a text is the platform's. Font codes are the GUI
// library's: family 70 default, style 90 normal, 93 italic, weight 400
// normal, 700 bold. A font is made with family 70, style 90 or weight 400 in
// place of a code outside 70..76, {90, 93, 94} or 100..900 (the record keeps
// its values). A point size times the scale below 1 or above 10000 counts as
// no text: nothing is measured, drawn or written.
#pragma once

#include <vector>
#include <wx/string.h>

#include "voq/foundation/Records.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/shape/Shape.h"

class wxImage;

namespace VOQ {

template <class T> class CImg2D;

class CTextDisp : public CShape {
public:
    wxString m_strText;        // line breaks separate lines
    CPt2D<double> m_ptRef;     // the anchor, canvas units
    EHorAlign m_nHorAlign;     // 0 left edge at the anchor, 1 right edge, else centred
    EVerAlign m_nVerAlign;     // 0 top edge at the anchor (text hangs below), 1 bottom edge, else centred
    SFontInfo m_font;          // size, family, style, weight, underline flag, face
    CRectRot<double> m_rcText; // the turned box of the text; its angle is the label's angle
    double m_dScale;           // scale of the last measurement
    double m_dHalfDescent;     // half the font's descent, canvas units at scale 1

    // Empty text at (0, 0), alignment 0/0, 12 pt "Times New Roman" (70, 90,
    // 400), scale 1; not measured.
    CTextDisp();
    // Both colours c, all four editing flags = editable; measured.
    CTextDisp(const wxString& text, const CPt2D<double>& ref, double angle, EHorAlign h, EVerAlign v,
              const SFontInfo& font, const SColor& c, bool editable);
    CTextDisp(const CTextDisp&) = default;
    CTextDisp& operator=(const CTextDisp&) = default;

    // Replaces the text; a size above 0 replaces the point size.
    void SetText(const wxString& text, int size, bool recalc);
    void SetAngle(double angle, bool recalc);
    void SetAlignment(EHorAlign h, EVerAlign v, bool recalc);
    void SetHorAlign(EHorAlign h, bool recalc);
    void SetVerAlign(EVerAlign v, bool recalc);
    // A size of 0 or below does nothing at all.
    void SetFontSize(int size, bool recalc);
    void SetFontInfo(const SFontInfo& font, bool recalc);
    // Measures again only when the scale changes.
    void SetScale(double scale);
    // Moves the anchor to pt and the text box with it; no measuring.
    void SetRefPos(const CPt2D<double>& pt);

    // Measures the text at the current scale and places the text box from the
    // anchor by the alignment, turned by the angle about the anchor. Width and
    // height are the multi-line extent / scale; a label turned by 0.1 degree
    // or more is wider by half the descent. No text: the box collapses to the
    // anchor (angle kept). A device context that cannot be used leaves the box.
    void CalcTextROI();

    // Renders the label at the smaller of sx, sy into *image (RGB, white text
    // on black, centred on the label's box and turned by its angle; the size
    // is the box's axis-aligned extent taken before any re-measuring).
    // False, *image untouched, for no text, a bitmap of more than 2^24
    // pixels or a device context that cannot be used.
    bool RasterText(double sx, double sy, wxImage* image);
    // Renders at scale 1 into an image of 127 (ink) and 0; false, *image
    // untouched, when RasterText fails.
    bool GetTextImage(CImg2D<char>* image);

    CShape* Clone() const override;
    CPt2D<double> Center() const override { return m_rcText.center; }
    CRect<double> BoundingRect() const override { return m_rcText.BoundingRect(); }
    void Offset(const CPt2D<double>& d) override;
    // Mirroring swaps the alignment and mirrors the angle; the point size
    // scales by the mean of |sx| and |sy|.
    void Rescale(double sx, double sy, const CPt2D<double>& origin) override;
    void Rotate(double angle, const CPt2D<double>& centre) override;
    void ToPolygon(std::vector<CPt2D<double>>* /*out*/) const override {}
    // Draws the rendered text as pixels (blended) with its top left at the
    // box's top left; the solid background first.
    void glDraw(const CPt2D<int>& origin, double sx, double sy) override;
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    // One TEXT entity per line, y flipped; the text in the code page
    // ANSI_1252 with "\U+XXXX" for other characters, and "%" doubled into
    // "%%%" where another follows (detail::DxfTextValue).
    void WriteDXF(std::ostream& out, double canvasHeight, int colour,
                  const std::vector<SLayer>& layers) override;
    // The font re-encoded to ISO Latin-1 by the prolog's "lf" (the face
    // "Symbol" as it is), selectfont and one show per line: characters beyond
    // Latin-1 as "?", parentheses, backslashes and bytes outside printable
    // ASCII escaped, the font name reduced to characters legal in a
    // PostScript name.
    bool WriteEPS(std::ostream& out) override;
    // The shape-file record and the "INFO" line.
    bool WriteSHP(std::ostream& out) override;
    // One text element per line; &, <, >, " escaped.
    void WriteSVG(std::ostream& out) override;
    // 2 inside the text box, else 0; tol unused.
    int HitTest(const CPt2D<double>& pt, double tol) override;
    // The centre.
    double SnapPoint(const CPt2D<double>& pt, CPt2D<double>* snap) override;
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // True when point size x scale lies in 1..10000 and the text is not empty.
    bool Drawable() const;
    // Lines for the writers (UTF-8, trimmed; a line that trimming would
    // empty as it is) at scale 1, with the anchor of each line; false when
    // there is nothing to write.
    bool WriterLines(std::vector<std::string>* lines, std::vector<CPt2D<double>>* anchors);

    // The last glDraw's pixels, reused while nothing that shapes them changed.
    struct SRasterCache {
        wxString text;
        SFontInfo font;
        double scale = 0;
        double angle = 0;
        SColor color;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
    };
    SRasterCache m_cache;
};

} // namespace VOQ
