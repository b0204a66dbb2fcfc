// The DXF reader: ASCII DXF groups into annotation shapes and a layer table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <utility>

#include "voq/display/DispMgr.h"
#include "voq/display/Dxf.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/geometry2d/ArcPath.h"
#include "voq/shape/ArcDisp.h"
#include "voq/shape/CircleDisp.h"
#include "voq/shape/EllipseDisp.h"
#include "voq/shape/GroupDisp.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PolyDisp.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/TextDisp.h"
#include "voq/shape/detail/DxfText.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kArrowAngle = 0.6981317007977318; // 40 degrees, the line shape's default

enum EState : int {
    ST_NONE = 0,
    ST_SECTION = 1,
    ST_LAYER = 2,
    ST_ARC = 3,
    ST_CIRCLE = 4,
    ST_ELLIPSE = 5,
    ST_INSERT = 6,
    ST_LINE = 7,
    ST_LWPOLYLINE = 8,
    ST_POLYLINE = 10,
    ST_TEXT = 11,
    ST_UNSUPPORTED = 12
};

// Group 0 names that frame sections and blocks: they are no entities.
bool IsFraming(const std::string& name)
{
    return name == "ENDBLK" || name == "ENDSEC" || name == "SECTION" || name == "EOF" || name == "BLOCK";
}

// Kinds listed by name on the passed-over line; more are summed up.
constexpr size_t kPassedKinds = 12;
// A name longer than this is counted as it begins.
constexpr size_t kPassedNameLength = 32;

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    return p;
}

// Decimal string-to-double in the classic form: leading blanks skipped, the
// longest number prefix taken. A value that is not finite is no number.
bool ToDouble(const std::string& s, double* v)
{
    const char* p = SkipBlanks(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    if (p < end && *p == '+') ++p;
    double d = 0;
    const auto r = std::from_chars(p, end, d, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(d)) return false;
    *v = d;
    return true;
}

// Decimal string-to-int: leading blanks skipped, trailing characters ignored;
// out of range is no number.
bool ToInt(const std::string& s, int* v)
{
    const char* p = SkipBlanks(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    if (p < end && *p == '+') ++p;
    int i = 0;
    const auto r = std::from_chars(p, end, i, 10);
    if (r.ec != std::errc()) return false;
    *v = i;
    return true;
}

// About as many vertices as the polyline will hold once its bulges are
// sampled into arcs (the sampling's own count, from the arc's sweep and
// radius), so that the budget is asked before the memory is taken.
double BulgePolylinePoints(const std::vector<CPt2D<double>>& v, const std::vector<double>& bulge)
{
    double n = static_cast<double>(v.size());
    const size_t m = std::min(v.size(), bulge.size());
    for (size_t i = 0; i < m; ++i) {
        const CPt2D<double>& a = v[i];
        const CPt2D<double>& b = v[(i + 1) % v.size()];
        const double theta = 4 * std::atan(std::fabs(bulge[i]));
        const double s = std::sin(theta / 2);
        if (!(theta > 0) || !(s > 0)) continue;
        const double r = std::hypot(b.x - a.x, b.y - a.y) / 2 / s;
        n += ArcSegmentCount(theta, r);
    }
    return n;
}

// The ellipse centre c + p cos t + q sin t of half-diameters p = (m00,
// m10) and q = (m01, m11), as an ellipse shape of colour colour: its axes
// are the singular values of the matrix (p q), the width along the first.
// Null when it has no extent left.
CEllipseDisp* ConjugateEllipse(const CPt2D<double>& c, double m00, double m01, double m10, double m11,
                               const SColor& colour)
{
    const double E = (m00 + m11) / 2, F = (m00 - m11) / 2, G = (m10 + m01) / 2, H = (m10 - m01) / 2;
    const double Q = std::hypot(E, H), R = std::hypot(F, G);
    const double major = Q + R, minor = std::fabs(Q - R);
    if (!(major > 0) || !std::isfinite(major)) return nullptr;
    const double beta = (std::atan2(H, E) + std::atan2(G, F)) / 2;
    const CPt2D<double> axis(major * std::cos(beta), major * std::sin(beta));
    return new CEllipseDisp(CEllipse<double>(c, axis, minor / major), colour, true);
}

// The longer half-axis of that ellipse: how far the matrix (p q) stretches
// a unit vector at most.
double LongestHalfAxis(const CPt2D<double>& p, const CPt2D<double>& q)
{
    return std::hypot((p.x + q.y) / 2, (p.y - q.x) / 2) + std::hypot((p.x - q.y) / 2, (p.y + q.x) / 2);
}

// The ellipse centre + u cos t + v sin t scaled by (sx, sy) about the
// origin, as an ellipse shape (see ConjugateEllipse) with the properties of
// from. Null when it has no extent left.
CEllipseDisp* ScaledEllipse(const CPt2D<double>& c, const CPt2D<double>& u, const CPt2D<double>& v, double sx,
                            double sy, const CShape& from)
{
    CEllipseDisp* e = ConjugateEllipse(CPt2D<double>(sx * c.x, sy * c.y), sx * u.x, sx * v.x, sy * u.y,
                                       sy * v.y, from.m_color);
    if (e) static_cast<CShape&>(*e) = from;
    return e;
}

// Points c + p cos t + q sin t for t from start over sweep, in n >= 1 equal
// steps.
void ConjugateArcPoints(const CPt2D<double>& c, const CPt2D<double>& p, const CPt2D<double>& q, double start,
                        double sweep, int n, std::vector<CPt2D<double>>* out)
{
    out->resize(static_cast<size_t>(n) + 1);
    const double step = sweep / n;
    double t = start;
    for (int k = 0; k <= n; ++k, t += step) {
        const double cs = std::cos(t), sn = std::sin(t);
        (*out)[static_cast<size_t>(k)] = CPt2D<double>(c.x + p.x * cs + q.x * sn, c.y + p.y * cs + q.y * sn);
    }
}

// An affine map of the canvas, p -> A p + t. The plane of an entity's
// object coordinate system is one: its point q (y negated, as every point
// read) at height z along the extrusion direction lies in world space at
// q.x X - q.y Y + z N (X, Y its axes by the arbitrary axis rule), which the
// drawing shows from above, as its world x and -y.
struct SAffine {
    double a00 = 1, a01 = 0, a10 = 0, a11 = 1;
    double tx = 0, ty = 0;
    // A is the mirror in x (the plane of extrusion -z, also where the
    // direction leans off it by rounding only), or the identity (+z to
    // rounding, at a height that moves it a little): shapes keep their kind.
    bool mirror = false;
    bool shift = false;

    CPt2D<double> Linear(const CPt2D<double>& v) const
    {
        return CPt2D<double>(a00 * v.x + a01 * v.y, a10 * v.x + a11 * v.y);
    }
    CPt2D<double> operator()(const CPt2D<double>& p) const
    {
        const CPt2D<double> v = Linear(p);
        return CPt2D<double>(v.x + tx, v.y + ty);
    }
    double Det() const { return a00 * a11 - a01 * a10; }
    // The angle of the direction of angle a mapped (both as the canvas
    // measures them).
    double Angle(double a) const
    {
        if (mirror) return kPi - a;
        if (shift) return a;
        const CPt2D<double> w = Linear(CPt2D<double>(std::cos(a), -std::sin(a)));
        return std::atan2(-w.y, w.x);
    }
};

// The unit vector of extrusion direction n: false when n is no direction
// (zero, or not finite).
bool UnitDirection(const double n[3], double u[3])
{
    if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) return false;
    const double m = std::max(std::fabs(n[0]), std::max(std::fabs(n[1]), std::fabs(n[2])));
    if (!(m > 0)) return false;
    const double x = n[0] / m, y = n[1] / m, z = n[2] / m;
    const double len = std::sqrt(x * x + y * y + z * z);
    u[0] = x / len;
    u[1] = y / len;
    u[2] = z / len;
    return true;
}

// The plane of extrusion direction n at height z, by the arbitrary axis
// rule. False, *m untouched, where that is the drawing's own plane (n along
// +z, or off it by rounding at a height that does not move it) or n is no
// direction, so that such entities are read exactly as ever.
bool PlaneOf(const double n[3], double z, SAffine* m)
{
    double u[3];
    if (!UnitDirection(n, u)) return false;
    const double nx = u[0], ny = u[1], nz = u[2];
    if (nx == 0 && ny == 0 && nz > 0) return false;
    if (std::fabs(nz) == 1) {
        // Off the z axis by rounding only (CAD programs write 1e-16 for 0):
        // the plane's axes are the drawing's, or mirrored in x, to within a
        // rounding of 1, and only its height may move it.
        const double tx = z * nx, ty = -z * ny;
        if (nz > 0 && tx == 0 && ty == 0) return false;
        *m = SAffine();
        m->a00 = nz;
        m->tx = tx;
        m->ty = ty;
        m->mirror = nz < 0;
        m->shift = nz > 0;
        return true;
    }
    // X = Wy x N near the z axis, else Wz x N; Y = N x X.
    double ax = nz, ay = 0, az = -nx;
    if (!(std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64)) ax = -ny, ay = nx, az = 0;
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al, ay /= al, az /= al;
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
    m->a00 = ax;
    m->a01 = -bx;
    m->a10 = -ay;
    m->a11 = by;
    m->tx = z * nx;
    m->ty = -z * ny;
    return true;
}

// The drawing's own plane: nearly every entity's, told at once.
bool OwnPlane(const double n[3]) { return n[0] == 0 && n[1] == 0 && n[2] > 0; }

// The plane of extrusion direction n at the height the group value z gives
// (none when empty), as PlaneOf.
bool PlaneOf(const double n[3], const std::string& z, SAffine* m)
{
    if (OwnPlane(n)) return false;
    double h = 0;
    if (!z.empty() && !ToDouble(z, &h)) h = 0;
    return PlaneOf(n, h, m);
}

// A label at ref along angle a, aligned by h and v, seen through the map m:
// its anchor, angle and alignment. Where m mirrors, the label is drawn as
// its readable twin over the same place (letters cannot be mirrored): read
// the other way from its other end, or the same way on the other side of
// its baseline, whichever turns it less; the angle stays within half a turn
// of a.
void MapLabel(const SAffine& m, CPt2D<double>* ref, double* a, EHorAlign* h, EVerAlign* v)
{
    *ref = m(*ref);
    double to = m.Angle(*a);
    if (m.Det() < 0) {
        const double other = to + kPi;
        if (std::fabs(std::remainder(other - *a, 2 * kPi)) < std::fabs(std::remainder(to - *a, 2 * kPi))) {
            to = other;
            *h = *h == HA_LEFT ? HA_RIGHT : *h == HA_RIGHT ? HA_LEFT : *h;
        } else {
            *v = *v == VA_TOP ? VA_BOTTOM : *v == VA_BOTTOM ? VA_TOP : *v;
        }
    }
    *a += std::remainder(to - *a, 2 * kPi);
}

// A label of a copy mapped by m (see MapLabel), measured again.
void MapLabel(const SAffine& m, CTextDisp* t)
{
    MapLabel(m, &t->m_ptRef, &t->m_rcText.angle, &t->m_nHorAlign, &t->m_nVerAlign);
    t->CalcTextROI();
}

// The arc scaled by (sx, sy) about the origin, of unequal sizes: the
// elliptical arc it becomes, as its points from the start to the end (the
// circle's point r (cos a, -sin a) goes to r (sx cos a, -sy sin a), the
// ellipse's parameter following the angle).
void ScaledArcPoints(const CArc<double>& a, double sx, double sy, std::vector<CPt2D<double>>* out)
{
    const double r = a.Radius(), s = a.StartAngle(), e = a.EndAngle(), h = kPi / 2;
    const CPt2D<double> c(sx * a.Center().x, sy * a.Center().y);
    const bool same = (sx > 0) == (sy > 0);
    out->clear();
    if (std::fabs(sx) >= std::fabs(sy))
        EllipseArc<double>(c, CPt2D<double>(r * sx, 0), std::fabs(sy / sx), same ? s : -e, same ? e : -s,
                           out);
    else
        EllipseArc<double>(c, CPt2D<double>(0, -r * sy), std::fabs(sx / sy), same ? s - h : h - e,
                           same ? e - h : h - s, out);
}

// Scales the shapes of an inserted block's copy by (sx, sy) about the origin.
// Of unequal sizes a circle or an ellipse becomes the ellipse it is, an arc
// the elliptical arc (an open polyline), and a polyline keeps its drawn
// points without its bulges (circular arcs no more); the rest, and every
// shape under scales of equal size, rescale themselves. take (shape, n) asks
// the read's budget for the n points of a polyline about to replace the
// shape; false when they do not fit.
template <class Take> bool ScaleInsertCopy(CGroupDisp* g, double sx, double sy, Take take)
{
    const bool unequal = std::fabs(sx) != std::fabs(sy);
    for (CShape*& s : g->m_vShape) {
        if (!s) continue;
        if (auto* m = dynamic_cast<CGroupDisp*>(s)) {
            if (!ScaleInsertCopy(m, sx, sy, take)) return false;
            continue;
        }
        CShape* made = nullptr;
        if (unequal) {
            if (const auto* a = dynamic_cast<const CArcDisp*>(s)) {
                const double major = a->m_arc.Radius() * std::max(std::fabs(sx), std::fabs(sy));
                const int n = ArcSegmentCount(a->m_arc.ArcAngle(), major);
                if (n > 0) {
                    if (!take(*s, n + 1.0)) return false;
                    std::vector<CPt2D<double>> pts;
                    ScaledArcPoints(a->m_arc, sx, sy, &pts);
                    if (pts.size() >= 2) {
                        auto* p = new CPolyDisp(pts, false, s->m_color, true);
                        static_cast<CShape&>(*p) = *s;
                        made = p;
                    }
                }
            } else if (const auto* c = dynamic_cast<const CCircleDisp*>(s)) {
                const double r = c->m_circle.Radius();
                made =
                    ScaledEllipse(c->m_circle.Center(), CPt2D<double>(r, 0), CPt2D<double>(0, r), sx, sy, *s);
            } else if (const auto* e = dynamic_cast<const CEllipseDisp*>(s)) {
                const double w = e->m_ellipse.Width() / 2, h = e->m_ellipse.Height() / 2;
                const double ct = std::cos(e->m_ellipse.Angle()), st = std::sin(e->m_ellipse.Angle());
                made = ScaledEllipse(e->m_ellipse.Center(), CPt2D<double>(w * ct, -w * st),
                                     CPt2D<double>(h * st, h * ct), sx, sy, *s);
            }
        }
        if (made) {
            delete s;
            s = made;
            continue;
        }
        // A label's own Rescale would turn a mirrored label half a turn onto
        // the other side of its anchor: it is placed as its readable twin.
        if (auto* t = dynamic_cast<CTextDisp*>(s); t && (sx < 0 || sy < 0)) {
            const double size = 0.5 * (std::fabs(sx) + std::fabs(sy)) * t->m_font.pointSize + 0.5;
            t->m_font.pointSize = size >= 2147483647.0 ? 2147483647 : size > 0 ? static_cast<int>(size) : 0;
            SAffine m;
            m.a00 = sx;
            m.a11 = sy;
            MapLabel(m, t);
            continue;
        }
        s->Rescale(sx, sy, CPt2D<double>(0, 0));
        if (auto* p = dynamic_cast<CPolyDisp*>(s); p && unequal) {
            p->m_vBulge.clear();
            p->m_vBulgeVtx.clear();
        }
    }
    return true;
}

// Moves shapes made in a plane of their own into the drawing's plane by m
// (see SAffine). A mirror mirrors every shape as its Rescale does and every
// label as MapLabel does, a plane only moved moves them; in a tilted plane a circle or an ellipse becomes
// the ellipse it is seen as, an arc its points (an open polyline, counted by
// take (shape, n) as in ScaleInsertCopy before they are made), and a
// polyline keeps its drawn points without its bulges. A circle or an ellipse
// of no finite extent stays as it is; the reader makes no other shapes.
template <class Take> bool MapShapes(std::vector<CShape*>* list, const SAffine& m, Take take)
{
    for (CShape*& s : *list) {
        if (!s) continue;
        if (auto* g = dynamic_cast<CGroupDisp*>(s)) {
            if (!MapShapes(&g->m_vShape, m, take)) return false;
            continue;
        }
        if (auto* t = dynamic_cast<CTextDisp*>(s)) {
            MapLabel(m, t);
            continue;
        }
        if (m.mirror || m.shift) {
            if (m.mirror) s->Rescale(-1, 1, CPt2D<double>(0, 0));
            if (m.tx != 0 || m.ty != 0) s->Offset(CPt2D<double>(m.tx, m.ty));
            continue;
        }
        CShape* made = nullptr;
        if (auto* l = dynamic_cast<CLineDisp*>(s)) {
            l->m_line.start = m(l->m_line.start);
            l->m_line.end = m(l->m_line.end);
        } else if (auto* p = dynamic_cast<CPolyDisp*>(s)) {
            for (CPt2D<double>& q : p->m_poly.VtxVec()) q = m(q);
            p->m_vBulge.clear();
            p->m_vBulgeVtx.clear();
        } else if (const auto* c = dynamic_cast<const CCircleDisp*>(s)) {
            const double r = c->m_circle.Radius();
            const CPt2D<double> u = m.Linear(CPt2D<double>(r, 0)), v = m.Linear(CPt2D<double>(0, r));
            made = ConjugateEllipse(m(c->m_circle.Center()), u.x, v.x, u.y, v.y, s->m_color);
        } else if (const auto* e = dynamic_cast<const CEllipseDisp*>(s)) {
            const double w = e->m_ellipse.Width() / 2, h = e->m_ellipse.Height() / 2;
            const double ct = std::cos(e->m_ellipse.Angle()), st = std::sin(e->m_ellipse.Angle());
            const CPt2D<double> u = m.Linear(CPt2D<double>(w * ct, -w * st));
            const CPt2D<double> v = m.Linear(CPt2D<double>(h * st, h * ct));
            made = ConjugateEllipse(m(e->m_ellipse.Center()), u.x, v.x, u.y, v.y, s->m_color);
        } else if (const auto* a = dynamic_cast<const CArcDisp*>(s)) {
            // The arc's point c + r (cos t, -sin t), seen through m.
            const double r = a->m_arc.Radius(), sweep = a->m_arc.ArcAngle();
            const CPt2D<double> u = m.Linear(CPt2D<double>(r, 0)), v = m.Linear(CPt2D<double>(0, -r));
            const int n = std::max(1, ArcSegmentCount(sweep, LongestHalfAxis(u, v)));
            if (!take(*s, n + 1.0)) return false;
            std::vector<CPt2D<double>> pts;
            ConjugateArcPoints(m(a->m_arc.Center()), u, v, a->m_arc.StartAngle(), sweep, n, &pts);
            made = new CPolyDisp(pts, false, s->m_color, true);
        }
        if (made) {
            static_cast<CShape&>(*made) = *s;
            delete s;
            s = made;
        }
    }
    return true;
}

// Whether every point is a finite number.
bool AllFinite(const std::vector<CPt2D<double>>& v)
{
    for (const CPt2D<double>& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Whether the vertices a polyline or a region keeps are finite numbers: the
// box of their vertices passes over one that is no number at all.
bool VerticesFinite(const CShape& s)
{
    if (const auto* p = dynamic_cast<const CPolyDisp*>(&s))
        return AllFinite(p->m_poly.VtxVec()) && AllFinite(p->m_vBulgeVtx);
    if (const auto* g = dynamic_cast<const CRingDisp*>(&s)) {
        for (int i = 0; i < g->RimCount(); ++i)
            if (!AllFinite(g->Rim(i))) return false;
    }
    return true;
}

// Joins a shape's box into the drawing's box: a group's members one by one,
// a box of no width or no height too (a line along an axis), only a box of
// no extent at all passed over. A coordinate that is not a finite number
// clears *finite.
void AddToDrawingBox(const CShape& s, CRect<double>* box, bool* first, bool* finite)
{
    if (const auto* g = dynamic_cast<const CGroupDisp*>(&s)) {
        for (const CShape* m : g->m_vShape)
            if (m) AddToDrawingBox(*m, box, first, finite);
        return;
    }
    const CRect<double> r = s.BoundingRect();
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) ||
        !std::isfinite(r.bottom) || !VerticesFinite(s)) {
        *finite = false;
        return;
    }
    if (!(r.right > r.left) && !(r.bottom > r.top)) return;
    if (*first) {
        *box = r;
        *first = false;
        return;
    }
    box->left = std::min(box->left, r.left);
    box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right);
    box->bottom = std::max(box->bottom, r.bottom);
}

// Text labels of a group, members of its groups included.
double Labels(const CGroupDisp& g)
{
    double n = 0;
    for (const CShape* s : g.m_vShape) {
        if (dynamic_cast<const CTextDisp*>(s)) ++n;
        if (const auto* m = dynamic_cast<const CGroupDisp*>(s)) n += Labels(*m);
    }
    return n;
}

} // namespace

bool CDxf::TakePoints(double n)
{
    if (!(n >= 0) || n > static_cast<double>(m_nPointLimit - m_nPoints)) {
        m_bTooMany = true;
        if (m_nTooMany == kStepNone) m_nTooMany = m_nStage;
        return false;
    }
    m_nPoints += static_cast<size_t>(n);
    return true;
}

CDxf::SBlock::SBlock(const SBlock& b)
    : name(b.name), base(b.base), group(b.group ? static_cast<CGroupDisp*>(b.group->Clone()) : nullptr)
{}

CDxf::SBlock::SBlock(SBlock&& b) noexcept : name(std::move(b.name)), base(b.base), group(b.group)
{
    b.group = nullptr;
}

CDxf::SBlock& CDxf::SBlock::operator=(const SBlock& b)
{
    if (this == &b) return *this;
    CGroupDisp* copy = b.group ? static_cast<CGroupDisp*>(b.group->Clone()) : nullptr;
    delete group;
    group = copy;
    name = b.name;
    base = b.base;
    return *this;
}

CDxf::SBlock& CDxf::SBlock::operator=(SBlock&& b) noexcept
{
    if (this == &b) return *this;
    delete group;
    group = b.group;
    b.group = nullptr;
    name = std::move(b.name);
    base = b.base;
    return *this;
}

CDxf::SBlock::~SBlock() { delete group; }

CDxf::CDxf() : m_font(12, 70, 90, 400, "Arial") {}

int CDxf::Find_LAYER(const std::string& name)
{
    if (m_vLayer.empty()) m_vLayer.emplace_back(true, 255, "0");
    if (m_bLayersGrowOnly) {
        // Every entity asks while a file is read, and then the table only
        // grows: the index takes the new layers (a name keeps its first
        // index) and answers alone.
        if (m_nLayerIndexed > m_vLayer.size()) m_layerIndex.clear(), m_nLayerIndexed = 0;
        for (; m_nLayerIndexed < m_vLayer.size(); ++m_nLayerIndexed)
            m_layerIndex.emplace(m_vLayer[m_nLayerIndexed].name, static_cast<int>(m_nLayerIndexed));
        const auto it = m_layerIndex.find(name);
        return it == m_layerIndex.end() ? 0 : it->second;
    }
    // Otherwise the table may have been renamed or reordered in place
    // (the read itself rewrites the names at its end).
    for (size_t i = 0; i < m_vLayer.size(); ++i)
        if (m_vLayer[i].name == name) return static_cast<int>(i);
    return 0;
}

int CDxf::Find_BLOCK(const std::string& name) const
{
    size_t from = 0;
    if (m_bLayersGrowOnly && !m_vBlock.empty()) {
        // Every insert asks while a file is read: the blocks before the last
        // one are settled and answered by the index.
        const size_t settled = m_vBlock.size() - 1;
        if (m_nBlockIndexed > m_vBlock.size()) m_blockIndex.clear(), m_nBlockIndexed = 0;
        for (; m_nBlockIndexed < settled; ++m_nBlockIndexed)
            m_blockIndex.emplace(m_vBlock[m_nBlockIndexed].name, static_cast<int>(m_nBlockIndexed));
        const auto it = m_blockIndex.find(name);
        if (it != m_blockIndex.end()) return it->second;
        from = m_nBlockIndexed;
    }
    for (size_t i = from; i < m_vBlock.size(); ++i)
        if (m_vBlock[i].name == name) return static_cast<int>(i);
    return static_cast<int>(m_vBlock.size());
}

SColor CDxf::LookupColor() const
{
    const SColor* table = SColorTable::ppCT[12];
    const SColor white(255, 255, 255);
    if (m_nColor >= 1 && m_nColor <= 255) return table ? table[m_nColor] : white;
    if (m_nLayer >= 0 && static_cast<size_t>(m_nLayer) < m_vLayer.size()) {
        const int c = m_vLayer[static_cast<size_t>(m_nLayer)].color;
        if (c >= 0 && c <= 255 && table) return table[c];
    }
    return white;
}

bool CDxf::ForegroundColor() const
{
    if (m_nColor >= 1 && m_nColor <= 255) return m_nColor == 7;
    if (m_nLayer >= 0 && static_cast<size_t>(m_nLayer) < m_vLayer.size()) {
        const SLayer& l = m_vLayer[static_cast<size_t>(m_nLayer)];
        if (l.color >= 0 && l.color <= 255) return l.color == 7 || (l.color == 255 && l.name == "0");
    }
    return true;
}

void CDxf::Append(std::vector<CShape*>* output, CShape* s)
{
    output->push_back(s);
    s->SetLayer(m_nLayer);
    s->m_bForeground = ForegroundColor();
}

void CDxf::AppendCounted(std::vector<CShape*>* output, CShape* s)
{
    if (TakePoints(MadePoints(*s)))
        Append(output, s);
    else
        delete s;
}

void CDxf::Read_ARC(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRadius = v;
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dStart = v * kPi / 180;
        break;
    case 51:
        if (ToDouble(m_strValue, &v)) m_dEnd = v * kPi / 180;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (!output || !(m_dRadius > 0)) break;
        if (CShape* s =
                InPlane(new CArcDisp(CArc<double>(m_pt, m_dRadius, m_dStart, m_dEnd), LookupColor(), true)))
            AppendCounted(output, s);
        break;
    default: Read_Plane(30); break;
    }
}

void CDxf::Read_CIRCLE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRadius = v;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (!output || !(m_dRadius > 0)) break;
        if (CShape* s = InPlane(new CCircleDisp(CCircle<double>(m_pt, m_dRadius), LookupColor(), true)))
            AppendCounted(output, s);
        break;
    default: Read_Plane(30); break;
    }
}

void CDxf::Read_ELLIPSE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
    case 11:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.start = m_pt;
        break;
    case 21:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.end = m_pt;
        break;
    case 40:
        if (ToDouble(m_strValue, &v)) m_dRatio = v;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) m_dStart = v;
        break;
    case 42:
        if (ToDouble(m_strValue, &v)) m_dEnd = v;
        break;
    case 31:
        if (ToDouble(m_strValue, &v)) m_dMajorZ = v;
        break;
    case 0: {
        m_nEntity = ST_NONE;
        if (!output || !(m_dRatio > 0)) break;
        // A start a rounding away from 0 (6.6e-17 as CAD programs write it)
        // still begins a whole ellipse.
        const bool whole = std::fabs(m_dStart) < 1e-12 && std::fabs(m_dEnd - 6.283185307179586) < 1e-6;
        std::vector<CPt2D<double>> pts;
        SAffine plane;
        double n[3];
        if (PlaneOf(m_ext, std::string(), &plane) && UnitDirection(m_ext, n)) {
            // The ellipse turns about its extrusion direction N: its minor
            // axis is the ratio times N x major, all in world space, and the
            // drawing sees it from above.
            const CPt2D<double>& p = m_seg.end;
            const double mx = p.x, my = -p.y, mz = m_dMajorZ;
            const CPt2D<double> q(m_dRatio * (n[1] * mz - n[2] * my), -m_dRatio * (n[2] * mx - n[0] * mz));
            if (whole) {
                if (CShape* e = ConjugateEllipse(m_seg.start, p.x, q.x, p.y, q.y, LookupColor()))
                    AppendCounted(output, e);
                break;
            }
            const double sweep = CArc<double>(CPt2D<double>(0, 0), 0, m_dStart, m_dEnd).ArcAngle();
            const int k = ArcSegmentCount(sweep, LongestHalfAxis(p, q));
            if (k > 0) ConjugateArcPoints(m_seg.start, p, q, m_dStart, sweep, k, &pts);
        } else if (whole) {
            AppendCounted(output, new CEllipseDisp(CEllipse<double>(m_seg.start, m_seg.end, m_dRatio),
                                                   LookupColor(), true));
            break;
        } else {
            EllipseArc<double>(m_seg.start, m_seg.end, m_dRatio, m_dStart, m_dEnd, &pts);
        }
        if (TakePoints(static_cast<double>(pts.size())))
            Append(output, new CPolyDisp(pts, false, LookupColor(), true));
        break;
    }
    default: Read_Plane(-1); break;
    }
}

void CDxf::Read_LINE(std::vector<CShape*>* output)
{
    double v = 0;
    switch (m_nCode) {
    case 10:
    case 11:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.start = m_pt;
        break;
    case 21:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_seg.end = m_pt;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (output) {
            auto* s = new CLineDisp();
            const SColor c = LookupColor();
            s->m_color = s->m_bkColor = c;
            s->m_nLineWidth = 1;
            s->m_nLineStyle = 0;
            s->m_bDrag = s->m_bMove = s->m_bResize = s->m_bRotate = true;
            s->m_bSolidBK = true;
            s->m_line = m_seg;
            s->m_bStartArrow = s->m_bEndArrow = false;
            s->m_dArrowSize = 30;
            s->m_dArrowAngle = kArrowAngle;
            AppendCounted(output, s);
        }
        break;
    default: break;
    }
}

void CDxf::Read_LWPOLYLINE(std::vector<CShape*>* output)
{
    double v = 0;
    int n = 0;
    if (m_nCode == 0) {
        if (m_strValue == "VERTEX") {
            m_bAcceptVertex = true;
            m_pt = CPt2D<double>(0, 0);
            return;
        }
        m_nEntity = ST_NONE;
        m_bAcceptVertex = false;
        // A mesh's vertices are points in space and its faces records of
        // indices: no outline.
        if (m_bMesh) {
            PassOver("POLYLINE mesh");
            return;
        }
        if (!output || m_vVertex.size() < 2) return;
        if (m_vVertex.front() == m_vVertex.back()) {
            m_vVertex.pop_back();
            m_bClosed = true;
        }
        CShape* s = nullptr;
        if (m_vBulge.empty()) {
            if (TakePoints(static_cast<double>(m_vVertex.size())))
                s = new CPolyDisp(m_vVertex, m_bClosed, LookupColor(), true);
        } else {
            m_vBulge.resize(m_vVertex.size(), 0.0);
            if (!m_bClosed) m_vBulge.back() = 0;
            if (TakePoints(BulgePolylinePoints(m_vVertex, m_vBulge)))
                s = new CPolyDisp(m_vVertex, m_vBulge, m_bClosed, LookupColor(), true);
        }
        // Counted already: in another plane a polyline only loses its bulges.
        if (s && (s = InPlane(s)) != nullptr) Append(output, s);
        return;
    }
    // The plane is the polyline's own, not a vertex's.
    if ((m_nCode == 30 || m_nCode == 38 || m_nCode >= 210) &&
        (m_nEntity == ST_LWPOLYLINE || !m_bAcceptVertex))
        Read_Plane(m_nEntity == ST_LWPOLYLINE ? 38 : 30);
    if (m_nCode == 70) {
        if (ToInt(m_strValue, &n)) {
            if (m_nEntity == ST_POLYLINE && m_bAcceptVertex) {
                // Vertex flags say how a vertex was made (fitting, 3D,
                // mesh), never that the polyline closes; 64 and 128 mark
                // the vertices and face records of a mesh.
                if (n & (64 | 128)) m_bMesh = true;
            } else {
                // Bit 1 closes; the others are linetype generation (128),
                // 3D (8), fitting (2, 4), and meshes (16, 64).
                m_bClosed = (n & 1) != 0;
                if (m_nEntity == ST_POLYLINE && (n & (16 | 64))) m_bMesh = true;
                // A 3D polyline's vertices are world points, in no plane.
                m_bPoly3D = m_nEntity == ST_POLYLINE && (n & 8) != 0;
            }
        }
        return;
    }
    if (!m_bAcceptVertex) return;
    switch (m_nCode) {
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        m_vVertex.push_back(m_pt);
        break;
    case 42:
        // A bulge before any vertex has no vertex to belong to.
        if (m_vVertex.size() > m_vBulge.size()) {
            m_vBulge.resize(m_vVertex.size(), 0.0);
            m_vBulge.back() = ToDouble(m_strValue, &v) ? v : 0.0;
        }
        break;
    default: break;
    }
}

void CDxf::Read_TEXT(std::vector<CShape*>* output)
{
    double v = 0;
    int n = 0;
    switch (m_nCode) {
    case 1: m_strText = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 40:
        if (ToInt(m_strValue, &n)) m_font.pointSize = n;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) {
            const double size = std::trunc(v * m_font.pointSize);
            if (std::fabs(size) < static_cast<double>(std::numeric_limits<int32_t>::max()))
                m_font.pointSize = static_cast<int32_t>(size);
        }
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dRotation = v * kPi / 180;
        break;
    case 0: {
        m_nEntity = ST_NONE;
        if (!output || m_strText.empty()) break;
        bool underline = false;
        Decode(m_strText, &m_strText, false);
        m_strText = detail::DxfTextCodes(m_strText, &underline);
        // Escapes of nothing and underline marks alone show nothing, and no
        // writer would write such a text back.
        if (m_strText.empty()) break;
        if (underline) m_font.underline = 1;
        // A height below one point cannot be drawn or measured.
        if (m_font.pointSize < 1) m_font.pointSize = 1;
        // Measured as soon as it is made: counted first.
        if (!TakePoints(static_cast<double>(m_strText.size()) * kGlyphPoints)) break;
        CPt2D<double> offset(0, -0.5 * m_font.pointSize);
        offset.Rotate(m_dRotation, CPt2D<double>(0, 0));
        CPt2D<double> ref(m_pt.x + offset.x, m_pt.y + offset.y);
        double angle = m_dRotation;
        EHorAlign h = HA_LEFT;
        EVerAlign va = VA_CENTER;
        SAffine plane;
        if (PlaneOf(m_ext, m_strElevation, &plane)) MapLabel(plane, &ref, &angle, &h, &va);
        Append(output, new CTextDisp(wxString::FromUTF8(m_strText.data(), m_strText.size()), ref, angle, h,
                                     va, m_font, LookupColor(), true));
        break;
    }
    default: Read_Plane(30); break;
    }
}

void CDxf::Read_INSERT(std::vector<CShape*>* output)
{
    double v = 0;
    int n = 0;
    switch (m_nCode) {
    case 2: m_strBlock = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) m_pt.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) m_pt.y = -v;
        break;
    case 41:
        if (ToDouble(m_strValue, &v)) m_dScaleX = v;
        break;
    case 42:
        if (ToDouble(m_strValue, &v)) m_dScaleY = v;
        break;
    case 50:
        if (ToDouble(m_strValue, &v)) m_dRotation = v * kPi / 180;
        break;
    case 70:
        if (ToInt(m_strValue, &n)) m_nColumns = n;
        break;
    case 71:
        if (ToInt(m_strValue, &n)) m_nRows = n;
        break;
    case 44:
        if (ToDouble(m_strValue, &v)) m_dColumnSpacing = v;
        break;
    case 45:
        if (ToDouble(m_strValue, &v)) m_dRowSpacing = v;
        break;
    case 0:
        m_nEntity = ST_NONE;
        if (output && !m_bTooMany) Insert(output);
        break;
    default: Read_Plane(30); break;
    }
}

void CDxf::Read_Plane(int elevationCode)
{
    double v = 0;
    if (m_nCode == 210 || m_nCode == 220 || m_nCode == 230) {
        if (ToDouble(m_strValue, &v)) m_ext[(m_nCode - 210) / 10] = v;
    } else if (m_nCode == elevationCode) {
        m_strElevation = m_strValue;
    }
}

double CDxf::Elevation() const
{
    double v = 0;
    return !m_strElevation.empty() && ToDouble(m_strElevation, &v) ? v : 0.0;
}

CShape* CDxf::InPlane(CShape* s)
{
    SAffine plane;
    if (m_bPoly3D || !PlaneOf(m_ext, m_strElevation, &plane)) return s;
    // Asked before the points are made; counted when the shape is appended.
    const auto fits = [this](const CShape&, double n) {
        if (n <= static_cast<double>(m_nPointLimit - m_nPoints)) return true;
        m_bTooMany = true;
        if (m_nTooMany == kStepNone) m_nTooMany = m_nStage;
        return false;
    };
    std::vector<CShape*> one(1, s);
    if (MapShapes(&one, plane, fits)) return one[0];
    delete one[0];
    return nullptr;
}

void CDxf::Insert(std::vector<CShape*>* output)
{
    SPlacement place;
    place.pt = m_pt;
    place.scaleX = m_dScaleX;
    place.scaleY = m_dScaleY;
    place.rotation = m_dRotation;
    place.columns = m_nColumns;
    place.rows = m_nRows;
    place.columnSpacing = m_dColumnSpacing;
    place.rowSpacing = m_dRowSpacing;
    std::copy(m_ext, m_ext + 3, place.ext);
    if (!OwnPlane(m_ext)) place.z = Elevation();
    const size_t b = static_cast<size_t>(Find_BLOCK(m_strBlock));
    if (b < m_vBlock.size() && m_vBlockDone[b]) {
        if (m_vBlock[b].group) PlaceCopies(place, *m_vBlock[b].group, output);
        return;
    }
    if (!TakePoints(1)) return;
    m_vInsert.emplace_back();
    SInsert& in = m_vInsert.back();
    in.block = m_strBlock;
    in.owner = output == m_pCaller || m_vBlock.empty() ? kCallerList : m_vBlock.size() - 1;
    in.at = output->size();
    in.place = place;
}

bool CDxf::PlaceCopies(const SPlacement& in, const CGroupDisp& group, std::vector<CShape*>* out)
{
    if (m_bTooMany) return false;
    if (group.m_vShape.empty()) return true;
    // One copy a cell of the columns and rows, counted before any is made
    // (a few bytes can ask for a billion). A direction of no spacing holds
    // one copy, as other readers take it.
    const int columns = in.columns > 1 && in.columnSpacing != 0 ? in.columns : 1;
    const int rows = in.rows > 1 && in.rowSpacing != 0 ? in.rows : 1;
    const double cells = static_cast<double>(columns) * rows;
    const size_t size = group.m_vShape.size();
    // Nested inserts multiply: stop before the shapes could exhaust memory.
    if (cells * static_cast<double>(size) > static_cast<double>(kMaxInsertShapes - m_nInserted)) {
        m_bTooMany = true;
        return false;
    }
    SAffine plane;
    const bool inPlane = !OwnPlane(in.ext) && PlaneOf(in.ext, in.z, &plane);
    const double points = MadePoints(group);
    const bool scaled = in.scaleX != 1 || in.scaleY != 1;
    // Scaling, and placing in another plane, measures every label again.
    const double measures = (scaled ? 1.0 : 0.0) + (inPlane ? 1.0 : 0.0);
    if (!TakePoints(points + (measures > 0 ? measures * kTextPoints * Labels(group) : 0.0))) return false;
    m_nInserted += size;
    auto* clone = static_cast<CGroupDisp*>(group.Clone());
    // Curves that become points are counted as they are made.
    double taken = 0;
    const auto take = [this, &taken](const CShape& was, double n) {
        const double more = n - MadePoints(was);
        if (more <= 0) return true;
        taken += more;
        return TakePoints(more);
    };
    if (scaled) {
        if (!ScaleInsertCopy(clone, in.scaleX, in.scaleY, take)) {
            delete clone;
            return false;
        }
        // A circle scaled up is drawn with more points (where the read
        // draws it).
        const double drawn = MadePoints(*clone);
        if (drawn > points + taken && !TakePoints(drawn - points - taken)) {
            delete clone;
            return false;
        }
    }
    if (in.rotation != 0) clone->Rotate(in.rotation, CPt2D<double>(0, 0));
    if (in.pt.x != 0 || in.pt.y != 0) clone->Offset(in.pt);
    if (inPlane) {
        // A circle becomes an ellipse, drawn with its points.
        const double before = MadePoints(*clone);
        taken = 0;
        if (!MapShapes(&clone->m_vShape, plane, take)) {
            delete clone;
            return false;
        }
        const double drawn = MadePoints(*clone);
        if (drawn > before + taken && !TakePoints(drawn - before - taken)) {
            delete clone;
            return false;
        }
    }
    out->insert(out->end(), clone->m_vShape.begin(), clone->m_vShape.end());
    if (cells > 1) {
        // The other cells are copies of the first, moved along the
        // insert's own axes, turned and in its plane as the copy is.
        bool ok = TakePoints((cells - 1) * MadePoints(*clone));
        if (ok) m_nInserted += static_cast<size_t>(cells - 1) * size;
        for (int r = 0; r < rows && ok; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (r == 0 && c == 0) continue;
                CPt2D<double> d(c * in.columnSpacing, -r * in.rowSpacing);
                if (in.rotation != 0) d.Rotate(in.rotation, CPt2D<double>(0, 0));
                if (inPlane) d = plane.Linear(d);
                auto* cell = static_cast<CGroupDisp*>(clone->Clone());
                cell->Offset(d);
                out->insert(out->end(), cell->m_vShape.begin(), cell->m_vShape.end());
                cell->Detach();
                delete cell;
            }
        }
        if (!ok) {
            clone->Detach();
            delete clone;
            return false;
        }
    }
    clone->Detach();
    delete clone;
    return true;
}

bool CDxf::SpliceCopies(std::vector<CShape*>* list, size_t from, size_t to, const std::vector<size_t>& target,
                        const std::vector<char>& onPath)
{
    std::vector<CShape*> made;
    made.reserve(list->size());
    size_t next = 0;
    bool ok = true;
    for (size_t k = from; k < to && ok; ++k) {
        const SInsert& in = m_vInsert[k];
        for (; next < in.at && next < list->size(); ++next) made.push_back((*list)[next]);
        const size_t b = target[k];
        if (b < m_vBlock.size() && onPath[b]) {
            ++m_nCyclic;
        } else if (b < m_vBlock.size()) {
            if (m_vBlock[b].group) ok = PlaceCopies(in.place, *m_vBlock[b].group, &made);
        } else if (m_emptyBlocks.count(in.block) == 0) {
            const auto it = m_missingBlocks.find(in.block);
            if (it != m_missingBlocks.end())
                ++it->second;
            else if (m_missingBlocks.size() < kPassedKinds)
                m_missingBlocks.emplace(in.block, 1);
            else
                ++m_nMissingOther;
        }
    }
    made.insert(made.end(), list->begin() + static_cast<std::ptrdiff_t>(next), list->end());
    list->swap(made);
    return ok;
}

bool CDxf::PlaceInserts(bool connect, bool close)
{
    if (m_vInsert.empty()) return true;
    // The blocks' inserts first, each block's together in the file's
    // order, then the caller's (as the usual order of sections has them).
    const auto ofBlock = [](const SInsert& in) { return in.owner != kCallerList; };
    if (!std::is_partitioned(m_vInsert.begin(), m_vInsert.end(), ofBlock))
        std::stable_partition(m_vInsert.begin(), m_vInsert.end(), ofBlock);
    const size_t blocks = m_vBlock.size();
    std::vector<size_t> from(blocks, 0), to(blocks, 0), target(m_vInsert.size());
    size_t callers = 0;
    for (size_t k = 0; k < m_vInsert.size(); ++k)
        target[k] = static_cast<size_t>(Find_BLOCK(m_vInsert[k].block));
    for (size_t k = 0; k < m_vInsert.size(); ++k) {
        const size_t b = m_vInsert[k].owner;
        if (b == kCallerList) break;
        if (to[b] == 0) from[b] = k;
        to[b] = k + 1;
        callers = k + 1;
    }
    // A block is complete once the blocks it inserts are: a walk down the
    // inserts, with its path on a stack of its own (the file chooses how
    // deep it goes). An insert of a block on the path would be a cycle.
    enum : char { WAITING = 0, ON_PATH = 1, DONE = 2 };
    std::vector<char> state(blocks, DONE), onPath(blocks, 0);
    for (size_t b = 0; b < blocks; ++b)
        if (to[b] > 0) state[b] = WAITING;
    std::vector<std::pair<size_t, size_t>> path; // block, its next insert to follow
    for (size_t root = 0; root < blocks; ++root) {
        if (state[root] != WAITING) continue;
        path.emplace_back(root, from[root]);
        state[root] = ON_PATH;
        onPath[root] = 1;
        while (!path.empty()) {
            const size_t b = path.back().first;
            if (path.back().second < to[b]) {
                const size_t t = target[path.back().second++];
                if (t < blocks && state[t] == WAITING) {
                    path.emplace_back(t, from[t]);
                    state[t] = ON_PATH;
                    onPath[t] = 1;
                }
                continue;
            }
            std::vector<CShape*>& list = m_vBlock[b].group->m_vShape;
            if (!SpliceCopies(&list, from[b], to[b], target, onPath)) return false;
            // What the block's end does for a block that waited for none.
            const SBlock& block = m_vBlock[b];
            if (!list.empty()) {
                if (connect) ConnectSegment(&list);
                if (close) ClosePolyline(&list);
                if (block.base.x != 0 || block.base.y != 0)
                    block.group->Offset(CPt2D<double>(-block.base.x, -block.base.y));
            }
            state[b] = DONE;
            onPath[b] = 0;
            path.pop_back();
        }
    }
    if (!SpliceCopies(m_pCaller, callers, m_vInsert.size(), target, onPath)) return false;
    m_vInsert.clear();
    m_vInsert.shrink_to_fit();
    // Blocks that hold nothing once placed are dropped, as an empty block
    // is at its end.
    const auto empty = std::remove_if(m_vBlock.begin(), m_vBlock.end(),
                                      [](const SBlock& b) { return !b.group || b.group->m_vShape.empty(); });
    if (empty != m_vBlock.end()) {
        m_vBlock.erase(empty, m_vBlock.end());
        m_blockIndex.clear();
        m_nBlockIndexed = 0;
    }
    return true;
}

void CDxf::Read_Unsupport()
{
    if (m_nCode == 0) m_nEntity = ST_NONE;
}

void CDxf::Read_LAYER()
{
    int n = 0;
    switch (m_nCode) {
    case 62:
        if (ToInt(m_strValue, &n)) m_nColor = n;
        break;
    case 2:
        Decode(m_strValue, &m_strLayer, false);
        if (m_strLayer != m_strValue) m_decodedLayerNames.emplace(m_strValue, m_strLayer);
        break;
    case 0:
        if (!m_strLayer.empty()) m_vLayer.emplace_back(true, m_nColor, m_strLayer);
        m_nEntity = ST_NONE;
        break;
    default: break;
    }
}

void CDxf::Decode(const std::string& raw, std::string* out, bool layerName) const
{
    // Every entity names its layer: a plain ASCII name is taken as it is.
    const bool plain = std::none_of(raw.begin(), raw.end(), [](char c) {
        return c == '\\' || c == 0 || static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) {
        *out = raw;
        return;
    }
    // The names of the layer table, decoded once when the table was read.
    if (layerName) {
        const auto it = m_decodedLayerNames.find(raw);
        if (it != m_decodedLayerNames.end()) {
            *out = it->second;
            return;
        }
    }
    *out = detail::DxfDecode(raw, static_cast<detail::EDxfCoding>(m_nCoding));
}

void CDxf::Read_HEADER()
{
    if (m_nCode == 9) {
        m_strHeaderVar = m_strValue;
        return;
    }
    if (m_nCode == 1 && m_strHeaderVar == "$ACADVER")
        m_strVersion = m_strValue;
    else if (m_nCode == 3 && m_strHeaderVar == "$DWGCODEPAGE")
        m_strCodePage = m_strValue;
    else
        return;
    m_nCoding = detail::DxfCoding(m_strVersion, m_strCodePage);
}

void CDxf::OpenBlock()
{
    SBlock block;
    block.group = new CGroupDisp();
    block.group->m_color = block.group->m_bkColor = SColor();
    block.group->m_bSolidBK = false;
    block.group->m_nLineWidth = 1;
    block.group->m_nLineStyle = 0;
    block.group->m_nLayer = 0;
    m_vBlock.push_back(std::move(block));
    m_vBlockDone.push_back(0);
    m_nBlockInserts = m_vInsert.size();
    m_pOutput = &m_vBlock.back().group->m_vShape;
    m_bInBlock = true;
    m_bBlockHead = true;
}

void CDxf::Read_BLOCK(bool connect, bool close)
{
    if (m_nEntity != ST_NONE || m_vBlock.empty()) return;
    SBlock& block = m_vBlock.back();
    double v = 0;
    // Name and base point are the BLOCK's own groups, before its first
    // entity: a point of an entity inside must not move the block.
    if (m_nCode != 0 && !m_bBlockHead) return;
    switch (m_nCode) {
    case 2:
    case 3: block.name = m_strValue; break;
    case 10:
        if (ToDouble(m_strValue, &v)) block.base.x = v;
        break;
    case 20:
        if (ToDouble(m_strValue, &v)) block.base.y = -v;
        break;
    case 0:
        m_bBlockHead = false;
        if (m_strValue != "ENDBLK") break;
        // A block that inserts others is joined, closed and moved to its
        // base point once they are placed (PlaceInserts).
        if (!block.name.empty() && block.group &&
            (!block.group->m_vShape.empty() || m_vInsert.size() > m_nBlockInserts)) {
            if (m_vInsert.size() == m_nBlockInserts) {
                if (connect) ConnectSegment(&block.group->m_vShape);
                if (close) ClosePolyline(&block.group->m_vShape);
                if (block.base.x != 0 || block.base.y != 0)
                    block.group->Offset(CPt2D<double>(-block.base.x, -block.base.y));
                m_vBlockDone.back() = 1;
            }
        } else {
            if (!block.name.empty()) m_emptyBlocks.insert(block.name);
            m_vInsert.resize(m_nBlockInserts);
            m_vBlock.pop_back();
            m_vBlockDone.pop_back();
        }
        m_bInBlock = false;
        m_pOutput = nullptr;
        break;
    default: break;
    }
}

void CDxf::StartEntity(const std::string& name)
{
    int state = ST_NONE;
    m_ext[0] = m_ext[1] = 0;
    m_ext[2] = 1;
    m_strElevation.clear();
    m_dMajorZ = 0;
    m_bPoly3D = false;
    if (name == "ARC") {
        state = ST_ARC;
        m_dRadius = m_dStart = m_dEnd = 0;
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "CIRCLE") {
        state = ST_CIRCLE;
        m_dRadius = 0;
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "ELLIPSE") {
        state = ST_ELLIPSE;
        m_dRatio = m_dStart = m_dEnd = 0;
        m_pt = CPt2D<double>(0, 0);
        m_seg = CLine2D<double>();
    } else if (name == "INSERT") {
        state = ST_INSERT;
        m_dRotation = 0;
        m_dScaleX = m_dScaleY = 1.0;
        m_nColumns = m_nRows = 1;
        m_dColumnSpacing = m_dRowSpacing = 0;
        m_strBlock.clear();
        m_pt = CPt2D<double>(0, 0);
    } else if (name == "LINE") {
        state = ST_LINE;
        m_pt = CPt2D<double>(0, 0);
        m_seg = CLine2D<double>();
    } else if (name == "LWPOLYLINE" || name == "POLYLINE") {
        state = name == "LWPOLYLINE" ? ST_LWPOLYLINE : ST_POLYLINE;
        m_bClosed = false;
        m_vVertex.clear();
        m_vBulge.clear();
        m_bAcceptVertex = state == ST_LWPOLYLINE;
        m_bMesh = false;
    } else if (name == "TEXT" || name == "ATTRIB") {
        state = ST_TEXT;
        m_dRotation = 0;
        m_strText.clear();
        m_pt = CPt2D<double>(0, 0);
        m_font.pointSize = 12;
        m_font.underline = 0;
    } else if (!IsFraming(name)) {
        // Whatever the reader does not take is passed over whole, so that
        // none of its groups is taken for the block's or anything else's.
        state = ST_UNSUPPORTED;
        // A polyline's vertices and its end belong to it, not counted apart.
        if (name != "VERTEX" && name != "SEQEND") PassOver(name);
    }
    m_nEntity = state;
}

void CDxf::Dispatch(std::vector<CShape*>* output)
{
    switch (m_nEntity) {
    case ST_ARC: Read_ARC(output); break;
    case ST_CIRCLE: Read_CIRCLE(output); break;
    case ST_ELLIPSE: Read_ELLIPSE(output); break;
    case ST_INSERT: Read_INSERT(output); break;
    case ST_LINE: Read_LINE(output); break;
    case ST_LWPOLYLINE:
    case ST_POLYLINE: Read_LWPOLYLINE(output); break;
    case ST_TEXT: Read_TEXT(output); break;
    case ST_UNSUPPORTED: Read_Unsupport(); break;
    default: break;
    }
}

bool CDxf::Read(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts,
                std::vector<CShape*>* shapes)
{
    if (!path || !shapes) return false;
    std::ifstream in;
    if (!OpenFileStream(in, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CDxf::Read] Failed to open: ", path) << '\n';
        return false;
    }
    // Binary DXF begins with its sentinel; its groups are not text lines.
    static const char kBinary[] = "AutoCAD Binary DXF";
    char head[sizeof kBinary - 1] = {};
    in.read(head, sizeof head);
    if (in.gcount() == static_cast<std::streamsize>(sizeof head) &&
        std::string(head, sizeof head) == kBinary) {
        OutWchar(std::cerr << "[CDxf::Read] Binary DXF is not read, only ASCII DXF: ", path) << '\n';
        return false;
    }
    in.clear();
    in.seekg(0);
    m_vLayer.clear();
    m_vBlock.clear();
    m_passed.clear();
    m_nPassedOther = 0;
    m_vInsert.clear();
    m_vBlockDone.clear();
    m_nBlockInserts = 0;
    m_emptyBlocks.clear();
    m_missingBlocks.clear();
    m_nMissingOther = 0;
    m_nCyclic = 0;
    m_bBlockHead = false;
    m_bMesh = false;
    m_layerIndex.clear();
    m_nLayerIndexed = 0;
    m_blockIndex.clear();
    m_nBlockIndexed = 0;
    m_bLayersGrowOnly = true;
    m_nSection = 0;
    m_nEntity = ST_NONE;
    m_bInBlock = false;
    m_pOutput = nullptr;
    m_nInserted = 0;
    m_bTooMany = false;
    m_nStage = kStepReadPoints;
    m_nTooMany = kStepNone;
    m_nPoints = 0;
    m_strHeaderVar.clear();
    m_strVersion.clear();
    m_strCodePage.clear();
    m_nCoding = detail::DxfCoding(m_strVersion, m_strCodePage);
    m_decodedLayerNames.clear();
    const bool grouped = partsByLayer || groupTexts;
    // Joining turns loose arcs into polylines, grouping every outline into
    // a region: only then do their arcs and circles count as drawn.
    m_bCirclesDrawn = grouped;
    m_bArcsDrawn = grouped || connect;
    m_nPointLimit = grouped ? kMaxGroupedPoints : kMaxReadPoints;
    // Shapes are gathered apart, so that a failed read appends nothing.
    std::vector<CShape*> read;
    m_pCaller = &read;
    bool ended = false;
    std::string codeLine;
    while (!ended && !m_bTooMany && CToken::GetLine(in, &codeLine)) {
        if (!CToken::GetLine(in, &m_strValue)) break;
        if (codeLine.empty() || m_strValue.empty()) continue;
        if (!ToInt(codeLine, &m_nCode)) continue;
        const bool entitySection = m_nSection == 4 || m_nSection == 5;
        bool framing = !entitySection;
        if (entitySection) {
            if (m_nEntity != ST_NONE && m_nEntity != ST_SECTION) {
                int n = 0;
                if (m_nCode == 62 && ToInt(m_strValue, &n)) m_nColor = n;
                if (m_nCode == 8) Decode(m_strValue, &m_strLayer, true);
                if (m_nCode == 0) m_nLayer = Find_LAYER(m_strLayer);
                Dispatch(m_pOutput);
            }
            if (m_nSection == 4 && m_bInBlock) Read_BLOCK(connect, close);
            if (m_nCode == 0 && m_nEntity == ST_NONE) {
                m_nColor = 0;
                m_nLayer = 0;
                if (m_strValue == "BLOCK")
                    OpenBlock();
                else
                    StartEntity(m_strValue);
                framing = m_nEntity == ST_NONE;
            }
            // A section name follows "SECTION" wherever it stands.
            if (m_nEntity == ST_SECTION) framing = true;
        } else if (m_nSection == 1) {
            Read_HEADER();
        } else if (m_nSection == 3) {
            if (m_nEntity == ST_LAYER) Read_LAYER();
            if (m_nCode == 0 && m_strValue == "LAYER") {
                m_strLayer.clear();
                m_nColor = 0;
                m_nEntity = ST_LAYER;
            }
        }
        if (framing) {
            if (m_nCode == 0 && m_strValue == "SECTION") {
                m_nEntity = ST_SECTION;
            } else if (m_nCode == 0 && m_strValue == "ENDSEC") {
                m_nSection = 0;
                m_nEntity = ST_NONE;
            } else if (m_nCode == 2 && m_nEntity == ST_SECTION) {
                const std::string& v = m_strValue;
                m_nSection = v == "HEADER"     ? 1
                             : v == "CLASSES"  ? 2
                             : v == "TABLES"   ? 3
                             : v == "BLOCKS"   ? 4
                             : v == "ENTITIES" ? 5
                             : v == "OBJECTS"  ? 6
                                               : 0;
                m_bInBlock = false;
                m_nEntity = ST_NONE;
                m_pOutput = m_nSection == 5 ? m_pCaller : nullptr;
            }
        }
        if (m_nCode == 0 && m_strValue == "EOF") ended = true;
    }
    // Every block is known now: the inserts are placed.
    if (!m_bTooMany && ended && !PlaceInserts(connect, close)) m_bTooMany = true;
    m_vInsert.clear();
    m_vBlockDone.clear();
    m_emptyBlocks.clear();
    m_pCaller = nullptr;
    m_pOutput = nullptr;
    m_bLayersGrowOnly = false;
    m_layerIndex.clear();
    m_nLayerIndexed = 0;
    m_blockIndex.clear();
    m_nBlockIndexed = 0;
    m_decodedLayerNames.clear();
    if (!m_bTooMany && ended && grouped) {
        // The grouping may run out of points or work halfway: it works on
        // copies of the shapes the list held, so that the list can then be
        // left as it was.
        std::vector<CShape*> work;
        work.reserve(shapes->size() + read.size());
        for (const CShape* s : *shapes) work.push_back(s ? s->Clone() : nullptr);
        work.insert(work.end(), read.begin(), read.end());
        read.clear();
        if (PostProcess(&work, connect, close, partsByLayer, groupTexts)) {
            for (CShape* s : *shapes) delete s;
            shapes->swap(work);
        } else {
            read.swap(work);
            m_bTooMany = true;
        }
    }
    // Joining copies every loose segment of the list, the caller's too, into
    // a piece of points first: counted before anything changes.
    m_nStage = kStepJoinPoints;
    if (!m_bTooMany && ended && !grouped && connect) TakePoints(SegmentPoints(*shapes) + SegmentPoints(read));
    if (m_bTooMany || !ended) {
        // Only the insert that would copy too many shapes ends the read
        // without naming its step.
        std::cerr << (m_bTooMany ? TooManyLine(m_nTooMany == kStepNone ? kStepInserts : m_nTooMany)
                                 : "[CDxf::Read] File length error.\n");
        for (CShape* s : read) delete s;
        return false;
    }
    ReportPassedOver();
    if (!grouped) {
        shapes->insert(shapes->end(), read.begin(), read.end());
        if (connect) ConnectSegment(shapes);
        if (close) ClosePolyline(shapes);
    }
    SetLineWidth(shapes);
    ProcessLayer(&m_vLayer);
    if (shapes->empty()) std::cerr << "[CDxf::Read] The drawing holds nothing the reader takes.\n";
    return !shapes->empty();
}

void CDxf::PassOver(const std::string& kind)
{
    const std::string name = kind.substr(0, kPassedNameLength);
    auto it = m_passed.find(name);
    if (it != m_passed.end())
        ++it->second;
    else if (m_passed.size() < kPassedKinds)
        m_passed.emplace(name, 1);
    else
        ++m_nPassedOther;
}

void CDxf::ReportPassedOver() const
{
    if (m_passed.empty() && m_missingBlocks.empty() && m_nCyclic == 0) return;
    std::string line = "[CDxf::Read] Passed over: ";
    bool first = true;
    const auto add = [&line, &first](size_t n, const std::string& what) {
        line += (first ? "" : ", ") + std::to_string(n) + " " + what;
        first = false;
    };
    for (const auto& [name, n] : m_passed) add(n, name);
    if (m_nPassedOther > 0) add(m_nPassedOther, "of other kinds");
    for (const auto& [name, n] : m_missingBlocks) {
        // The name as the drawing means it, cut where a long one begins
        // (not within a character).
        std::string shown;
        Decode(name, &shown, false);
        if (shown.size() > kPassedNameLength) {
            size_t cut = kPassedNameLength;
            while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
            shown = shown.substr(0, cut) + "...";
        }
        add(n, "INSERT of missing block \"" + shown + "\"");
    }
    if (m_nMissingOther > 0) add(m_nMissingOther, "INSERT of other missing blocks");
    if (m_nCyclic > 0) add(m_nCyclic, "INSERT of a block into itself");
    std::cerr << line << ".\n";
}

bool CDxf::PostProcess(std::vector<CShape*>* shapes, bool connect, bool close, bool partsByLayer,
                       bool groupTexts)
{
    // Regions copy the outlines they are made of: counted before anything
    // changes.
    m_nStage = kStepPartPoints;
    if (!TakePoints(PartPoints(*shapes, connect || close))) return false;
    if (connect) ConnectSegment(shapes);
    if (close) ClosePolyline(shapes);
    double work = kMaxGroupingWork;
    if (partsByLayer && !GenPartAllLayer(shapes, m_vLayer, &work)) {
        m_nTooMany = kStepParts;
        return false;
    }
    if (!partsByLayer) ConvertToPart(shapes, m_vLayer);
    if ((groupTexts || !partsByLayer) && !GroupPartText(shapes, &work)) {
        m_nTooMany = kStepTexts;
        return false;
    }
    return true;
}

const char* CDxf::TooManyLine(int step)
{
    switch (step) {
    case kStepInserts:
        return "[CDxf::Read] Too many entities: the inserts would copy more shapes than the limit.\n";
    case kStepPartPoints:
        return "[CDxf::Read] Too many entities: with the regions of their parts the shapes would make more "
               "points than the limit.\n";
    case kStepJoinPoints:
        return "[CDxf::Read] Too many entities: joining the loose segments would copy more points than the "
               "limit.\n";
    case kStepParts:
        return "[CDxf::Read] Too many entities: nesting the outlines into parts needs more work than the "
               "limit.\n";
    case kStepTexts:
        return "[CDxf::Read] Too many entities: placing the texts in parts needs more work than the limit.\n";
    default:
        return "[CDxf::Read] Too many entities: the shapes read would make more points than the limit.\n";
    }
}

bool CDispMgr::OpenDXF(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts)
{
    CDxf reader;
    Clear(-1);
    if (!reader.Read(path, connect, close, partsByLayer, groupTexts, &m_vShape)) return false;
    m_vLayer = reader.m_vLayer;
    // A line along an axis has a box of no width or no height: it counts all
    // the same; only a shape of no extent at all is passed over.
    CRect<double> box(0, 0, 0, 0);
    bool first = true, finite = true;
    for (const CShape* s : m_vShape)
        if (s) AddToDrawingBox(*s, &box, &first, &finite);
    // The drawing is shown half a unit in (the overlay and its EPS): the
    // canvas holds its extent and that half unit.
    const double w = std::max(0.0, std::trunc(box.right - box.left + 0.5) + 1);
    const double h = std::max(0.0, std::trunc(box.bottom - box.top + 0.5) + 1);
    if (!finite || !std::isfinite(w) || !std::isfinite(h)) {
        OutWchar(std::cerr << "[CDispMgr::OpenDXF] The drawing's extent is not a finite number: ", path)
            << '\n';
        Clear(-1);
        return false;
    }
    const CPt2D<double> d(-box.left, -box.top);
    for (CShape* s : m_vShape) s->Offset(d);
    m_dCanvWidth = w;
    m_dCanvHeight = h;
    m_canvColor = SColor(0, 0, 0);
    return true;
}

} // namespace VOQ
