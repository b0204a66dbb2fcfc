#include "voq/display/SaveEPS.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>

#include "voq/display/DispMgr.h"
#include "voq/foundation/FileStream.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/FltImg.h"

namespace VOQ {

bool SaveEPS(const wchar_t* path, CFltImg* img, CDispMgr* mgr)
{
    int w, h;
    if (!img->IsEmpty()) {
        w = img->Width();
        h = img->Height();
    } else if (mgr->Count() > 0) {
        // The box is whole numbers: a canvas beyond them is refused, not
        // written with a box that cuts its drawing off.
        const double bw = std::trunc(mgr->m_dCanvWidth + 0.5), bh = std::trunc(mgr->m_dCanvHeight + 0.5);
        const double most = static_cast<double>(std::numeric_limits<int>::max());
        if (!(bw <= most) || !(bh <= most)) {
            OutWchar(std::cerr << "[SaveEPS] The canvas is too large for the bounding box: ", path) << '\n';
            return false;
        }
        w = CoordCast<int>(bw);
        h = CoordCast<int>(bh);
    } else {
        return false;
    }
    std::ofstream os;
    if (!OpenFileStream(os, path)) {
        OutWchar(std::cerr << "[SaveEPS] Failed to save: ", path) << '\n';
        return false;
    }
    os.imbue(std::locale::classic());
    WriteEPSHeader(os, w, h, 2);
    img->WriteEPS(os, nullptr);
    mgr->WriteEPS(os);
    WriteEPSTrailer(os);
    return FinishFileWrite(os, path, "[SaveEPS]");
}

} // namespace VOQ
