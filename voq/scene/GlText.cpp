/*
 * Draws extruded 3D text facing a given direction. The constructor turns the direction into two
 * angles and loads the shared font if none is loaded yet. Draw applies the angles, centres the
 * text's bounding box and renders it. FindFontFile resolves each candidate name through fontconfig
 * to a readable file.
 */
#include "voq/scene/GlText.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace VOQ {

// Stays null until Initialize finds a readable candidate.
FTFont* CglText::s_pFont = nullptr;

namespace {

const char* const kCandidates[] = {"Arial", "Arial Unicode", "Comic Sans MS", "Georgia", "Tahoma"};

} // namespace

CglText::CglText(const std::string& t, const CPt3D<float>& p, const CPt3D<float>& d) : text(t), pos(p), dir(d)
{
    if (dir.NormSq() > 0) dir.Normalize();
    if (std::fabs(dir.x) >= 0.999f) {
        angleX = 0;
    } else {
        // Converts radians to degrees. For example, d = (0, 1, 0) gives atan2(1, 0) = pi / 2 and
        // so angleX = -90.
        const float a = std::atan2(dir.y, std::fabs(dir.z)) * -180.0f;
        angleX = a / M_PI;
        if (dir.z < -0.001f) angleX = -angleX;
    }
    if (std::fabs(dir.y) >= 0.999f) {
        angleY = 0;
    } else {
        const float a = std::asin(dir.x) * 180.0f;
        angleY = a / M_PI;
        // For example, d = (0, 0, -1) gives asin(0) = 0 and so angleY = 180, turning the text to
        // face -z.
        if (dir.z < -0.001f) angleY = 180 - angleY;
    }
    Initialize();
}

std::string CglText::FindFontFile(const char* family)
{
    std::string out;
    // Returns empty when fontconfig fails to initialise or the name does not parse.
    if (!family || !FcInit()) return out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pat) return out;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
            access(reinterpret_cast<const char*>(file), R_OK) == 0)
            out = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

void CglText::Initialize()
{
    if (s_pFont) return;
    for (const char* name : kCandidates) {
        const std::string path = FindFontFile(name);
        if (path.empty()) continue;
        // Uses the first candidate that resolves, even if that font then reports an error; later
        // candidates are not tried.
        s_pFont = new FTExtrudeFont(path.c_str());
        if (s_pFont->Error() == 0) {
            s_pFont->FaceSize(1, 72);
            s_pFont->Depth(0.2f);
        }
        return;
    }
}

void CglText::Uninitialize()
{
    delete s_pFont;
    s_pFont = nullptr;
}

void CglText::Draw() const
{
    if (!s_pFont || s_pFont->Error() != 0) return;
    glRotated(angleX, 1, 0, 0);
    glRotated(angleY, 0, 1, 0);
    const FTBBox box = s_pFont->BBox(text.c_str());
    const FTPoint lo = box.Lower();
    const FTPoint up = box.Upper();
    // Shifts back by half the box's width and height and forward by half its depth before
    // rendering at the origin.
    glTranslated((lo.X() - up.X()) / 2, (lo.Y() - up.Y()) / 2, (up.Z() - lo.Z()) / 2);
    // A length of -1 renders the whole string.
    s_pFont->Render(text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
}

} // namespace VOQ
