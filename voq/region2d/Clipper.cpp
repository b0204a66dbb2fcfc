/*
 * Adapts the integer clipping engine to double coordinates: every path is scaled by 10^precision
 * and rounded to engine integers, and results are divided back by the same scale. ClipperD keeps
 * its scaled subject, open and clip paths in Impl across executions; a path with a non-finite or
 * out-of-range coordinate is dropped and marks the clipper failed until Clear. Each Execute hands
 * the stored paths to a fresh engine clipper. InflatePaths scales its delta the same way and grows
 * degenerate closed paths itself, since the engine's offset drops them; SimplifyPaths works on the
 * doubles directly.
 */
#include "voq/region2d/Clipper.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <polyclipping/clipper.hpp>
#include <set>
#include <utility>

namespace VOQ {

namespace {

// The engine takes 62-bit magnitudes (beyond them it refuses the path).
constexpr double kRange = 4.0e18;

// Multiplies |p| times and takes the reciprocal for negative p, so p = -2 gives 1/100; callers
// clamp p first, so at most eight multiplications run.
double Pow10(int p)
{
    double s = 1.0;
    const int k = p < 0 ? -p : p;
    for (int i = 0; i < k; ++i) s *= 10.0;
    return p < 0 ? 1.0 / s : s;
}

// For example 12 becomes 8 and -20 becomes -8.
int HoldPrecision(int p) { return p < -8 ? -8 : (p > 8 ? 8 : p); }

// Scales one path into the engine's integers; false when a coordinate is not
// finite or out of range.
bool ToEngine(const PathD& in, double scale, ClipperLib::Path* out)
{
    out->clear();
    out->reserve(in.size());
    for (const CPt2D<double>& p : in) {
        const double x = std::round(p.x * scale);
        const double y = std::round(p.y * scale);
        // Written as a negated <= so that NaN and infinity, for which every comparison is false,
        // are rejected along with overflowing magnitudes.
        if (!(std::fabs(x) <= kRange) || !(std::fabs(y) <= kRange)) return false;
        out->emplace_back(static_cast<ClipperLib::cInt>(x), static_cast<ClipperLib::cInt>(y));
    }
    return true;
}

// At precision 2 the engine point (1234, -5) comes back as (12.34, -0.05).
void FromEngine(const ClipperLib::Paths& in, double scale, PathsD* out)
{
    out->clear();
    out->reserve(in.size());
    for (const ClipperLib::Path& p : in) {
        PathD q;
        q.reserve(p.size());
        for (const ClipperLib::IntPoint& ip : p)
            q.emplace_back(static_cast<double>(ip.X) / scale, static_cast<double>(ip.Y) / scale);
        out->push_back(std::move(q));
    }
}

// The last enumerator breaks out to the final return so every path returns a value; any value
// outside the listed cases maps there too.
ClipperLib::ClipType EngineClip(ClipType ct)
{
    switch (ct) {
    case ClipType::Intersection: return ClipperLib::ctIntersection;
    case ClipType::Union: return ClipperLib::ctUnion;
    case ClipType::Difference: return ClipperLib::ctDifference;
    case ClipType::Xor: break;
    }
    return ClipperLib::ctXor;
}

ClipperLib::PolyFillType EngineFill(FillRule fr)
{
    switch (fr) {
    case FillRule::EvenOdd: return ClipperLib::pftEvenOdd;
    case FillRule::NonZero: return ClipperLib::pftNonZero;
    case FillRule::Positive: return ClipperLib::pftPositive;
    case FillRule::Negative: break;
    }
    return ClipperLib::pftNegative;
}

ClipperLib::JoinType EngineJoin(JoinType jt)
{
    switch (jt) {
    case JoinType::Square: return ClipperLib::jtSquare;
    case JoinType::Round: return ClipperLib::jtRound;
    case JoinType::Miter: break;
    }
    return ClipperLib::jtMiter;
}

ClipperLib::EndType EngineEnd(EndType et)
{
    switch (et) {
    case EndType::Polygon: return ClipperLib::etClosedPolygon;
    case EndType::Joined: return ClipperLib::etClosedLine;
    case EndType::Butt: return ClipperLib::etOpenButt;
    case EndType::Square: return ClipperLib::etOpenSquare;
    case EndType::Round: break;
    }
    return ClipperLib::etOpenRound;
}

// Distance from p to the line through a and b (to a when they coincide).
double LineDist(const CPt2D<double>& p, const CPt2D<double>& a, const CPt2D<double>& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0) return std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Greedy removal: the set ordered by (distance, index) serves as a priority queue, and prev/next
// link the surviving indices. Removing i changes only the neighbours of a and b, so only their
// distances are recomputed. Example: open path (0,0), (1,0.1), (2,0) with eps 0.5: the middle
// point lies 0.1 from the chord, is removed, and the two ends remain.
PathD SimplifyOne(const PathD& path, double eps, bool closed)
{
    const int n = static_cast<int>(path.size());
    const int keep = closed ? 3 : 2;
    // Too few points or an eps that is not positive, NaN included, returns the path unchanged.
    if (n <= keep || !(eps > 0.0)) return path;
    std::vector<int> prev(n), next(n);
    for (int i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<double> dist(n, 0.0);
    std::set<std::pair<double, int>> queue;
    // The ends of an open path are never queued, so they are never removed and never get their
    // distance recomputed.
    auto movable = [&](int i) { return closed || (i != 0 && i != n - 1); };
    for (int i = 0; i < n; ++i) {
        if (!movable(i)) continue;
        dist[i] = LineDist(path[i], path[prev[i]], path[next[i]]);
        queue.emplace(dist[i], i);
    }
    std::vector<char> alive(n, 1);
    int count = n;
    while (count > keep && !queue.empty()) {
        const auto top = *queue.begin();
        if (!(top.first < eps)) break;
        queue.erase(queue.begin());
        const int i = top.second;
        alive[i] = 0;
        --count;
        const int a = prev[i], b = next[i];
        next[a] = b;
        prev[b] = a;
        for (int j : {a, b}) {
            if (!movable(j)) continue;
            // The old entry must be erased under its old key before dist[j] changes, or it would
            // stay in the set and later be popped with a stale distance.
            queue.erase({dist[j], j});
            dist[j] = LineDist(path[j], path[prev[j]], path[next[j]]);
            queue.emplace(dist[j], j);
        }
    }
    PathD out;
    out.reserve(count);
    for (int i = 0; i < n; ++i)
        if (alive[i]) out.push_back(path[i]);
    return out;
}

// Up to three distinct points of a path: enough to tell a point, a segment
// and a polygon apart.
ClipperLib::Path DistinctHead(const ClipperLib::Path& p)
{
    ClipperLib::Path d;
    for (const ClipperLib::IntPoint& q : p) {
        if (std::find(d.begin(), d.end(), q) != d.end()) continue;
        d.push_back(q);
        if (d.size() == 3) break;
    }
    return d;
}

// A closed path of one or two distinct points grown by d > 0 with square
// joins: the square around the point, or the band around the segment with
// its ends squared off at distance d. The engine's offset drops such paths.
ClipperLib::Path GrowDegenerate(const ClipperLib::Path& d, double delta)
{
    ClipperLib::Path out;
    auto put = [&out](double x, double y) {
        out.emplace_back(static_cast<ClipperLib::cInt>(std::round(x)),
                         static_cast<ClipperLib::cInt>(std::round(y)));
    };
    const double ax = static_cast<double>(d[0].X), ay = static_cast<double>(d[0].Y);
    if (d.size() == 1) {
        const double r = std::ceil(delta);
        put(ax - r, ay - r);
        put(ax + r, ay - r);
        put(ax + r, ay + r);
        put(ax - r, ay + r);
    } else {
        const double bx = static_cast<double>(d[1].X), by = static_cast<double>(d[1].Y);
        const double len = std::hypot(bx - ax, by - ay);
        const double ux = (bx - ax) / len * delta, uy = (by - ay) / len * delta;
        put(ax - ux + uy, ay - uy - ux);
        put(bx + ux + uy, by + uy - ux);
        put(bx + ux - uy, by + uy + ux);
        put(ax - ux - uy, ay - uy + ux);
    }
    // Reversed when needed so that ClipperLib::Orientation reports true, whichever way the corners
    // came out.
    if (!ClipperLib::Orientation(out)) ClipperLib::ReversePath(out);
    return out;
}

} // namespace

int ClipPrecision(double m)
{
    if (!(m > 0.0)) return 2;
    const double l = std::log10(1e12 / m);
    if (!(l < 8.0)) return 8; // also a huge quotient of a tiny m
    if (!(l > -8.0)) return -8;
    // m = 3e5 gives log10(3.33e6) = 6.52, so 6; m = 1e15 gives -3 exactly.
    return static_cast<int>(l); // truncation toward zero
}

// Holds paths already in engine units; failed stays set from any rejected path until Clear.
struct ClipperD::Impl {
    ClipperLib::Paths subj, open, clip;
    bool failed = false;
};

// The scale is computed once from the clamped precision, so every Add and every result uses the
// same factor.
ClipperD::ClipperD(int precision) : m_impl(new Impl), m_prec(HoldPrecision(precision)), m_scale(Pow10(m_prec))
{}

ClipperD::~ClipperD() = default;

void ClipperD::Clear()
{
    m_impl->subj.clear();
    m_impl->open.clear();
    m_impl->clip.clear();
    m_impl->failed = false;
}

// A path that fails to convert is skipped but sets the flag, so the other paths are still stored
// while Execute will refuse. p is reused as a buffer, since ToEngine clears it.
static void AddTo(const PathsD& paths, double scale, ClipperLib::Paths* dst, bool* failed)
{
    ClipperLib::Path p;
    for (const PathD& path : paths) {
        if (!ToEngine(path, scale, &p)) {
            *failed = true;
            continue;
        }
        dst->push_back(p);
    }
}

void ClipperD::AddSubject(const PathsD& paths) { AddTo(paths, m_scale, &m_impl->subj, &m_impl->failed); }
void ClipperD::AddOpenSubject(const PathsD& paths) { AddTo(paths, m_scale, &m_impl->open, &m_impl->failed); }
void ClipperD::AddClip(const PathsD& paths) { AddTo(paths, m_scale, &m_impl->clip, &m_impl->failed); }

bool ClipperD::Execute(ClipType ct, FillRule fr, PathsD& closed)
{
    // The open pieces are computed and then discarded.
    PathsD open;
    return Execute(ct, fr, closed, open);
}

bool ClipperD::Execute(ClipType ct, FillRule fr, PathsD& closed, PathsD& open)
{
    // Clearing first means every false return below leaves both outputs empty.
    closed.clear();
    open.clear();
    if (m_impl->failed) return false;
    try {
        ClipperLib::Clipper c;
        // AddPaths skips degenerate paths by itself; its result says whether
        // it took any.
        bool any = c.AddPaths(m_impl->subj, ClipperLib::ptSubject, true);
        any = c.AddPaths(m_impl->open, ClipperLib::ptSubject, false) || any;
        any = c.AddPaths(m_impl->clip, ClipperLib::ptClip, true) || any;
        // Nothing to clip is an empty result, not a failure (the engine
        // reports it as one).
        if (!any) return true;
        const ClipperLib::PolyFillType f = EngineFill(fr);
        ClipperLib::Paths cl, op;
        // Without open subjects the flat Paths result holds everything; the tree is needed only
        // when open pieces must be returned.
        if (m_impl->open.empty()) {
            if (!c.Execute(EngineClip(ct), cl, f, f)) return false;
        } else {
            // The engine hands open pieces back only through a tree.
            ClipperLib::PolyTree tree;
            if (!c.Execute(EngineClip(ct), tree, f, f)) return false;
            ClipperLib::ClosedPathsFromPolyTree(tree, cl);
            ClipperLib::OpenPathsFromPolyTree(tree, op);
        }
        FromEngine(cl, m_scale, &closed);
        FromEngine(op, m_scale, &open);
        return true;
    } catch (const std::exception&) {
        closed.clear();
        open.clear();
        return false;
    }
}

PathsD InflatePaths(const PathsD& paths, double delta, JoinType jt, EndType et, double miter_limit,
                    int precision, double arc_tolerance)
{
    PathsD out;
    const double scale = Pow10(HoldPrecision(precision));
    const double d = delta * scale;
    // The scaled delta must be finite and at most half the range, so the checks below cannot
    // overflow.
    if (!std::isfinite(d) || std::fabs(d) > kRange / 2) return out;
    ClipperLib::Paths in, extra;
    ClipperLib::Path p;
    for (const PathD& path : paths) {
        if (!ToEngine(path, scale, &p)) return out;
        // Each coordinate plus twice the offset must stay inside the range, so the offset result
        // cannot leave it.
        for (const ClipperLib::IntPoint& ip : p)
            if (std::fabs(static_cast<double>(ip.X)) + 2.0 * std::fabs(d) > kRange ||
                std::fabs(static_cast<double>(ip.Y)) + 2.0 * std::fabs(d) > kRange)
                return out;
        // A closed point or segment still grows outward with square joins:
        // into a square, or a band with square ends.
        if (et == EndType::Polygon && jt != JoinType::Round && !p.empty()) {
            const ClipperLib::Path h = DistinctHead(p);
            if (h.size() < 3) {
                // A grown degenerate path needs an offset of at least one engine unit; smaller or
                // negative offsets leave nothing for it.
                if (d >= 1.0) extra.push_back(GrowDegenerate(h, d));
                continue;
            }
        }
        in.push_back(p);
    }
    try {
        // The arc tolerance is scaled into engine units; a value that is not positive passes 0,
        // leaving the engine's default.
        ClipperLib::ClipperOffset co(miter_limit, arc_tolerance > 0.0 ? arc_tolerance * scale : 0.0);
        co.AddPaths(in, EngineJoin(jt), EngineEnd(et));
        ClipperLib::Paths sol;
        co.Execute(sol, d);
        if (!extra.empty()) {
            ClipperLib::Clipper c;
            c.AddPaths(sol, ClipperLib::ptSubject, true);
            c.AddPaths(extra, ClipperLib::ptSubject, true);
            // The union under nonzero fill merges the grown degenerate shapes with the offset
            // result wherever they overlap.
            c.Execute(ClipperLib::ctUnion, sol, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        }
        FromEngine(sol, scale, &out);
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

// Each path is simplified independently, so the output always has as many paths as the input, in
// the same order.
PathsD SimplifyPaths(const PathsD& paths, double epsilon, bool is_closed_path)
{
    PathsD out;
    out.reserve(paths.size());
    for (const PathD& p : paths) out.push_back(SimplifyOne(p, epsilon, is_closed_path));
    return out;
}

} // namespace VOQ
