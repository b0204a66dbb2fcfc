// The view's file export: an EPS picture of the window and a DXF R12 drawing
// of the scene. No menu command calls them; they serve callers of the view.
//
// The EPS picture is vectors where the scene has vectors; volume objects only
// exist as rendered pixels, so they are read back from the frame buffer and
// laid in as masked image tiles over the vectors.
#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <locale>
#include <string>
#include <vector>
#include <wx/log.h>

#include "Fig/FIGView.h"
#include "Fig/QDApp.h"
#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/FileStream.h"
#include "voq/image/EPSFrame.h"
#include "voq/imgwarp/ImgRotate.h"
#include "voq/scene/Axis.h"
#include "voq/scene/GLObject.h"
#include "voq/shape/Layer.h"

namespace {

// Side of the square tiles the volume raster is cut into. Small tiles let the
// tiles that show only background be left out, which keeps the picture small
// when the volumes cover little of the window.
const int kTile = 30;

// The bytes of a colour of floats 0 to 1, truncated; a setting outside that
// range (or NaN) is clamped first, since converting it unclamped is undefined.
void MaskBytes(const float* rgb, unsigned char* mask)
{
    for (int c = 0; c < 3; ++c) {
        const float v = std::trunc(rgb[c] * 255);
        mask[c] = static_cast<unsigned char>(!(v > 0) ? 0 : v < 255 ? v : 255);
    }
}

bool OnlyMask(const unsigned char* px, int w, int x0, int y0, int tw, int th, const unsigned char* mask)
{
    for (int y = y0; y < y0 + th; ++y) {
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x0) * 3;
        for (int x = 0; x < tw; ++x, p += 3)
            if (p[0] != mask[0] || p[1] != mask[1] || p[2] != mask[2]) return false;
    }
    return true;
}

// One tile as an ImageType 4 dictionary whose mask colour is transparent;
// px holds the window's pixels with row 0 at the top.
void WriteTile(std::ostream& os, const unsigned char* px, int w, int h, int x0, int y0, int tw, int th,
               const unsigned char* mask)
{
    os << "\ngsave\n"
       << x0 << ' ' << h - y0 - th << " tr\n"
       << tw << ' ' << th << " sl\n"
       << "/DeviceRGB setcolorspace\n<<\n"
       << "/ImageType 4\n"
       << "/MaskColor [" << int(mask[0]) << ' ' << int(mask[1]) << ' ' << int(mask[2]) << "]\n"
       << "/Width " << tw << '\n'
       << "/Height " << th << '\n'
       << "/BitsPerComponent 8\n"
       << "/Decode[0 1 0 1 0 1]\n"
       << "/ImageMatrix[" << tw << " 0 0 " << -th << " 0 " << th << "]\n"
       << "/DataSource currentfile /ASCIIHexDecode filter\n"
       << ">>\nimage\n";
    static const char kHex[] = "0123456789ABCDEF";
    std::string data;
    data.reserve(static_cast<size_t>(tw) * th * 6 + static_cast<size_t>(tw) * th / kTile + 1);
    int count = 0;
    for (int y = y0; y < y0 + th; ++y) {
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x0) * 3;
        for (int x = 0; x < tw; ++x) {
            for (int c = 0; c < 3; ++c, ++p) {
                data += kHex[*p >> 4];
                data += kHex[*p & 15];
            }
            if (++count % kTile == 0) data += '\n';
        }
    }
    os << data << ">\ngrestore\n";
}

// The application's report of a file not written: the translated line with
// the path in the log window, which is shown. The standard error line names
// the writer, as everywhere in the system.
bool SaveFailed(const char* who, const wxString& path, bool echo)
{
    if (echo) VOQ::OutWchar(std::cerr << who << " Failed to save: ", path.ToStdWstring()) << '\n';
    wxLogError("%s", SaveFailureLine(path));
    wxGetApp().ShowLogWindow();
    return false;
}

// A writer stopped by an exception (memory for a large scene or window): the
// save is abandoned, the file it was to replace left as it was, and the
// caller hears of a failed save, not of the exception.
bool SaveAbandoned(VOQ::COutFile& os, const char* who, const wxString& path)
{
    os.close();
    os.Save().Commit(false);
    return SaveFailed(who, path, true);
}

// The pack alignment of the frame-buffer reads, given back on every way out.
class CPackAlignment {
public:
    explicit CPackAlignment(GLint alignment)
    {
        glGetIntegerv(GL_PACK_ALIGNMENT, &m_old);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }
    ~CPackAlignment() { glPixelStorei(GL_PACK_ALIGNMENT, m_old); }
    CPackAlignment(const CPackAlignment&) = delete;
    CPackAlignment& operator=(const CPackAlignment&) = delete;

private:
    GLint m_old = 4;
};

} // namespace

bool CFIGView::SaveEPS(const wxString& path)
{
    const wxSize cs = GetClientSize();
    const int w = cs.x, h = cs.y;
    // The scene projects its vectors with the GL matrices of a current
    // context and the volumes exist only as pixels: without the context, or
    // with nothing on screen, there is no picture to write.
    if (w <= 0 || h <= 0 || !s_pGLContext || !SetCurrent(*s_pGLContext))
        return SaveFailed("[CFIGView::SaveEPS]", path, true);
    VOQ::COutFile os;
    if (!VOQ::OpenFileStream(os, path.ToStdWstring())) return SaveFailed("[CFIGView::SaveEPS]", path, true);
    os.imbue(std::locale::classic());
    try {
        WriteEPSPicture(os, w, h);
    } catch (const std::exception&) {
        return SaveAbandoned(os, "[CFIGView::SaveEPS]", path);
    }
    // FinishFileWrite has echoed the failure.
    if (!VOQ::FinishFileWrite(os, path.wc_str(), "[CFIGView::SaveEPS]"))
        return SaveFailed("[CFIGView::SaveEPS]", path, false);
    return true;
}

void CFIGView::WriteEPSPicture(std::ofstream& os, int w, int h)
{
    float bk[3];
    m_pDoc->GetBKColor(bk);
    VOQ::WriteEPSHeader(os, w, h, 3);
    os << '\n' << bk[0] << ' ' << bk[1] << ' ' << bk[2] << " sc 0 0 " << w << ' ' << h << " rectfill\n";

    const VOQ::CSize2D<int> size(w, h);
    m_pScene->WriteEPS(os, size);

    bool anyVolume = false;
    for (int i = 0; i < m_pScene->ChildCount() && !anyVolume; ++i)
        anyVolume = VOQ::IsVolumeObject(m_pScene->GetChild(i));
    if (anyVolume) {
        // The mask is the background in bytes. The frame buffer rounds a
        // clear colour where the mask truncates it (0.5 is stored as 128), so
        // the buffer is cleared to the truncated bytes and the mask is then
        // taken from a cleared pixel: only pixels the volumes left alone
        // match it, and those are what the picture must leave transparent.
        std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
        unsigned char mask[3];
        MaskBytes(bk, mask);
        glClearColor(mask[0] / 255.0f, mask[1] / 255.0f, mask[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        {
            const CPackAlignment bytes(1);
            glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, mask);
            m_pScene->DrawVolume(size);
            glFlush();
            glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        }
        // GL rows run from the bottom; the tiles are cut from the top.
        VOQ::ImgFlip(px.data(), w * 3, h, VOQ::CRect<int>(0, 0, w * 3, h), false);
        for (int y0 = 0; y0 < h; y0 += kTile) {
            const int th = std::min(kTile, h - y0);
            for (int x0 = 0; x0 < w; x0 += kTile) {
                const int tw = std::min(kTile, w - x0);
                if (!OnlyMask(px.data(), w, x0, y0, tw, th, mask))
                    WriteTile(os, px.data(), w, h, x0, y0, tw, th, mask);
            }
        }
    }

    m_pOverlay->WriteEPS(os);
    VOQ::WriteEPSTrailer(os);
}

bool CFIGView::SaveDXF(const wxString& path)
{
    VOQ::COutFile os;
    if (!VOQ::OpenFileStream(os, path.ToStdWstring())) return SaveFailed("[CFIGView::SaveDXF]", path, true);
    os.imbue(std::locale::classic());
    try {
        WriteDXFDrawing(os);
    } catch (const std::exception&) {
        return SaveAbandoned(os, "[CFIGView::SaveDXF]", path);
    }
    if (!VOQ::FinishFileWrite(os, path.wc_str(), "[CFIGView::SaveDXF]"))
        return SaveFailed("[CFIGView::SaveDXF]", path, false);
    return true;
}

void CFIGView::WriteDXFDrawing(std::ofstream& os)
{
    // The entities do not depend on the window; only the extents do, and a
    // window without area has extents of 0.
    const wxSize cs = GetClientSize();
    const int w = std::max(0, cs.x), h = std::max(0, cs.y);

    std::vector<VOQ::SLayer> layers;
    m_pScene->GetDXFLayer(&layers);
    layers.insert(layers.begin(), VOQ::SLayer(true, 255, "0"));
    VOQ::CDxf::ProcessLayer(&layers);

    os << "999\nCreator: VOQ++\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n"
       << "1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n"
       << "10\n"
       << w << "\n20\n"
       << h << "\n30\n0\n9\n$LIMMIN\n10\n0\n20\n"
       << "0\n9\n$LIMMAX\n10\n"
       << w << "\n20\n"
       << h << "\n0\nENDSEC\n0\n";
    os << "SECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE"
       << "\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40"
       << "\n0.0\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n"
       << layers.size() << '\n';
    for (const VOQ::SLayer& l : layers)
        os << "0\nLAYER\n2\n"
           << l.name << "\n70\n"
           << "0\n62\n"
           << l.color << "\n6\nCONTINUOUS\n";
    os << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    m_pScene->WriteDXF(os);
    os << "0\nENDSEC\n0\nEOF\n";
}
