// The view side of the scene root: settings, limits, projection, frame,
// grids, titles and tick labels.
#include "voq/scene/Axis.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "voq/figure/FigFile.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

namespace {

const float kPi = static_cast<float>(M_PI);
const float kHalfPi = static_cast<float>(M_PI / 2);

// Grid lines and tick labels of one axis are counted from the first value;
// no axis gets more, whatever the step and the limits.
const int kMaxGridValues = 1000;

// Quadrant of the angle about y: 0 (-pi, -pi/2], 1 (-pi/2, 0], 2 (0, pi/2],
// 3 (pi/2, pi]; -1 outside (-pi, pi].
int Quadrant(float b)
{
    // The negated test also sends NaN to -1, so FrameCorners reports no frame and DrawAxis draws
    // nothing for such an angle. Example: b = 1 lies in (0, pi/2], giving 2.
    if (!(b > -kPi && b <= kPi)) return -1;
    if (b <= -kHalfPi) return 0;
    if (b <= 0) return 1;
    if (b <= kHalfPi) return 2;
    return 3;
}

// Frame corners per quadrant and sign of the angle about x (0 for a >= 0):
// a vertical edge at a back corner, then two floor edges. Each corner names
// the lower (0) or upper (1) limit of x, y and z.
const unsigned char kFrame[4][2][4][3] = {
    {{{1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
    {{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
    {{{0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}},
    {{{1, 1, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}}, {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}}},
};

// Rounded to the nearest integer, halves away from zero.
double RoundHalfAway(double v) { return std::round(v); }

// The viewport rectangle of the window in pixels, without margins.
void ViewportRect(const CRect<float>& vp, const CSize2D<int>& size, long* L, long* T, long* R, long* B)
{
    *L = std::lround(size.cx * static_cast<double>(vp.left));
    *T = std::lround(size.cy * static_cast<double>(vp.top));
    *R = std::lround(size.cx * static_cast<double>(vp.right));
    *B = std::lround(size.cy * static_cast<double>(vp.bottom));
}

// A colour byte, truncated; a setting outside 0 .. 1 (or NaN) is clamped
// first, since converting it unclamped is undefined.
unsigned char ColorByte(float f)
{
    // Truncating, not rounding: 0.5 gives 127.5 and so 127. 1.2 gives 306 and is clamped to 255.
    // -0.1 and NaN fail v > 0 and give 0.
    const float v = f * 255;
    if (!(v > 0)) return 0;
    return static_cast<unsigned char>(v < 255 ? v : 255);
}

// Reads three floats from rgb; it is used for axisColor, so titles and tick labels take the
// frame's colour.
SColor ColorOf(const float* rgb) { return SColor(ColorByte(rgb[0]), ColorByte(rgb[1]), ColorByte(rgb[2])); }

// First grid or tick value of a range: the lower limit, or with automatic
// ticks the multiple of the step nearest to it (not above it for grids).
double FirstGridValue(float lower, float s, bool autoTick)
{
    // Manual ticks start at the lower limit, so their grid does too. Example with autoTick: lower
    // 3.2 and s 2 give 1.6, rounded to 2, so v = 4; that lies above 3.2 and drops to 2. Lower -3.7
    // gives -1.85, rounded to -2, so v = -4 is kept.
    if (!autoTick) return lower;
    double v = s * RoundHalfAway(lower / static_cast<double>(s));
    if (v > lower) v -= s;
    return v;
}

} // namespace

// ---------------------------------------------------------------- life

CAxis::CAxis()
{
    // Only lightAngle is set here; Update derives lightDir from it. With a = pi/2 and b = 0 that
    // gives about (0, 0, 1).
    lightAngle[0] = kHalfPi;
    lightAngle[1] = 0;
    std::fill(mvMatrix, mvMatrix + 16, 0.0f);
    std::fill(projMatrix, projMatrix + 16, 0.0f);
    // Indices 0, 5, 10 and 15 are the diagonal, so both matrices start as identity. WinCoord
    // projects through them until PrepareGLWorld stores real ones.
    for (int k = 0; k < 4; ++k) mvMatrix[5 * k] = projMatrix[5 * k] = 1;
    std::fill(viewportPixels, viewportPixels + 4, 0.0f);
    // The tick font keeps the face name of a default SFontInfo.
    tickFont = SFontInfo(10, 70, 90, 400, SFontInfo().faceName);
    const SColor black(0, 0, 0);
    xTitle = CTextDisp(wxString(), CPt2D<double>(0, 0), 0, HA_CENTER, VA_TOP, tickFont, black, false);
    // The y title is turned by pi/2 and centred both ways, unlike the x and z titles, which hang
    // below their point.
    yTitle =
        CTextDisp(wxString(), CPt2D<double>(0, 0), M_PI / 2, HA_CENTER, VA_CENTER, tickFont, black, false);
    zTitle = CTextDisp(wxString(), CPt2D<double>(0, 0), 0, HA_CENTER, VA_TOP, tickFont, black, false);
}

// The matrices and viewport are not taken from other: a copy projects through identity until its
// own PrepareGLWorld runs.
CAxis::CAxis(const CAxis& other) : CGLObject(other)
{
    std::fill(mvMatrix, mvMatrix + 16, 0.0f);
    std::fill(projMatrix, projMatrix + 16, 0.0f);
    for (int k = 0; k < 4; ++k) mvMatrix[5 * k] = projMatrix[5 * k] = 1;
    std::fill(viewportPixels, viewportPixels + 4, 0.0f);
    CopySettings(other);
}

CAxis& CAxis::operator=(const CAxis& other)
{
    // Guards self-assignment. As in the copy constructor, CopySettings leaves this object's stored
    // matrices as they were.
    if (this == &other) return *this;
    CGLObject::operator=(other);
    CopySettings(other);
    return *this;
}

// Children are removed here so none outlives the axis that holds it.
CAxis::~CAxis() { RemoveAllChildren(); }

// Copies settings, limits, titles and ticks, but not mvMatrix, projMatrix or viewportPixels, which
// belong to the last PrepareGLWorld.
void CAxis::CopySettings(const CAxis& o)
{
    orthoProj = o.orthoProj;
    fixedAspect = o.fixedAspect;
    showAxis = o.showAxis;
    lighting = o.lighting;
    std::copy(o.grid, o.grid + 3, grid);
    std::copy(o.autoTick, o.autoTick + 3, autoTick);
    std::copy(o.autoLimit, o.autoLimit + 3, autoLimit);
    std::copy(o.bkColor, o.bkColor + 3, bkColor);
    std::copy(o.axisColor, o.axisColor + 3, axisColor);
    std::copy(o.viewAngle, o.viewAngle + 3, viewAngle);
    std::copy(o.lightAngle, o.lightAngle + 2, lightAngle);
    std::copy(o.lightDir, o.lightDir + 4, lightDir);
    std::copy(o.ambientLight, o.ambientLight + 4, ambientLight);
    xMin = o.xMin;
    xMax = o.xMax;
    yMin = o.yMin;
    yMax = o.yMax;
    zMin = o.zMin;
    zMax = o.zMax;
    viewport = o.viewport;
    tickFont = o.tickFont;
    xTitle = o.xTitle;
    yTitle = o.yTitle;
    zTitle = o.zTitle;
    xTicks = o.xTicks;
    yTicks = o.yTicks;
    zTicks = o.zTicks;
    xTickLabels = o.xTickLabels;
    yTickLabels = o.yTickLabels;
    zTickLabels = o.zTickLabels;
    std::copy(o.explode, o.explode + 3, explode);
}

CGLObject* CAxis::Clone() const { return new CAxis(*this); }

// Any k other than 0 or 1 reads the z limits.
float CAxis::Lower(int k) const { return k == 0 ? xMin : k == 1 ? yMin : zMin; }
float CAxis::Upper(int k) const { return k == 0 ? xMax : k == 1 ? yMax : zMax; }

// ---------------------------------------------------------------- settings

bool CAxis::Update(int, const CFigFile& doc)
{
    const CSharedInfo& sh = doc.GetSharedInfo();
    orthoProj = sh.orthoProj;
    fixedAspect = sh.fixedAspect;
    showAxis = sh.showAxis;
    lighting = sh.lighting;
    std::copy(sh.viewAngle, sh.viewAngle + 3, viewAngle);
    std::copy(sh.lightAngle, sh.lightAngle + 2, lightAngle);
    viewport = sh.viewport;
    // One tick font for all three axes, taken from axis 0's info.
    tickFont = doc.GetAxisInfo(0)->tickFont;

    CTextDisp* titles[3] = {&xTitle, &yTitle, &zTitle};
    std::vector<std::string>* ticks[3] = {&xTicks, &yTicks, &zTicks};
    for (int k = 0; k < 3; ++k) {
        const SAxisInfo& ax = *doc.GetAxisInfo(k);
        grid[k] = ax.grid;
        autoTick[k] = ax.autoTick;
        autoLimit[k] = ax.autoLimit;
        bkColor[k] = sh.bkColor[k];
        axisColor[k] = sh.axisColor[k];
        titles[k]->SetText(wxString::FromUTF8(ax.title.c_str()), 0, false);
        titles[k]->SetFontInfo(ax.titleFont, true);
        // Only manual ticks are copied from the document; automatic ones are rebuilt by
        // GetTitleTickInfo on each drawing.
        if (!ax.autoTick) *ticks[k] = ax.ticks;
    }
    const SColor fg = ColorOf(axisColor);
    for (CTextDisp* t : titles) t->SetColor(fg);

    std::copy(sh.ambientLight, sh.ambientLight + 4, ambientLight);
    // a is the angle from the y axis and b the turn about it. Example: a = 0 gives (0, 1, 0). a =
    // pi/2 with b = pi/2 gives about (1, 0, 0).
    const float a = lightAngle[0], b = lightAngle[1];
    lightDir[0] = std::sin(a) * std::sin(b);
    lightDir[1] = std::cos(a);
    lightDir[2] = std::sin(a) * std::cos(b);

    // Manual limits are written before CalcAxisLimits, which overwrites only the automatic axes.
    for (int k = 0; k < 3; ++k) {
        if (autoLimit[k]) continue;
        const SAxisInfo& ax = *doc.GetAxisInfo(k);
        float* lo = k == 0 ? &xMin : k == 1 ? &yMin : &zMin;
        float* hi = k == 0 ? &xMax : k == 1 ? &yMax : &zMax;
        *lo = ax.lower;
        *hi = ax.upper;
    }

    // Children are updated first so that CalcAxisLimits reads their new bounding cubes.
    CGLObject::Update(0, doc);
    CalcAxisLimits();
    return true;
}

void CAxis::ExportAutoLimitsTicks(CFigFile* doc) const
{
    const std::vector<std::string>* ticks[3] = {&xTicks, &yTicks, &zTicks};
    for (int k = 0; k < 3; ++k) {
        if (autoLimit[k]) doc->SetLimits(k, Lower(k), Upper(k));
        if (autoTick[k]) {
            // The document splits its tick text at ";"; tick texts are
            // numbers and never hold one.
            std::string text;
            // Each text is followed by ";", the last one too. Example: {"0", "0.5", "1"} becomes
            // "0;0.5;1;".
            for (const std::string& t : *ticks[k]) text += t + ";";
            doc->SetTicks(k, text);
        }
    }
}

// ---------------------------------------------------------------- limits

void CAxis::CalcAxisLimits()
{
    if (!autoLimit[0] && !autoLimit[1] && !autoLimit[2]) return;
    CCube<float> u;
    // The union of all children's cubes; with no children, or only empty cubes, the limits come
    // from the cube -1 .. 1.
    for (const CGLObject* c : children) u |= c->BoundingCube();
    if (u.IsEmpty()) u = CCube<float>(-1, -1, -1, 1, 1, 1);
    // The cube's left/right, top/bottom and front/back give x, y and z.
    if (autoLimit[0]) CalcAutoLimits(u.left, u.right, &xMin, &xMax);
    if (autoLimit[1]) CalcAutoLimits(u.top, u.bottom, &yMin, &yMax);
    if (autoLimit[2]) CalcAutoLimits(u.front, u.back, &zMin, &zMax);
}

void CAxis::CalcAutoLimits(float lo, float hi, float* outLo, float* outHi)
{
    // Equal or NaN bounds get a unit range: lo = hi = 5 gives 5 .. 6.
    if (!(hi > lo)) hi = lo + 1;
    const float m = std::max(std::fabs(lo), std::fabs(hi));
    const float d = hi - lo;
    // A range tiny against its magnitude gets a margin of 1e-4 of it. Example: 1000 .. 1000.0005
    // gives about 999.9 .. 1000.1.
    if (1e-6f * m > d) {
        *outLo = lo - 1e-4f * m;
        *outHi = hi + 1e-4f * m;
        std::cerr << "[CAxis::CalcAutoLimits] Data range too small.\n";
        return;
    }
    // A range past this threshold gets fixed symmetric limits instead of rounded ones.
    if (d > 1.7014117e38f) {
        *outLo = -3.4028235e37f;
        *outHi = 3.4028235e37f;
        std::cerr << "[CAxis::CalcAutoLimits] Data range too large.\n";
        return;
    }
    // A non-finite range falls through every test below unchanged; the
    // counts only keep a denormal range from looping long.
    double e = 1;
    // e becomes the power of ten with d / e in [1, 10], then 5 or 2 below it for short ranges.
    // Example: lo 2 and hi 39 give d 37, e 10, then e 5 since 37 < 50, so the limits are 0 .. 40.
    // A d of 0.25 gives e 0.1, then 0.02.
    if (d > 10)
        for (int n = 0; n < 400 && d / e > 10; ++n) e *= 10;
    for (int n = 0; n < 400 && d / e < 1; ++n) e *= 0.1;
    if (d < 3 * e)
        e /= 5;
    else if (d < 5 * e)
        e /= 2;
    *outLo = static_cast<float>(std::floor(lo / e) * e);
    *outHi = static_cast<float>(std::ceil(hi / e) * e);
}

// The step is the first of b, 2b, 5b and 10b that reaches range / n, with b a power of ten.
// Example: range 7 and n 5 give 1.4, b 1, step 2.
float CAxis::CalcGridStep(float range, int n) const
{
    // A reversed range (limits given high to low) steps by its size; a
    // non-finite one has no grid.
    const double r = std::fabs(static_cast<double>(range));
    if (r == 0 || !std::isfinite(r)) return 0;
    // n of 0 or less counts as 1, so a short axis gets one step over its whole range instead of a
    // division by zero.
    const double x = r / std::max(n, 1);
    double b = 1;
    if (x > 10)
        for (int k = 0; k < 400 && x / b > 10; ++k) b *= 10;
    for (int k = 0; k < 400 && x / b < 1; ++k) b *= 0.1;
    double s;
    if (b >= x)
        s = b;
    else if (2 * b >= x)
        s = 2 * b;
    else if (5 * b >= x)
        s = 5 * b;
    else
        s = 10 * b;
    // A range near the float maximum can round its step up beyond it.
    return static_cast<float>(std::min(s, static_cast<double>(std::numeric_limits<float>::max())));
}

float CAxis::GetGridStep(int axis) const
{
    // An axis index outside 0 .. 2 has no grid.
    if (axis < 0 || axis > 2) return 0;
    const float lo = Lower(axis), hi = Upper(axis);
    const float range = hi - lo;
    if (!std::isfinite(range)) return 0;
    if (autoTick[axis]) {
        if (range == 0) return 0;
        // One interval per 50 pixels of the axis edge on screen, at most 50, measured through the
        // stored matrices. Example: 240 pixels gives n 4; a range of 10 then gives 2.5 and the
        // step 5.
        const CPt3D<float> p = WinCoord(xMin, yMin, zMin);
        const CPt3D<float> q =
            WinCoord(axis == 0 ? xMax : xMin, axis == 1 ? yMax : yMin, axis == 2 ? zMax : zMin);
        const double dist = std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
        int n = 0;
        // A non-finite distance leaves n at 0, which CalcGridStep treats as 1.
        if (std::isfinite(dist)) n = static_cast<int>(std::min(dist / 50, 50.0));
        return CalcGridStep(range, n);
    }
    const std::vector<std::string>& t = axis == 0 ? xTicks : axis == 1 ? yTicks : zTicks;
    const size_t c = t.size();
    // c manual ticks span c - 1 intervals: range 10 with 5 ticks steps 2.5. Fewer than two ticks
    // step by the whole range, and a zero range gives 0, so no grid.
    return c >= 2 ? static_cast<float>(range / static_cast<double>(c - 1)) : range;
}

// ---------------------------------------------------------------- projection

CPt3D<float> CAxis::WinCoord(float x, float y, float z) const
{
    // Projects through the matrices and viewport saved at the end of the last PrepareGLWorld, not
    // the current OpenGL state.
    return GetWinCoord(x, y, z, mvMatrix, projMatrix, viewportPixels);
}

void CAxis::PrepareGLWorld(const CSize2D<int>& size)
{
    // Flat only when there are children and none is 3D; an axis without children uses the 3D
    // projections.
    const bool flat = !children.empty() && !Has3DFig();
    long L, T, R, B;
    ViewportRect(viewport, size, &L, &T, &R, &B);
    // The shorter side grows on both ends to make a square. Example: w 400 and h 300 move T up 50
    // and B down 50. A difference below 2 is left; an odd one loses a pixel to the integer half.
    if (fixedAspect) {
        const long w = R - L, h = B - T;
        if (std::labs(w - h) >= 2) {
            if (w > h) {
                T -= (w - h) / 2;
                B += (w - h) / 2;
            } else {
                L -= (h - w) / 2;
                R += (h - w) / 2;
            }
        }
    }

    // A flat scene takes the flat projection whatever orthoProj says.
    if (flat)
        SetOrthoProjection(-0.6, 0.58, -0.6, 0.6, -1, 1);
    else if (orthoProj)
        SetOrthoProjection(-0.85, 0.85, -0.87, 0.87, -1, 1);
    else
        SetPerspectiveProjection(-0.5, 0.5, -0.5, 0.5, 1, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (lighting) {
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientLight);
        // Diffuse is 1 less ambient per channel, so the two add to 1: ambient 0.3 gives diffuse
        // 0.7.
        const float diffuse[4] = {1 - ambientLight[0], 1 - ambientLight[1], 1 - ambientLight[2], 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        // The modelview is still identity here, so the light's direction is fixed to the view and
        // does not turn with the scene's rotations below.
        glLightfv(GL_LIGHT0, GL_POSITION, lightDir);
    } else {
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_NORMALIZE);
        glDisable(GL_LIGHT0);
    }

    // Only the perspective view moves the scene back, into its depth range of 1 .. 4.
    if (!flat && !orthoProj) glTranslatef(0, 0, -2);
    const double deg = 180.0 / M_PI;
    // In OpenGL the last call acts first on vertices: points are turned about z, then y, then x.
    glRotated(viewAngle[0] * deg, 1, 0, 0);
    glRotated(viewAngle[1] * deg, 0, 1, 0);
    glRotated(-viewAngle[2] * deg, 0, 0, 1);
    // Each range is scaled to unit length. Fixed aspect divides all three by the largest, so
    // shapes keep their proportions. z is negated.
    const double xr = static_cast<double>(xMax) - xMin, yr = static_cast<double>(yMax) - yMin,
                 zr = static_cast<double>(zMax) - zMin;
    if (fixedAspect) {
        const double m = std::max(xr, std::max(yr, zr));
        glScaled(1 / m, 1 / m, -1 / m);
    } else {
        glScaled(1 / xr, 1 / yr, -1 / zr);
    }
    // Applied to vertices before the scaling, this moves the centre of the limits to the origin.
    glTranslated(-(static_cast<double>(xMin) + xMax) / 2, -(static_cast<double>(yMin) + yMax) / 2,
                 -(static_cast<double>(zMin) + zMax) / 2);

    // The margin is 1% of each side plus 20 pixels. Example: w 800 gives dw 8, so x starts at L +
    // 28 and the width is 772.
    const long w = R - L, h = B - T;
    const long dw = w / 100, dh = h / 100;
    // A window narrower than the margins gets an empty viewport rather than
    // a negative size, which OpenGL would refuse.
    glViewport(static_cast<GLint>(L + dw + 20), static_cast<GLint>(T + dh + 20),
               static_cast<GLsizei>(std::max(0L, w - dw - 20)),
               static_cast<GLsizei>(std::max(0L, h - dh - 20)));

    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // The transforms are stored only after all of them are applied, so WinCoord and GetEnv
    // reproduce exactly this projection.
    glGetFloatv(GL_MODELVIEW_MATRIX, mvMatrix);
    glGetFloatv(GL_PROJECTION_MATRIX, projMatrix);
    glGetFloatv(GL_VIEWPORT, viewportPixels);
}

void CAxis::GetEnv(float* mv, float* proj, float* vp) const
{
    std::copy(mvMatrix, mvMatrix + 16, mv);
    std::copy(projMatrix, projMatrix + 16, proj);
    std::copy(viewportPixels, viewportPixels + 4, vp);
}

// ---------------------------------------------------------------- drawing

void CAxis::Draw(const CSize2D<int>& size)
{
    PushEnvironment();
    PrepareGLWorld(size);
    if (showAxis) {
        // The frame is drawn solid; stippling is switched on only for the grids after it.
        glDepthRange(0.01, 1);
        glColor3fv(axisColor);
        DrawAxis();
        glLineStipple(1, 0x0303);
        glEnable(GL_LINE_STIPPLE);
        if (grid[0]) Draw_X_Grid();
        if (grid[1]) Draw_Y_Grid();
        if (grid[2]) Draw_Z_Grid();
        glDisable(GL_LINE_STIPPLE);
        // Titles and ticks come after the grids, and all of these before the children.
        DrawTitleTick(size);
    }
    // Children draw inside the same pushed environment and projection.
    CGLObject::Draw(size);
    PopEnvironment();
}

void CAxis::DrawVolume(const CSize2D<int>& size)
{
    // Draws only the volume children, with alpha blending; no frame, grid or titles.
    PushEnvironment();
    PrepareGLWorld(size);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    for (size_t i = 0; i < children.size(); ++i)
        if (IsVolumeObject(children[i])) children[i]->Draw(size);
    glDisable(GL_BLEND);
    PopEnvironment();
}

bool CAxis::FrameCorners(CPt3D<float>* corners) const
{
    const int q = Quadrant(viewAngle[1]);
    if (q < 0) return false;
    // The table is indexed by the quadrant of the angle about y and by the sign of the angle about
    // x.
    const int s = viewAngle[0] >= 0 ? 0 : 1;
    for (int j = 0; j < 4; ++j) {
        const unsigned char* c = kFrame[q][s][j];
        corners[j] = CPt3D<float>(c[0] ? xMax : xMin, c[1] ? yMax : yMin, c[2] ? zMax : zMin);
    }
    return true;
}

void CAxis::DrawAxis() const
{
    CPt3D<float> c[4];
    if (!FrameCorners(c)) return;
    // Four corners give three lines: a vertical back edge, then two floor edges.
    glBegin(GL_LINE_STRIP);
    for (const CPt3D<float>& p : c) glVertex3f(p.x, p.y, p.z);
    glEnd();
}

void CAxis::GridSegments(int k, std::vector<CPt3D<float>>* ends) const
{
    // Each value adds two segments, four ends, on the two back planes that the view angles pick.
    // For x these are a line along z on the y plane and one along y on the back z plane.
    ends->clear();
    const float s = GetGridStep(k);
    if (!(s > 0)) return;
    const float a = viewAngle[0], b = viewAngle[1];
    const float yPlane = a >= 0 ? yMin : yMax;
    const float zBack = (b > -kHalfPi && b <= kHalfPi) ? zMax : zMin;
    const float xBack = (b > -kPi && b <= 0) ? xMin : xMax;
    const float lo = Lower(k), hi = Upper(k);
    const double first = FirstGridValue(lo, s, autoTick[k]);
    // Counted from the first value: a step below the float resolution of the
    // limits still ends the loop.
    for (int j = 0; j < kMaxGridValues; ++j) {
        const double v = first + static_cast<double>(j) * s;
        // Values run until they pass hi by a step, and each is clamped into the limits. Example:
        // limits -3.7 .. 4 with step 2 start at -4, so lines fall at -3.7, -2, 0, 2 and 4. Then 6
        // fails 6 < 6.
        if (!(v < static_cast<double>(hi) + s)) break;
        const float c =
            static_cast<float>(std::min(std::max(v, static_cast<double>(lo)), static_cast<double>(hi)));
        if (k == 0) {
            ends->emplace_back(c, yPlane, zMin);
            ends->emplace_back(c, yPlane, zMax);
            ends->emplace_back(c, yMin, zBack);
            ends->emplace_back(c, yMax, zBack);
        } else if (k == 1) {
            ends->emplace_back(xBack, c, zMin);
            ends->emplace_back(xBack, c, zMax);
            ends->emplace_back(xMin, c, zBack);
            ends->emplace_back(xMax, c, zBack);
        } else {
            ends->emplace_back(xBack, yMin, c);
            ends->emplace_back(xBack, yMax, c);
            ends->emplace_back(xMin, yPlane, c);
            ends->emplace_back(xMax, yPlane, c);
        }
    }
}

namespace {

void DrawSegments(const std::vector<CPt3D<float>>& ends)
{
    // An empty list issues no glBegin/glEnd pair.
    if (ends.empty()) return;
    glBegin(GL_LINES);
    for (const CPt3D<float>& p : ends) glVertex3f(p.x, p.y, p.z);
    glEnd();
}

} // namespace

// Each grid is rebuilt on each call, so it follows the current step, limits and view angle.
void CAxis::Draw_X_Grid() const
{
    std::vector<CPt3D<float>> ends;
    GridSegments(0, &ends);
    DrawSegments(ends);
}

void CAxis::Draw_Y_Grid() const
{
    std::vector<CPt3D<float>> ends;
    GridSegments(1, &ends);
    DrawSegments(ends);
}

void CAxis::Draw_Z_Grid() const
{
    std::vector<CPt3D<float>> ends;
    GridSegments(2, &ends);
    DrawSegments(ends);
}

// ---------------------------------------------------------------- titles and ticks

void CAxis::GetTitleTickInfo(const CSize2D<int>& size)
{
    const float a = viewAngle[0], b = viewAngle[1];
    const double H = size.cy;
    auto place = [&](CTextDisp* t, float x, float y, float z) {
        // The window y is flipped against the height of size before the text is placed.
        const CPt3D<float> w = WinCoord(x, y, z);
        t->SetRefPos(CPt2D<double>(w.x, H - w.y));
    };

    CTextDisp tmpl(wxString(), CPt2D<double>(0, 0), 0, HA_CENTER, VA_CENTER, tickFont, ColorOf(axisColor),
                   false);

    // The sides taking the titles and labels follow the view angles, so the text stays on the
    // edges the frame shows.
    const bool front = b > -kHalfPi && b <= kHalfPi;
    const bool left = b > -kPi && b <= 0;
    const float zX = front ? (a >= 0 ? zMin : zMax) : (a >= 0 ? zMax : zMin);
    const float xY = (Quadrant(b) == 0 || Quadrant(b) == 3) ? xMax : xMin;
    const float zY = left ? zMin : zMax;
    const float xZ = left ? (a >= 0 ? xMax : xMin) : (a >= 0 ? xMin : xMax);

    place(&xTitle, (xMin + xMax) / 2, yMin, zX);
    place(&yTitle, xY, (yMin + yMax) / 2, zY);
    place(&zTitle, xZ, yMin, (zMin + zMax) / 2);

    std::vector<CTextDisp>* labels[3] = {&xTickLabels, &yTickLabels, &zTickLabels};
    std::vector<std::string>* texts[3] = {&xTicks, &yTicks, &zTicks};
    auto at = [&](int k, float t, CTextDisp* label) {
        if (k == 0)
            place(label, t, yMin, zX);
        else if (k == 1)
            place(label, xY, t, zY);
        else
            place(label, xZ, yMin, t);
    };
    for (int k = 0; k < 3; ++k) {
        labels[k]->clear();
        const float s = GetGridStep(k);
        if (!(s > 0)) continue;
        const float lo = Lower(k), hi = Upper(k);
        if (autoTick[k]) {
            texts[k]->clear();
            // Values within 1e-4 of the range outside the limits still get a label.
            const double eps = (static_cast<double>(hi) - lo) * 1e-4;
            // The multiple of s nearest lo moves up a step when it lies below lo. Example: lo -3.7
            // and s 2 give -4, which becomes -2, so the labels are -2, 0, 2 and 4 for hi 4.
            double first = s * RoundHalfAway(lo / static_cast<double>(s));
            if (first < lo - eps) first += s;
            for (int j = 0; j < kMaxGridValues; ++j) {
                const double t = first + static_cast<double>(j) * s;
                if (!(t <= hi + eps)) break;
                // A value within eps of zero prints as 0, not as the tiny residue that adding
                // steps can leave.
                const double shown = std::fabs(t) < eps ? 0.0 : t;
                char buf[64];
                // At most four significant digits: 0.123456 prints as 0.1235.
                std::snprintf(buf, sizeof buf, "%.4g", shown);
                // These texts are what ExportAutoLimitsTicks writes back to the document.
                texts[k]->push_back(buf);
                CTextDisp label = tmpl;
                label.SetText(wxString::FromUTF8(buf), 0, true);
                at(k, static_cast<float>(t), &label);
                labels[k]->push_back(label);
            }
        } else {
            // Manual labels sit at lo + j * s. With s = range / (count - 1) from GetGridStep, the
            // first lies at lo and the last at hi.
            const int n = static_cast<int>(std::min<size_t>(texts[k]->size(), kMaxGridValues));
            for (int j = 0; j < n; ++j) {
                CTextDisp label = tmpl;
                label.SetText(wxString::FromUTF8((*texts[k])[j].c_str()), 0, true);
                at(k, static_cast<float>(lo + static_cast<double>(j) * s), &label);
                labels[k]->push_back(label);
            }
        }
    }
}

void CAxis::DrawTitleTick(const CSize2D<int>& size)
{
    const float a = viewAngle[0], b = viewAngle[1];
    long L, T, R, B;
    ViewportRect(viewport, size, &L, &T, &R, &B);
    GetTitleTickInfo(size);
    CShape::PrepareGLWorld(size);

    // The widest and tallest y tick labels move the titles clear of the labels.
    int maxW = 0, maxH = 0;
    for (const CTextDisp& t : yTickLabels) {
        const CRect<double> r = t.BoundingRect();
        maxW = std::max(maxW, static_cast<int>(r.right - r.left + 0.5));
        maxH = std::max(maxH, static_cast<int>(r.bottom - r.top + 0.5));
    }
    const long dh = (B - T) / 100;
    // The sideways shift of the x and z titles grows with the width. Example: 1000 pixels gives
    // 60.
    const long k = (R - L) / 50 + 40;
    const int q = Quadrant(b);
    // The quadrant and the sign of a decide which way the x and z titles and labels lean. Each of
    // z and x takes the opposite shift of the other.
    const bool plus = a >= 0 ? (q == 0 || q == 2) : !(q == 0 || q == 2);
    const double off = plus ? k : -k;
    const double d5 = plus ? 5 : -5;
    // When the view looks nearly along x, or nearly along z, that axis's title and labels get no
    // sideways shift and are centred.
    const bool alongX = std::fabs(b) <= 0.2618f || std::fabs(b) >= 2.8798f;
    const bool alongZ = std::fabs(b - kHalfPi) <= 0.2618f || std::fabs(b + kHalfPi) <= 0.2618f;
    const CPt2D<int> origin(0, 0);

    xTitle.Offset(CPt2D<double>(alongX ? 0 : off, static_cast<double>(maxH + dh + 5)));
    const CRect<double> yr = yTitle.BoundingRect();
    // The y title moves left by 1% of the width plus 5 pixels, the widest y label and half its own
    // width.
    yTitle.Offset(CPt2D<double>(
        static_cast<double>(-(R - L) / 100 - 5 - maxW - static_cast<int>((yr.right - yr.left) / 2 + 0.5)),
        0));
    zTitle.Offset(CPt2D<double>(alongZ ? 0 : -off, static_cast<double>(maxH + dh + 5)));
    xTitle.glDraw(origin, 1, 1);
    yTitle.glDraw(origin, 1, 1);
    zTitle.glDraw(origin, 1, 1);

    const double xMove = alongX ? 0 : d5;
    // Each x label is aligned on the side away from its shift, so the text ends or starts at its
    // point.
    const EHorAlign xAlign = xMove < 0 ? HA_RIGHT : xMove == 0 ? HA_CENTER : HA_LEFT;
    for (CTextDisp& t : xTickLabels) {
        t.Offset(CPt2D<double>(xMove, 5));
        t.SetAlignment(xAlign, VA_TOP, true);
        t.glDraw(origin, 1, 1);
    }
    for (CTextDisp& t : yTickLabels) {
        t.Offset(CPt2D<double>(-5, 0));
        t.SetAlignment(HA_RIGHT, VA_CENTER, true);
        t.glDraw(origin, 1, 1);
    }
    const double zMove = alongZ ? 0 : -d5;
    // zMove is -d5, so a positive d5 moves z labels left and aligns them right.
    const EHorAlign zAlign = zMove == 0 ? HA_CENTER : d5 > 0 ? HA_RIGHT : HA_LEFT;
    for (CTextDisp& t : zTickLabels) {
        t.Offset(CPt2D<double>(zMove, 5));
        t.SetAlignment(zAlign, VA_TOP, true);
        t.glDraw(origin, 1, 1);
    }
    // Pairs with the CShape::PrepareGLWorld call above, once all titles and labels are drawn.
    CShape::RestoreGLWorld();
}

// ---------------------------------------------------------------- scene queries

CCube<float> CAxis::BoundingCube() const { return CCube<float>(xMin, yMin, zMin, xMax, yMax, zMax); }

} // namespace VOQ
