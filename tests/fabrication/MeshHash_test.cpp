/*
 * Exercises CMeshHash, which slices a triangle soup into vertical and horizontal sheet sections
 * that interlock through half-depth slots. It covers GenOrtho, GenRadial, the contour counters,
 * slot-point lookup and intersection pairing. Each test builds a Hash from a float soup (a box, a
 * square tube or two open walls) and runs a generator that fills parallel vectors of regions,
 * placement triples and plane values. It then checks slot runs on the rims, counts, areas and rim
 * simplicity. Local helpers shorten the GenOrtho call, find a four-point run on a closed rim in
 * either direction, and test rims for self-crossing. Some tests read public members after a call
 * to check clamping and when the lookup tree exists.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "fabrication/SliceTestUtil.h"
#include "voq/fabrication/MeshHash.h"
#include "voq/geometry2d/RectRot.h"

using VOQ::CMeshHash;
using VOQ::CPt2D;
using VOQ::CPt3D;
using VOQ::CRect;
using VOQ::CRing2D;
using VOQ::CSize3D;

namespace {

// Pi to double precision, used to check clamped angles of pi/4 and the radial hub radius.
constexpr double kPi = 3.14159265358979323846;
using Hash = CMeshHash<float>;
using Rim = std::vector<CPt2D<float>>;

// Outputs of one generator call: vr, vl and vv are the vertical regions, their placement triples
// and plane values, and hr, hl and hv are the same for horizontal regions. va holds the angle of
// each radial vertical piece; GenOrtho is not given it.
struct SOut {
    std::vector<CRing2D<float>> vr, hr;
    std::vector<CPt3D<int>> vl, hl;
    std::vector<float> vv, hv;
    std::vector<double> va;
};

// Passes the sixth GenOrtho argument as 1 and routes all six ortho outputs into o, so tests can
// reuse one SOut across calls.
bool Ortho(Hash& m, bool hollow, int nh, int nv, double a, double wall, double fit,
           const CSize3D<double>& sheet, SOut* o)
{
    return m.GenOrtho(hollow, nh, nv, a, 1, wall, fit, sheet, &o->vr, &o->vl, &o->vv, &o->hr, &o->hl, &o->hv);
}

// Axis-aligned bounding box of a bare rim, used where only the outer rim's extent matters.
CRect<float> RimRect(const Rim& r) { return VOQ::BoundingRect<float>(r.data(), static_cast<int>(r.size())); }

// Whether the four points follow each other on the closed rim, forwards or
// backwards.
bool HasRun(const Rim& rim, const std::vector<CPt2D<float>>& run, float tol = 1e-4f)
{
    const size_t n = rim.size();
    auto near = [&](const CPt2D<float>& a, const CPt2D<float>& b) {
        return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
    };
    // Tries every start vertex in both directions, because neither the rim's starting point nor
    // its winding is fixed. For example, with n = 4, s = 0 and dir = -1, the run is compared
    // against rim[0], rim[3], rim[2] and rim[1].
    for (size_t s = 0; s < n; ++s)
        for (int dir : {1, -1}) {
            bool ok = true;
            for (size_t k = 0; k < run.size() && ok; ++k)
                ok = near(rim[(s + n + dir * static_cast<long>(k)) % n], run[k]);
            if (ok) return true;
        }
    return false;
}

// A 100-unit cube with one slice each way at angle 0 and wall 5. Each section is 100 x 100, and
// each takes a 3-wide slot, the sheet thickness, centred on 50 and reaching half way in from
// opposite sides, so the two pieces interlock.
TEST(MeshHash, OrthoBoxSlotsInterlock)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    ASSERT_TRUE(Ortho(m, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ASSERT_EQ(o.vr.size(), 1u);
    ASSERT_EQ(o.hr.size(), 1u);
    // A z of -1 marks a section placed whole rather than split into pieces.
    EXPECT_EQ(o.vl[0], CPt3D<int>(0, 0, -1));
    EXPECT_EQ(o.hl[0], CPt3D<int>(0, 0, -1));
    // Both planes sit at 50, the middle of the cube's 0..100 extent.
    EXPECT_FLOAT_EQ(o.vv[0], 50);
    EXPECT_FLOAT_EQ(o.hv[0], 50);
    EXPECT_TRUE(HasRun(o.vr[0].ORim(), {{0, 51.5f}, {50, 51.5f}, {50, 48.5f}, {0, 48.5f}}));
    EXPECT_TRUE(HasRun(o.hr[0].ORim(), {{51.5f, 100}, {51.5f, 50}, {48.5f, 50}, {48.5f, 100}}));
    // GenOrtho leaves the slot lookup tree unbuilt.
    EXPECT_EQ(m.m_pKDTree, nullptr);
    slicetest::ExpectClosedSolids(o.vr, 3, "hash_v");
    slicetest::ExpectClosedSolids(o.hr, 3, "hash_h");

    // A negative fit widens both slots to cz + 0.2.
    ASSERT_TRUE(Ortho(m, false, 1, 1, 0, 5, -0.1, CSize3D<double>(200, 200, 3), &o));
    // Each slot edge moves out by 0.1, from 51.5/48.5 to 51.6/48.4, so the slot is 3.2 wide.
    EXPECT_TRUE(HasRun(o.vr[0].ORim(), {{0, 51.6f}, {50, 51.6f}, {50, 48.4f}, {0, 48.4f}}));
    EXPECT_TRUE(HasRun(o.hr[0].ORim(), {{51.6f, 100}, {51.6f, 50}, {48.4f, 50}, {48.4f, 100}}));
}

// A square tube along z: outer square [0, 100]^2, hole [30, 70]^2.
std::vector<float> TubeSoup()
{
    const float o[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const float in[4][2] = {{30, 30}, {70, 30}, {70, 70}, {30, 70}};
    std::vector<float> s;
    // Emits quad a-b-c-d as the triangles a,b,c and a,c,d, appending three floats per vertex.
    auto quad = [&](const float* a, const float* b, const float* c, const float* d) {
        for (const float* p : {a, b, c, a, c, d}) s.insert(s.end(), p, p + 3);
    };
    // For side k and the next corner j, adds the outer wall, the inner wall with reversed vertex
    // order, the top face and the bottom face, so the tube is closed.
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        const float o0[3] = {o[k][0], o[k][1], 0}, o1[3] = {o[j][0], o[j][1], 0};
        const float O0[3] = {o[k][0], o[k][1], 100}, O1[3] = {o[j][0], o[j][1], 100};
        const float i0[3] = {in[k][0], in[k][1], 0}, i1[3] = {in[j][0], in[j][1], 0};
        const float I0[3] = {in[k][0], in[k][1], 100}, I1[3] = {in[j][0], in[j][1], 100};
        quad(o0, o1, O1, O0);
        quad(i1, i0, I0, I1);
        quad(O0, O1, I1, I0);
        quad(i0, i1, o1, o0);
    }
    return s;
}

TEST(MeshHash, SlotIntoTheRimOfAHole)
{
    const auto soup = TubeSoup();
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    ASSERT_TRUE(Ortho(m, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ASSERT_EQ(o.vr.size(), 2u); // the two walls crossed by x = 50
    ASSERT_EQ(o.hr.size(), 1u);
    // The horizontal section keeps the tube's hole as its single inner rim.
    ASSERT_EQ(o.hr[0].CountIRim(), 1);
    // Both walls open their slots at the end nearer the smallest Y; the
    // horizontal region takes the other ends: one in its hole's rim.
    EXPECT_TRUE(HasRun(o.vr[0].ORim(), {{0, 51.5f}, {15, 51.5f}, {15, 48.5f}, {0, 48.5f}}));
    EXPECT_TRUE(HasRun(o.vr[1].ORim(), {{70, 51.5f}, {85, 51.5f}, {85, 48.5f}, {70, 48.5f}}));
    // Each wall band is 30 wide, so each slot covers half of it. The hole-rim slot runs from 30
    // down to 15 and the outer-rim slot from 100 down to 85, meeting the vertical slots that end
    // at 15 and 85.
    EXPECT_TRUE(HasRun(o.hr[0].IRim(0), {{51.5f, 30}, {51.5f, 15}, {48.5f, 15}, {48.5f, 30}}));
    EXPECT_TRUE(HasRun(o.hr[0].ORim(), {{51.5f, 100}, {51.5f, 85}, {48.5f, 85}, {48.5f, 100}}));
    slicetest::ExpectClosedSolids(o.hr, 3, "hash_hole");
}

TEST(MeshHash, OpenSurfaceSectionsGetABandWhateverHollowSays)
{
    // Two walls meeting at a right angle, open at both ends.
    const std::vector<float> soup = {0,   0,   0,   100, 0, 0,   100, 0,   100, 0,   0,   0,
                                     100, 0,   100, 0,   0, 100, 100, 0,   0,   100, 100, 0,
                                     100, 100, 100, 100, 0, 0,   100, 100, 100, 100, 0,   100};
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // The hollow flag is false here, yet the open L-shaped section still becomes a band.
    ASSERT_TRUE(Ortho(m, false, 1, 1, 0, 5, 0, CSize3D<double>(400, 400, 3), &o));
    ASSERT_EQ(o.hr.size(), 1u);
    // A band about 5 wide along the 200 of wall, far less than the
    // triangle of 5000 that the open polyline spans.
    EXPECT_GT(std::fabs(o.hr[0].Area()), 500);
    EXPECT_LT(std::fabs(o.hr[0].Area()), 1100);
}

TEST(MeshHash, InvalidSettingsAndClamping)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // A wall of 0 is refused.
    EXPECT_FALSE(Ortho(m, false, 1, 1, 0, 0, 0, CSize3D<double>(200, 200, 3), &o));
    // A sheet thickness of 0 is refused.
    EXPECT_FALSE(Ortho(m, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 0), &o));
    // The sixth argument, which the Ortho helper fixes at 1, is refused at 0.
    EXPECT_FALSE(m.GenOrtho(false, 1, 1, 0, 0, 5, 0, CSize3D<double>(200, 200, 3), &o.vr, &o.vl, &o.vv, &o.hr,
                            &o.hl, &o.hv));
    // Refused calls leave all six output vectors empty.
    EXPECT_TRUE(o.vr.empty() && o.hr.empty() && o.vl.empty() && o.hl.empty() && o.vv.empty() && o.hv.empty());
    // A default-constructed Hash holds no mesh, so generation is refused.
    Hash empty;
    EXPECT_FALSE(Ortho(empty, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));

    // Slice counts of 0 and -2 both clamp to 1, an angle of 1.0 rad clamps to pi/4, and a fit of
    // 1.8 clamps to 0.49 x thickness 3 = 1.47.
    ASSERT_TRUE(Ortho(m, false, 0, -2, 1.0, 5, 1.8, CSize3D<double>(200, 200, 3), &o));
    EXPECT_EQ(m.m_nHSlice, 1);
    EXPECT_EQ(m.m_nVSlice, 1);
    EXPECT_DOUBLE_EQ(m.m_dAngle, kPi / 4);
    EXPECT_DOUBLE_EQ(m.m_dFit, 0.49 * 3);
    // A negative fit clamps symmetrically: -1.5 becomes -1.47.
    ASSERT_TRUE(Ortho(m, false, 0, 1, 0, 5, -1.5, CSize3D<double>(200, 200, 3), &o));
    EXPECT_DOUBLE_EQ(m.m_dFit, -0.49 * 3);
    // One horizontal plane at mid height.
    ASSERT_EQ(m.m_vHPlane.size(), 1u);
    EXPECT_FLOAT_EQ(m.m_vHPlane[0], 50);
}

TEST(MeshHash, BreakingStaggersByPlaneParity)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 150, 40, 30);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // Horizontal sections are 150 x 40 on a 100 x 60 sheet, so each is split in two. The cut is at
    // 90 on plane 0 and at 75 on plane 1, so the joints of the two planes do not line up.
    ASSERT_TRUE(Ortho(m, false, 2, 1, 0, 5, 0, CSize3D<double>(100, 60, 3), &o));
    ASSERT_EQ(o.hr.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        // hl.x is the plane index. The cut may be either piece's left or right edge, so both are
        // tested.
        const int plane = o.hl[k].x;
        const CRect<float> rc = RimRect(o.hr[k].ORim());
        const float cut = plane == 0 ? 90.0f : 75.0f;
        EXPECT_TRUE(std::fabs(rc.right - cut) < 1e-3 || std::fabs(rc.left - cut) < 1e-3) << k;
        EXPECT_EQ(o.hl[k].y, 0);
    }
    // Pieces come ordered by plane, then by piece index in z.
    EXPECT_EQ(o.hl[0], CPt3D<int>(0, 0, 0));
    EXPECT_EQ(o.hl[1], CPt3D<int>(0, 0, 1));
    EXPECT_EQ(o.hl[2], CPt3D<int>(1, 0, 0));
    EXPECT_EQ(o.hl[3], CPt3D<int>(1, 0, 1));
    // The vertical slice fits and stays undivided.
    ASSERT_EQ(o.vl.size(), 1u);
    EXPECT_EQ(o.vl[0].z, -1);
    slicetest::ExpectClosedSolids(o.hr, 3, "hash_break");
}

TEST(MeshHash, HollowVerticalSliceIsCutThroughItsHole)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // With hollow set, the vertical section comes out as two pieces (z 0 and 1), neither with an
    // inner rim. The horizontal section stays whole (z -1) and gains at least one hole.
    ASSERT_TRUE(Ortho(m, true, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ASSERT_EQ(o.vr.size(), 2u);
    EXPECT_EQ(o.vl[0], CPt3D<int>(0, 0, 0));
    EXPECT_EQ(o.vl[1], CPt3D<int>(0, 0, 1));
    for (const auto& r : o.vr) EXPECT_EQ(r.CountIRim(), 0);
    // The horizontal region is hollowed after slotting.
    ASSERT_EQ(o.hr.size(), 1u);
    EXPECT_EQ(o.hl[0].z, -1);
    EXPECT_GE(o.hr[0].CountIRim(), 1);
    slicetest::ExpectClosedSolids(o.vr, 3, "hash_cut");
}

TEST(MeshHash, RadialHubBand)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    ASSERT_TRUE(m.GenRadial(false, 1, 6, 0, 1, 5, 0, CSize3D<double>(400, 400, 3), CPt2D<double>(50, 50),
                            &o.vr, &o.vl, &o.vv, &o.va, &o.hr, &o.hl, &o.hv));
    // Expected hub radius; every vertical piece must stop this far from the centre along its
    // slice.
    const double r0 = 21.6 / kPi;
    ASSERT_EQ(o.vr.size(), o.va.size());
    // Six slices at 3 thickness on a 400 x 400 sheet; va gives each piece the angle of its slice.
    ASSERT_EQ(o.vr.size(), 12u); // each of the 6 slices loses its middle
    int touching = 0;
    for (size_t k = 0; k < o.vr.size(); ++k) {
        const double t = o.va[k];
        // The centre (50, 50) rotated by the slice angle t, x cos t - y sin t, gives its position
        // along the slice. For example, it is 0 at t = pi/4.
        const double wc = 50 * std::cos(t) - 50 * std::sin(t);
        const CRect<float> rc = o.vr[k].BoundingRect();
        // Each piece must lie wholly on one side of the hub gap [wc - r0, wc + r0]. touching
        // counts pieces whose edge lands exactly on the gap, and at least one must.
        const bool left = rc.right <= wc - r0 + 1e-3, right = rc.left >= wc + r0 - 1e-3;
        EXPECT_TRUE(left || right) << k;
        touching += std::fabs(rc.right - (wc - r0)) < 1e-3 || std::fabs(rc.left - (wc + r0)) < 1e-3;
    }
    EXPECT_GT(touching, 0);
    // Vertical pieces open their slots on the hub cut (unmatched), so the
    // horizontal square takes a slot from its outline at each of the twelve
    // crossings.
    const float hub = static_cast<float>(50 - r0), mid = hub / 2;
    EXPECT_TRUE(HasRun(o.vr[0].ORim(), {{hub, 51.5f}, {mid, 51.5f}, {mid, 48.5f}, {hub, 48.5f}}, 1e-3f));
    ASSERT_EQ(o.hr.size(), 1u);
    // 52 = 4 square corners + 12 slots x 4 points each.
    EXPECT_EQ(o.hr[0].ORim().size(), 52u);
    // The matching slot enters from the top edge y = 100, with the same depth mid.
    EXPECT_TRUE(
        HasRun(o.hr[0].ORim(), {{48.5f, 100}, {48.5f, 100 - mid}, {51.5f, 100 - mid}, {51.5f, 100}}, 1e-3f));
    slicetest::ExpectClosedSolids(o.vr, 3, "hash_radial_v");
    slicetest::ExpectClosedSolids(o.hr, 3, "hash_radial_h");
}

TEST(MeshHash, ContoursAndSlotLookup)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    std::vector<std::vector<CPt3D<float>>> out;
    // Zero counts for every plane direction give 0 contours and leave out empty.
    EXPECT_EQ(m.ContourOrtho(0, 0, 0, 0, &out), 0);
    EXPECT_TRUE(out.empty());
    // The returned count equals the plane total 2 + 1 + 3 = 6, as each plane through the cube
    // yields one loop. Likewise, 1 + 4 = 5 for the radial call.
    EXPECT_EQ(m.ContourOrtho(2, 1, 3, 0, &out), 6);
    EXPECT_EQ(m.ContourRadial(1, 4, 0, CPt2D<double>(50, 50), &out), 5);
    Hash empty;
    EXPECT_EQ(empty.ContourOrtho(2, 2, 2, 0, &out), 0);

    // The sheet is set directly, since no generator ran; with no slot points the lookup fails and
    // builds no tree.
    m.m_szSheet = CSize3D<double>(100, 100, 3);
    EXPECT_EQ(m.FindSurfIntsec(CPt3D<float>(0, 0, 0)), -1);
    EXPECT_EQ(m.m_pKDTree, nullptr);
    m.m_vSlotPt = {{0, 0, 0}, {10, 0, 0}};
    // A query 0.02 from slot point 1 finds it while one 0.0301 away does not, so with this sheet
    // the match distance lies between the two.
    EXPECT_EQ(m.FindSurfIntsec(CPt3D<float>(10, 0.02f, 0)), 1);
    EXPECT_EQ(m.FindSurfIntsec(CPt3D<float>(10, 0.0301f, 0)), -1);
    // The first lookup with slot points builds the tree.
    ASSERT_NE(m.m_pKDTree, nullptr);
    // Copies never share the tree.
    Hash copy(m);
    EXPECT_EQ(copy.m_pKDTree, nullptr);
    // Slot points are not carried over by the copy either.
    EXPECT_TRUE(copy.m_vSlotPt.empty());
    Hash assigned;
    assigned = m;
    EXPECT_EQ(assigned.m_pKDTree, nullptr);
    // Assignment still copies the mesh.
    EXPECT_FALSE(assigned.IsEmpty());
    // Reset drops both the tree and the slot points.
    m.Reset();
    EXPECT_EQ(m.m_pKDTree, nullptr);
    EXPECT_TRUE(m.m_vSlotPt.empty());
}

// Whether two segments share a point (touching and collinear overlap count).
bool SegmentsMeet(const CPt2D<float>& a, const CPt2D<float>& b, const CPt2D<float>& c, const CPt2D<float>& d)
{
    // Sign of the cross product (q - p) x (r - p), computed in double from the float inputs.
    auto orient = [](const CPt2D<float>& p, const CPt2D<float>& q, const CPt2D<float>& r) {
        const double v =
            (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
        return (v > 0) - (v < 0);
    };
    auto within = [](const CPt2D<float>& p, const CPt2D<float>& q, const CPt2D<float>& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // Proper crossing: each segment's ends fall on different sides of the other.
    if (o1 != o2 && o3 != o4) return true;
    // Otherwise the segments meet only if an end collinear with the other segment lies within that
    // segment's bounding box.
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
           (o4 == 0 && within(c, d, b));
}

// Whether the closed rim is a simple polygon: no two edges that do not follow
// each other meet.
bool IsSimple(const Rim& r)
{
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // Edge 0 and the last edge share vertex 0, so they are adjacent and skipped. Starting
            // j at i + 2 skips the edge that follows i.
            if (i == 0 && j == n - 1) continue;
            if (SegmentsMeet(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return false;
        }
    return true;
}

// Checks the outer rim and every inner rim of each region, tagging any failure with the case name
// and region index.
void ExpectSimpleRims(const std::vector<CRing2D<float>>& regions, const char* tag)
{
    for (size_t k = 0; k < regions.size(); ++k) {
        EXPECT_TRUE(IsSimple(regions[k].ORim())) << tag << " " << k;
        for (int h = 0; h < regions[k].CountIRim(); ++h)
            EXPECT_TRUE(IsSimple(regions[k].IRim(h))) << tag << " " << k;
    }
}

// A slot whose two face crossings lie on one rim edge must be spliced in the
// order that walks along that edge, or the rim folds back over itself (the
// runs above match either way round).
TEST(MeshHash, SlotsKeepEveryRimSimple)
{
    const auto box = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(box.data(), static_cast<int>(box.size()));
    SOut o;
    ASSERT_TRUE(Ortho(m, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ExpectSimpleRims(o.vr, "ortho v");
    ExpectSimpleRims(o.hr, "ortho h");
    ASSERT_EQ(o.hr.size(), 1u);
    ASSERT_EQ(o.vr.size(), 1u);
    // Each 100 x 100 section loses one slot 3 wide and 50 deep: 10000 - 150 = 9850.
    EXPECT_NEAR(std::fabs(o.hr[0].Area()), 10000 - 3 * 50, 1e-2);
    EXPECT_NEAR(std::fabs(o.vr[0].Area()), 10000 - 3 * 50, 1e-2);

    ASSERT_TRUE(m.GenRadial(false, 1, 6, 0, 1, 5, 0, CSize3D<double>(400, 400, 3), CPt2D<double>(50, 50),
                            &o.vr, &o.vl, &o.vv, &o.va, &o.hr, &o.hl, &o.hv));
    ExpectSimpleRims(o.hr, "radial h");
    // Five slices turned by 0.3 about an off-centre hub place slot crossings at uneven points on
    // the square's edges.
    ASSERT_TRUE(m.GenRadial(false, 1, 5, 0.3, 1, 5, 0, CSize3D<double>(400, 400, 3), CPt2D<double>(40, 55),
                            &o.vr, &o.vl, &o.vv, &o.va, &o.hr, &o.hl, &o.hv));
    ExpectSimpleRims(o.hr, "radial h off centre");

    // A long box: its sections have no vertex near the slot, so both face
    // crossings fall on one edge.
    const auto slab = slicetest::BoxSoup(0, 0, 0, 150, 40, 30);
    Hash l(slab.data(), static_cast<int>(slab.size()));
    ASSERT_TRUE(Ortho(l, false, 2, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ExpectSimpleRims(o.hr, "slab h");

    const auto tube = TubeSoup();
    Hash t(tube.data(), static_cast<int>(tube.size()));
    ASSERT_TRUE(Ortho(t, false, 1, 1, 0, 5, 0, CSize3D<double>(200, 200, 3), &o));
    ExpectSimpleRims(o.hr, "tube h");
    ExpectSimpleRims(o.vr, "tube v");
}

TEST(MeshHash, PairIntsecMatchesByRimAndParity)
{
    const CPt2D<float> sq[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CRing2D<float> rg(sq, 4);
    Hash m;
    using X = VOQ::SIntsec<float>;
    // Both lists give points on edge 3 (x = 0) and edge 1 (x = 10) of the square. The call pairs
    // 2, keeps the first two mid entries in that edge order, and discards nothing.
    std::vector<X> face = {X(-1, 3, {0, 6}), X(-1, 1, {10, 6})};
    std::vector<X> mid = {X(-1, 3, {0, 5}), X(-1, 1, {10, 5}), X(0, 0, {5, 5})};
    std::vector<X> discard;
    EXPECT_EQ(m.PairIntsec(rg, &face, &mid, &discard), 2);
    ASSERT_EQ(face.size(), 2u);
    EXPECT_EQ(mid[0].nEdge, 3);
    EXPECT_EQ(mid[1].nEdge, 1);
    EXPECT_TRUE(discard.empty());
}

} // namespace

TEST(MeshHash, RadialRefusesAndClampsAsOrthoDoes)
{
    const auto soup = slicetest::BoxSoup(0, 0, 0, 100, 100, 100);
    Hash m(soup.data(), static_cast<int>(soup.size()));
    SOut o;
    // Pre-filled va and vv show that a refused radial call clears outputs that were not empty on
    // entry.
    o.va = {1.0, 2.0};
    o.vv = {1.0f};
    EXPECT_FALSE(m.GenRadial(false, 1, 6, 0, 1, 0, 0, CSize3D<double>(400, 400, 3), CPt2D<double>(50, 50),
                             &o.vr, &o.vl, &o.vv, &o.va, &o.hr, &o.hl, &o.hv));
    EXPECT_TRUE(o.va.empty() && o.vv.empty());
    // Hollow on, 0 horizontal slices, angle -2.0 and fit 2: the count clamps to 1, the angle to
    // -pi/4 and the fit to 0.49 x 3 = 1.47, while the centre is kept as given.
    ASSERT_TRUE(m.GenRadial(true, 0, 6, -2.0, 1, 5, 2, CSize3D<double>(400, 400, 3), CPt2D<double>(50, 40),
                            &o.vr, &o.vl, &o.vv, &o.va, &o.hr, &o.hl, &o.hv));
    EXPECT_TRUE(m.m_bRadial);
    EXPECT_TRUE(m.m_bHollow);
    EXPECT_EQ(m.m_nHSlice, 1);
    EXPECT_DOUBLE_EQ(m.m_dAngle, -kPi / 4);
    EXPECT_DOUBLE_EQ(m.m_dFit, 0.49 * 3);
    EXPECT_EQ(m.m_ptCenter, CPt2D<double>(50, 40));
    EXPECT_EQ(o.vr.size(), o.va.size());
    EXPECT_FALSE(o.va.empty());
}
