/*
 * Fills the display records of the figure document with their defaults. Each Reset first gives
 * every field it owns a common value and then overrides a few of them by figure type, so the
 * type-specific part must stay last. The constructors call Reset with FIG_NONE, which gets only
 * the common values. The helpers in the unnamed namespace keep the font and colour defaults in one
 * place and map a type code to its default name.
 */
#include "voq/figure/FigInfo.h"

namespace VOQ {

namespace {

// The GUI library's default family, normal style and normal weight.
constexpr int kFamily = 70;
constexpr int kStyle = 90;
constexpr int kWeight = 400;

// Size, family, style, weight and underline of a font; the face name stays.
void ResetFont(SFontInfo* f, int size)
{
    f->pointSize = size;
    f->family = kFamily;
    f->style = kStyle;
    f->weight = kWeight;
    f->underline = 0;
}

void Set3(float* d, float a, float b, float c)
{
    d[0] = a;
    d[1] = b;
    d[2] = c;
}

const char* DefaultName(int type)
{
    static const char* const names[] = {"Bar2D",  "Curve",       "HeightMap", "PolarMap", "BasicShape",
                                        "Volume", "VectorMap2D", "Bar3D",     "Plate",    "Text3D"};
    // Type codes 1 to 10 index the table from one, so 6 gives "Volume"; any other code gives null.
    return type >= 1 && type <= 10 ? names[type - 1] : nullptr;
}

} // namespace

// ---------------------------------------------------------------- SFigInfo

SFigInfo::SFigInfo() { Reset(FIG_NONE); }

void SFigInfo::Reset(int type)
{
    // A null name, for a type outside 1 to 10, leaves the current name as it was.
    if (const char* n = DefaultName(type)) name = n;
    sample = 1;
    pointStyle = 1;
    pointSize = 4.0f;
    lineStyle = 0;
    lineWidth = 1;
    barWidth = 1.0f;
    textSize3D = 0.05f;
    showPoint = false;
    showEdge = true;
    showSurf = true;
    showTex = false;
    pointColorTable = 11;
    edgeColorTable = 11;
    surfColorTable = -1;
    Set3(pointRGB, 1, 1, 1);
    Set3(edgeRGB, 1, 1, 1);
    Set3(surfRGB, 0, 0, 0);
    alpha = 1.0f;
    clipDir = -1;
    clipBox.SetCube(0, 0, 0, 1, 1, 1);
    // Assigning an empty image drops any texture held before.
    texImage = wxImage();
    vrMode = VR_VOLUME;
    // The four colour-map control points pair by index: black at 0 and 127, white at 191 and 255.
    // The opacity map stays at 0 up to position 127 and reaches 255 at 255.
    rgbPos = {0, 127, 191, 255};
    rgbColor = {CPt3D<float>(0, 0, 0), CPt3D<float>(0, 0, 0), CPt3D<float>(1, 1, 1), CPt3D<float>(1, 1, 1)};
    alphaPos = {CPt2D<int>(0, 0), CPt2D<int>(0, 0), CPt2D<int>(127, 0), CPt2D<int>(255, 255)};

    switch (type) {
    case FIG_BAR2D:
        showEdge = false;
        surfColorTable = 11;
        break;
    case FIG_CURVE:
    case FIG_VECTORMAP2D: showSurf = false; break;
    case FIG_VOLUME:
        showEdge = false;
        sample = 3;
        Set3(surfRGB, 1, 1, 1);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- CSharedInfo

CSharedInfo::CSharedInfo() : maximized(false), winSize(600, 500) { Reset(FIG_NONE); }

void CSharedInfo::Reset(int type)
{
    viewport = CRect<float>(0, 0, 1, 1);
    orthoProj = true;
    fixedAspect = false;
    // The floats nearest pi/6 and -pi/12.
    viewAngle[0] = 0.5235988f;
    viewAngle[1] = -0.2617994f;
    viewAngle[2] = 0.0f;
    Set3(bkColor, 0, 0, 0);
    showAxis = true;
    Set3(axisColor, 1, 1, 1);
    showColorbar = false;
    colorbarPos = CPt2D<float>(0.5f, 0.5f);
    colorbarSize = CSize2D<int>(10, 200);
    showLegend = false;
    legendPos = CPt2D<float>(0.5f, 0.5f);
    ResetFont(&legendFont, 10);
    lighting = false;
    // The float nearest pi/2.
    lightAngle[0] = 1.5707964f;
    lightAngle[1] = 0.0f;
    ambientLight[0] = ambientLight[1] = ambientLight[2] = 0.1f;
    ambientLight[3] = 1.0f;

    // Codes outside 0 to FIG_IMAGE keep the common defaults just set.
    if (type > FIG_IMAGE || type < 0) return;
    if (type == FIG_BAR2D || type == FIG_CURVE || type == FIG_VECTORMAP2D || type == FIG_IMAGE) {
        viewAngle[0] = 0.0f;
        viewAngle[1] = 0.0f;
    } else if (type == FIG_VOLUME) {
        orthoProj = false;
        fixedAspect = true;
        Set3(bkColor, 0.0f, 0.5f, 0.4f);
    }
}

// ---------------------------------------------------------------- SAxisInfo

SAxisInfo::SAxisInfo()
    : titleFont(18, kFamily, kStyle, kWeight, "Arial"), tickFont(14, kFamily, kStyle, kWeight, "Arial"),
      grid(true), autoTick(true), autoLimit(true), lower(0.0f), upper(1.0f)
{}

void SAxisInfo::Reset(const std::string& t)
{
    title = t;
    ResetFont(&titleFont, 18);
    ResetFont(&tickFont, 14);
    grid = true;
    autoTick = true;
    autoLimit = true;
    lower = 0.0f;
    upper = 1.0f;
}

// Limits, fonts and autoLimit are left alone; a later Reset turns grid and automatic ticks back on
// but does not restore the tick labels.
void SAxisInfo::Hide()
{
    title.clear();
    ticks.clear();
    grid = false;
    autoTick = false;
}

} // namespace VOQ
