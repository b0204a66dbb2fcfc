#include "voq/display/SaveEPS.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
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
    COutFile os;
    if (!OpenFileStream(os, path)) {
        OutWchar(std::cerr << "[SaveEPS] Failed to save: ", path) << '\n';
        return false;
    }
    os.imbue(std::locale::classic());
    // The shapes may put ink beyond the picture or the canvas (half a
    // stroke's width, a miter join's point, a text in the font PostScript
    // draws it with): the box grows to hold it, the drawing staying where
    // it is. It is known once the body is written, so the header holds the
    // widest box line there is, and the box is written over it at the end,
    // padded with blanks.
    const int most = std::numeric_limits<int>::min();
    std::ostringstream head;
    WriteEPSHeader(head, most, most, most, most, 2);
    const std::string header = head.str();
    const std::string key = "%%BoundingBox: ";
    const size_t boxAt = header.find(key) + key.size(), boxWidth = header.find('\n', boxAt) - boxAt;
    // A destination that cannot be written over (a pipe, a terminal) gets
    // the whole document once its box is known: the body is held till then.
    const bool seekable = os.tellp() != std::streampos(-1);
    std::ostringstream held;
    held.imbue(std::locale::classic());
    std::ostream& out = seekable ? static_cast<std::ostream&>(os) : held;
    if (seekable) os << header;
    img->WriteEPS(out, nullptr);
    // The shapes hand the reader what they write as they write it: the
    // body is not read back. They write to a stream of their own on the
    // same buffer, as the image's writer leaves the stream's number format
    // changed. That stream gets its locale before its buffer: imbuing a
    // stream hands the locale to its buffer too, and a file buffer handed
    // one while it holds output the disk refuses loses its conversion facet
    // and throws from its close.
    CEPSInkReader reader;
    {
        std::ostream body(nullptr);
        body.imbue(std::locale::classic());
        body.rdbuf(out.rdbuf());
        AttachEPSInk(body, &reader);
        mgr->WriteEPS(body);
        if (!body) out.setstate(std::ios_base::badbit);
    }
    SEPSInk ink;
    reader.Finish(&ink);
    WriteEPSTrailer(out);
    double x0 = 0, y0 = 0, x1 = w, y1 = h;
    if (ink.any) {
        x0 = std::min(x0, Outward(ink.x0, false));
        y0 = std::min(y0, Outward(ink.y0, false));
        x1 = std::max(x1, Outward(ink.x1, true));
        y1 = std::max(y1, Outward(ink.y1, true));
    }
    if (!InIntRange(x0) || !InIntRange(y0) || !InIntRange(x1) || !InIntRange(y1)) {
        // Abandoned: the file this one was to replace stays as it was.
        OutWchar(std::cerr << "[SaveEPS] The drawing reaches beyond the range of the bounding box: ", path)
            << '\n';
        return false;
    }
    std::string box = std::to_string(CoordCast<int>(x0)) + ' ' + std::to_string(CoordCast<int>(y0)) + ' ' +
                      std::to_string(CoordCast<int>(x1)) + ' ' + std::to_string(CoordCast<int>(y1));
    box.resize(boxWidth, ' ');
    if (seekable) {
        os.seekp(static_cast<std::streamoff>(boxAt));
        os.write(box.data(), static_cast<std::streamsize>(box.size()));
    } else {
        os << std::string(header).replace(boxAt, boxWidth, box);
        const std::string body = held.str();
        os.write(body.data(), static_cast<std::streamsize>(body.size()));
    }
    return FinishFileWrite(os, path, "[SaveEPS]");
}

} // namespace VOQ
