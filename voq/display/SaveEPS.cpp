#include "voq/display/SaveEPS.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <streambuf>
#include <string>

#include "voq/display/DispMgr.h"
#include "voq/foundation/FileStream.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/EPSInk.h"
#include "voq/image/FltImg.h"

namespace VOQ {

namespace {

// The whole number at or beyond v away from the box (up: above it). Ink
// that passes a whole number by less than a thousandth of a point counts as
// on it: no device shows that (a pixel at 10,000 dpi is seven of them), and
// the miter of a near-straight join of an arc written as many short lines
// passes half the width by about so much.
double Outward(double v, bool up)
{
    const double noise = std::max(1e-3, 1e-9 * std::fabs(v));
    return up ? std::ceil(v - noise) : std::floor(v + noise);
}

// Collects what a stream writes into one string, a block at a time, so that
// the body is held once and read where it lies.
class CBodySink : public std::streambuf {
public:
    explicit CBodySink(size_t expected)
    {
        m_text.reserve(expected);
        setp(m_block, m_block + sizeof m_block);
    }
    const std::string& Text()
    {
        Flush();
        return m_text;
    }

protected:
    int_type overflow(int_type c) override
    {
        Flush();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        Flush();
        return 0;
    }

private:
    void Flush()
    {
        m_text.append(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(m_block, m_block + sizeof m_block);
    }
    char m_block[8192];
    std::string m_text;
};

bool InIntRange(double v)
{
    return v >= static_cast<double>(std::numeric_limits<int>::min()) &&
           v <= static_cast<double>(std::numeric_limits<int>::max());
}

} // namespace

bool SaveEPS(const wchar_t* path, CFltImg* img, CDispMgr* mgr)
{
    double w, h;
    if (!img->IsEmpty()) {
        w = img->Width();
        h = img->Height();
    } else if (mgr->Count() > 0) {
        // The box is whole numbers: a canvas beyond them is refused, not
        // written with a box that cuts its drawing off.
        w = std::trunc(mgr->m_dCanvWidth + 0.5);
        h = std::trunc(mgr->m_dCanvHeight + 0.5);
        if (!InIntRange(w) || !InIntRange(h)) {
            OutWchar(std::cerr << "[SaveEPS] The canvas is too large for the bounding box: ", path) << '\n';
            return false;
        }
    } else {
        return false;
    }
    // The shapes may put ink beyond the picture or the canvas (half a
    // stroke's width, a miter join's point, a text in the font PostScript
    // draws it with): the box grows to hold it, the drawing staying where
    // it is.
    // Most shapes write a line of a few dozen bytes.
    CBodySink sink(static_cast<size_t>(mgr->Count()) * 32 + 4096);
    std::ostream body(&sink);
    mgr->WriteEPS(body);
    const std::string& shapes = sink.Text();
    SEPSInk ink;
    AddEPSInk(shapes, &ink);
    double x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (ink.any) {
        x0 = std::min(x0, Outward(ink.x0, false));
        y0 = std::min(y0, Outward(ink.y0, false));
        x1 = std::max(x1, Outward(ink.x1, true));
        y1 = std::max(y1, Outward(ink.y1, true));
    }
    if (!InIntRange(x0) || !InIntRange(y0) || !InIntRange(x1) || !InIntRange(y1)) {
        OutWchar(std::cerr << "[SaveEPS] The drawing reaches beyond the range of the bounding box: ", path)
            << '\n';
        return false;
    }
    std::ofstream os;
    if (!OpenFileStream(os, path)) {
        OutWchar(std::cerr << "[SaveEPS] Failed to save: ", path) << '\n';
        return false;
    }
    os.imbue(std::locale::classic());
    WriteEPSHeader(os, CoordCast<int>(x0), CoordCast<int>(y0), CoordCast<int>(x1), CoordCast<int>(y1), 2);
    img->WriteEPS(os, nullptr);
    os.write(shapes.data(), static_cast<std::streamsize>(shapes.size()));
    WriteEPSTrailer(os);
    return FinishFileWrite(os, path, "[SaveEPS]");
}

} // namespace VOQ
