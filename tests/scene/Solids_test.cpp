/*
 * Tests the solid primitives box, pipe, pyramid, frustum, sphere, torus and lego. It checks their
 * stored parameters and glPara packing, their OBJ, DXF and STL output, triangle and feedback
 * record counts, how unusable parameters are handled, and offset, rescale and rotate edits.
 * Capture runs a writer into a temporary file and returns the bytes, and Lines filters that text
 * by line prefix. Feedback draws a solid through CVertexFB with identity matrices and counts the
 * records it produces. Rebuilt makes a fresh solid from a solid's current parameters, so an edited
 * solid can be compared with one built from scratch.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/scene/GlCube.h"
#include "voq/scene/GlLego.h"
#include "voq/scene/GlSided.h"
#include "voq/scene/GlSphere.h"
#include "voq/scene/VertexFB.h"

using namespace VOQ;
using P = CPt3D<float>;

namespace {

// Runs a writer into a temporary file and answers its text.
template <class F> std::string Capture(F write)
{
    // mkstemp only reserves a unique name. The descriptor is closed because the writer reopens the
    // file by name.
    char name[] = "/tmp/voq_solidXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        // The inner scope closes the ofstream, so everything written is flushed before the file is
        // read back.
        std::ofstream out(name, std::ios::binary);
        write(out);
    }
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(name);
    return ss.str();
}

std::vector<std::string> Lines(const std::string& s, const char* prefix = nullptr)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line)) {
        // rfind(prefix, 0) == 0 tests for a prefix; a null prefix keeps every line.
        if (!prefix || line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
}

void ExpectBox(const CCube<float>& b, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // The CCube fields map to corners as left, top, front = x0, y0, z0 and right, bottom, back =
    // x1, y1, z1.
    EXPECT_NEAR(b.left, x0, 1e-4);
    EXPECT_NEAR(b.top, y0, 1e-4);
    EXPECT_NEAR(b.front, z0, 1e-4);
    EXPECT_NEAR(b.right, x1, 1e-4);
    EXPECT_NEAR(b.bottom, y1, 1e-4);
    EXPECT_NEAR(b.back, z1, 1e-4);
}

// Counts the records of a feedback buffer by token.
void CountRecords(const std::vector<float>& buf, int* lines, int* polys)
{
    *lines = *polys = 0;
    size_t k = 0;
    while (k < buf.size()) {
        // A line record is 15 floats: the token plus two vertices of seven floats each.
        if (buf[k] == 1794) {
            ++*lines;
            k += 15;
        } else if (buf[k] == 1795) {
            ++*polys;
            k += 2 + 7 * size_t(buf[k + 1]);
        } else {
            // An unknown token stops the walk, because the record lengths after it can no longer
            // be trusted.
            ADD_FAILURE() << "bad token " << buf[k];
            return;
        }
    }
    // k must land exactly on the end, so a truncated last record fails the test.
    EXPECT_EQ(k, buf.size());
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// With identity matrices and this 100 by 100 viewport, a coordinate x lands at (x + 1)·50 in
// window units.
const float kVP[4] = {0, 0, 100, 100};

template <class S> void Feedback(const S& s, int* lines, int* polys, std::vector<float>* buf)
{
    const float amb[4] = {0.2f, 0.2f, 0.2f, 1}, light[4] = {0, 0, 1, 0};
    // The buffer is cleared so the counts belong to this solid alone.
    buf->clear();
    CVertexFB::SetEnv(true, kIdentity, kIdentity, kVP, amb, light, 1, 1, 1, buf);
    // Edges are drawn before surfaces, so every line record comes before the first polygon record,
    // and the box test relies on this.
    s.DrawEdgeFB();
    s.DrawSurfaceFB();
    CountRecords(*buf, lines, polys);
}

// The same solid built again from its present parameters.
CglPipe Rebuilt(const CglPipe& s) { return CglPipe(s.NumSide(), s.CenterLine(), s.OuterR(), s.InnerR()); }
CglPyramid Rebuilt(const CglPyramid& s) { return CglPyramid(s.NumSide(), s.CenterLine(), s.Radius()); }
CglFrustum Rebuilt(const CglFrustum& s)
{
    return CglFrustum(s.NumSide(), s.CenterLine(), s.StartR(), s.EndR());
}
CglSphere Rebuilt(const CglSphere& s) { return CglSphere(s.Center(), s.Radius(), s.LongitudeCount()); }
CglTorus Rebuilt(const CglTorus& s)
{
    return CglTorus(s.Center(), s.Normal(), s.MajorR(), s.MinorR(), s.RingCount());
}

template <class S> void ExpectNearPoints(const S& s, const std::vector<P>& want)
{
    const std::vector<P>& got = s.SurfacePoints();
    ASSERT_EQ(got.size(), want.size());
    // Squared distances are compared instead of exact equality, because rotated and rebuilt points
    // differ by rounding.
    for (size_t k = 0; k < got.size(); ++k) EXPECT_LT((got[k] - want[k]).NormSq(), 1e-9) << k;
}

// STL holds the solid's triangles; an offset carries the points along, while
// a rescale or a rotation leaves the points of the solid built afresh.
template <class S> void ExpectSurfaceSolidEdits(S s)
{
    std::vector<float> tri;
    const int n = s.GetTri(&tri);
    ASSERT_GT(n, 0);
    const std::string stl = Capture([&](std::ofstream& o) { s.WriteSTL(o); });
    // A binary STL facet is 50 bytes: a 12-byte normal, nine vertex floats and a 2-byte attribute.
    // n counts floats, so there are n / 9 facets, and no header is written.
    ASSERT_EQ(stl.size(), 50 * size_t(n / 9)); // facets only: solids share one stream
    float first[9];
    // The first facet's vertices start after its 12-byte normal and must match the first nine
    // floats from GetTri.
    std::memcpy(first, stl.data() + 12, sizeof first);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(first[k], tri[k]);

    const std::vector<P> before = s.SurfacePoints();
    s.Offset(P(1, 2, 3));
    ASSERT_EQ(s.SurfacePoints().size(), before.size());
    // An offset moves every point by exactly the offset.
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(s.SurfacePoints()[k], before[k] + P(1, 2, 3));

    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    s.Rotate(quarter, P(1, 0, 0));
    // After rotating about (1, 0, 0), the points must equal those of a solid built fresh from the
    // rotated parameters, and the same holds after a rescale.
    ExpectNearPoints(s, Rebuilt(s).SurfacePoints());
    s.Rescale(2, 2, 2);
    ExpectNearPoints(s, Rebuilt(s).SurfacePoints());
}

} // namespace

TEST(SolidBox, StorageParametersAndOutput)
{
    // The corners are stored with left, top, front = 1, 2, 3 and right, bottom, back = 10, 20, 30.
    CglCube box(10, 20, 30, 1, 2, 3);
    ExpectBox(box, 1, 2, 3, 10, 20, 30);
    float para[6];
    box.glPara(para);
    // glPara gives x, z, y for each corner: (1, 2, 3) becomes 1, 3, 2. This is the same y/z
    // exchange the feedback drawing uses.
    const float expect[6] = {1, 3, 2, 10, 30, 20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(para[k], expect[k]);

    const std::string obj = Capture([&](std::ofstream& o) { box.WriteOBJ(o, nullptr); });
    const auto v = Lines(obj, "v ");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v.front(), "v 1 2 3");
    EXPECT_EQ(v.back(), "v 10 20 30");
    // Faces use negative indices relative to the last vertex written, so -8 is the first of the
    // eight.
    EXPECT_EQ(Lines(obj, "f ").front(), "f -4 -2 -6 -8");
    const SColor orange(255, 128, 0);
    const std::string coloured = Capture([&](std::ofstream& o) { box.WriteOBJ(o, &orange); });
    // Each colour channel is written as its value / 255, so 128 becomes 0.5019608.
    EXPECT_EQ(Lines(coloured).front(), "v 1 2 3 1 0.5019608 0 ");

    const std::string dxf0 = Capture([&](std::ofstream& o) { box.WriteDXF(o, 0); });
    // Colour 0 writes no 62 group at all, while colour 5 puts "62\n5" right after the 70 flags.
    EXPECT_EQ(dxf0.find("62\n"), std::string::npos);
    // The first face is the polyline of the four corners on the plane x = 1.
    EXPECT_EQ(dxf0.substr(0, dxf0.find("0\nSEQEND")),
              "0\nPOLYLINE\n8\n0\n10\n0\n20\n0\n66\n1\n70\n9\n"
              "0\nVERTEX\n8\n0\n10\n1\n20\n2\n30\n3\n0\nVERTEX\n8\n0\n10\n1\n20\n20\n30\n3\n"
              "0\nVERTEX\n8\n0\n10\n1\n20\n20\n30\n30\n0\nVERTEX\n8\n0\n10\n1\n20\n2\n30\n30\n");
    const std::string dxf5 = Capture([&](std::ofstream& o) { box.WriteDXF(o, 5); });
    EXPECT_NE(dxf5.find("70\n9\n62\n5\n"), std::string::npos);

    std::vector<float> tri;
    // 108 floats is 12 triangles of nine floats, two per face, matching 12 STL facets.
    EXPECT_EQ(box.GetTri(&tri), 108);
    const std::string stl = Capture([&](std::ofstream& o) { box.WriteSTL(o); });
    EXPECT_EQ(stl.size(), 12u * 50u);

    int lines, polys;
    std::vector<float> buf;
    Feedback(box, &lines, &polys, &buf);
    // The 12 box edges come out as line records and the 6 faces as polygon records.
    EXPECT_EQ(lines, 12);
    EXPECT_EQ(polys, 6);

    // Feedback vertices are drawn with y and z exchanged: the first face's
    // first vertex is the stored corner (x0, y0, z1) at scene (x0, z1, y0).
    Feedback(CglCube(0.1f, 0.2f, 0.3f, 0.5f, 0.6f, 0.7f), &lines, &polys, &buf);
    // Twelve line records of 15 floats put the first polygon at float 180.
    const size_t first = 12 * 15;
    ASSERT_EQ(buf[first], 1795);
    ASSERT_EQ(buf[first + 1], 4);
    // x = 0.1 maps to (0.1 + 1)·50 = 55.
    EXPECT_FLOAT_EQ(buf[first + 2], (0.1f + 1) * 50);
    // The second window coordinate comes from z1 = 0.7 and gives 85, showing the y/z exchange.
    EXPECT_FLOAT_EQ(buf[first + 3], (0.7f + 1) * 50);
    // The depth comes from y = 0.2: (1.2 / 2)·0.99 + 0.005 = 0.599.
    EXPECT_FLOAT_EQ(buf[first + 4], (0.2f + 1) / 2 * 0.99f + 0.005f);
}

TEST(SolidSided, PipeRingsTextAndCounts)
{
    const CglPipe pipe(3, CLine3D<float>(0, 0, 0, 0, 0, 10), 2, 1);
    const auto& p = pipe.SurfacePoints();
    // One outer ring of radius 2 and one inner ring of radius 1, three points each. They sit at
    // 120-degree steps from 45 degrees, so point 1 is at 165 degrees: 2·cos 165° ≈ -1.93185 and
    // 2·sin 165° ≈ 0.5176.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_NEAR(p[0].x, 1.41421, 1e-4);
    EXPECT_NEAR(p[0].y, 1.41421, 1e-4);
    EXPECT_NEAR(p[1].x, -1.93185, 1e-4);
    EXPECT_NEAR(p[1].y, 0.517638, 1e-4);
    EXPECT_NEAR(p[3].x, 0.707107, 1e-4);
    ExpectBox(pipe.BoundingCube(), -1.93185f, -1.93185f, 0, 1.41421f, 1.41421f, 10);
    const auto f = Lines(Capture([&](std::ofstream& o) { pipe.WriteOBJ(o, nullptr); }), "f ");
    // There are 12 quads, matching 24 triangles (9·8·3 floats) and 12 polygon records in feedback.
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], "f -10 -9 -11 -12");
    EXPECT_EQ(f[1], "f -8 -7 -9 -10");
    EXPECT_EQ(f[2], "f -12 -11 -7 -8");
    std::vector<float> tri;
    EXPECT_EQ(pipe.GetTri(&tri), 9 * 8 * 3);
    const std::string dxf = Capture([&](std::ofstream& o) { pipe.WriteDXF(o, 0); });
    EXPECT_EQ(Lines(dxf, "LINE").size(), 12u);
    EXPECT_EQ(Lines(dxf, "POLYLINE").size(), 4u);
    int lines, polys;
    std::vector<float> buf;
    Feedback(pipe, &lines, &polys, &buf);
    EXPECT_EQ(lines, 24);
    EXPECT_EQ(polys, 12);
    float para[9];
    pipe.glPara(para);
    // Slot 4 holds the axis end's z of 10, and slot 8 holds the side count.
    EXPECT_EQ(para[5], 0); // E.y, the figure frame's third component
    EXPECT_EQ(para[4], 10);
    EXPECT_EQ(para[8], 3);
}

TEST(SolidSided, PyramidAndFrustumText)
{
    const CglPyramid pyr3(3, CLine3D<float>(0, 0, 0, 0, 0, 1), 1);
    const std::string t3 = Capture([&](std::ofstream& o) { pyr3.WriteOBJ(o, nullptr); });
    // The apex is the last vertex (-1). Each side is a triangle to the apex and the base is one
    // polygon; the double space and blank lines are part of the expected text.
    EXPECT_EQ(t3.substr(t3.find("f ")), "f -4 -3 -1\nf -3 -2 -1\nf -2 -4  -1\n\nf -2 -3 -4\n\n");
    const CglPyramid pyr4(4, CLine3D<float>(0, 0, 0, 0, 0, 1), 1);
    const std::string t4 = Capture([&](std::ofstream& o) { pyr4.WriteOBJ(o, nullptr); });
    EXPECT_EQ(t4.substr(t4.find("f ")),
              "f -5 -4 -1\nf -4 -3 -1\nf -3 -2 -1\nf -2 -5  -1\n\nf -2 -3 -4 -5\n\n");
    std::vector<float> tri;
    // n side triangles plus n - 2 for the base give 2n - 2, which is 6 triangles for n = 4.
    EXPECT_EQ(pyr4.GetTri(&tri), 9 * (2 * 4 - 2));

    const CglPyramid tilted(6, CLine3D<float>(0, 0, 0, 5, -7, 10), 1);
    const CCube<float> b = tilted.BoundingCube();
    // The box reaches the apex at (5, -7, 10), so top is -7 and right is 5.
    EXPECT_FLOAT_EQ(b.top, -7);
    EXPECT_FLOAT_EQ(b.right, 5);

    const CglFrustum fr(5, CLine3D<float>(0, 0, 0, 0, 0, 3), 2, 1);
    const std::string t = Capture([&](std::ofstream& o) { fr.WriteOBJ(o, nullptr); });
    // Five side quads are followed by the start cap and then the end cap, whose indices run in the
    // other direction.
    EXPECT_EQ(t.substr(t.find("f ")), "f -8 -7 -9 -10\nf -6 -5 -7 -8\nf -4 -3 -5 -6\nf -2 -1 -3 -4\n"
                                      "f -10 -9 -1 -2\nf -2 -4 -6 -8 -10\nf -9 -7 -5 -3 -1\n\n");
    // 2n side triangles plus n - 2 for each cap give 4n - 4, which is 16 for n = 5.
    EXPECT_EQ(fr.GetTri(&tri), 9 * (4 * 5 - 4));
    ExpectBox(fr.BoundingCube(), fr.BoundingCube().left, fr.BoundingCube().top, 0, fr.BoundingCube().right,
              fr.BoundingCube().bottom, 3);
    // The end ring lies around E with the end radius.
    for (int k = 5; k < 10; ++k)
        EXPECT_NEAR(std::hypot(fr.SurfacePoints()[k].x, fr.SurfacePoints()[k].y), 1, 1e-5);
    int lines, polys;
    std::vector<float> buf;
    Feedback(fr, &lines, &polys, &buf);
    // 5 edges on each ring plus 5 side edges make 15 lines; 5 sides plus 2 caps make 7 polygons.
    EXPECT_EQ(lines, 15);
    EXPECT_EQ(polys, 7);
    float para[9];
    CglFrustum(12, CLine3D<float>(0, 0, 0, 1, 0, 0), 1, 1).glPara(para);
    EXPECT_EQ(para[8], 12.0f);
}

TEST(SolidSided, UnusableParametersGiveEmptySolids)
{
    const CLine3D<float> axis(0, 0, 0, 0, 0, 1);
    std::vector<float> tri;
    // Each of these is refused: inner radius 0, two sides, a zero-length axis, and 600000 sides,
    // which needs 1.2 million points at two per side.
    const CglPipe pipes[] = {CglPipe(3, axis, 2, 0), CglPipe(2, axis, 2, 1),
                             CglPipe(3, CLine3D<float>(), 2, 1),
                             CglPipe(600000, axis, 2, 1)}; // more than a million surface points
    for (const CglPipe& p : pipes) {
        EXPECT_TRUE(p.SurfacePoints().empty());
        EXPECT_EQ(p.GetTri(&tri), 0);
        EXPECT_EQ(Capture([&](std::ofstream& o) {
                      p.WriteOBJ(o, nullptr);
                      p.WriteDXF(o, 0);
                  }),
                  "");
    }
    // An end radius of 0 and a negative radius also give no points.
    EXPECT_TRUE(CglFrustum(4, axis, 1, 0).SurfacePoints().empty());
    EXPECT_TRUE(CglPyramid(3, axis, -1).SurfacePoints().empty());
    // 500000 sides need exactly one million points, which is still allowed.
    EXPECT_FALSE(CglPipe(500000, axis, 2, 1).SurfacePoints().empty());
}

TEST(SolidSided, AxisAlongTheDiagonalStillGivesARing)
{
    // The axis runs along (1, 1, 1) from (1, 1, 1).
    const CglFrustum fr(4, CLine3D<float>(1, 1, 1, 3, 3, 3), 1, 1);
    ASSERT_EQ(fr.SurfacePoints().size(), 8u);
    const P S(1, 1, 1);
    P D(1, 1, 1);
    D.Normalize();
    for (int k = 0; k < 4; ++k) {
        const P d = fr.SurfacePoints()[k] - S;
        // Each start-ring point lies at radius 1 from S and is perpendicular to the axis, so the
        // ring basis stays usable on a diagonal axis.
        EXPECT_NEAR(std::sqrt(d.NormSq()), 1, 1e-5);
        EXPECT_NEAR(d.x * D.x + d.y * D.y + d.z * D.z, 0, 1e-5);
    }
    EXPECT_NE(fr.SurfacePoints()[0], fr.SurfacePoints()[1]);
}

TEST(SolidSphere, CountsPointsTextAndTriangles)
{
    struct Case {
        int c, L, M;
    };
    // Each case gives a requested count c, the expected ring count L and the expected longitude
    // count M.
    for (const Case& k : {Case{6, 3, 6}, Case{8, 4, 8}, Case{4, 3, 4}, Case{1, 3, 3}}) {
        const CglSphere s(P(0, 0, 0), 1, k.c);
        EXPECT_EQ(s.RingCount(), k.L) << k.c;
        EXPECT_EQ(s.LongitudeCount(), k.M) << k.c;
        std::vector<float> tri;
        // (L - 1)·M quads of two triangles each plus two caps of M - 2 give 2LM - 4 triangles,
        // which is 32 for L = 3, M = 6.
        EXPECT_EQ(s.GetTri(&tri), 9 * (2 * k.L * k.M - 4)) << k.c;
    }
    CglSphere s(P(0, 0, 0), 1, 6);
    const std::string obj = Capture([&](std::ofstream& o) { s.WriteOBJ(o, nullptr); });
    // The first point is at radius 1 with z = -cos 30°.
    EXPECT_EQ(Lines(obj, "v ").front(), "v 0.49999997 0 -0.86602545");
    const auto f = Lines(obj, "f ");
    EXPECT_EQ(f.front(), "f -18 -17 -11 -12");
    // The last two faces are the six-sided caps, and the text ends with a blank line.
    EXPECT_EQ(f[f.size() - 2], "f -13 -14 -15 -16 -17 -18");
    EXPECT_EQ(f.back(), "f -6 -5 -4 -3 -2 -1");
    EXPECT_EQ(obj.substr(obj.size() - 2), "\n\n");
    EXPECT_EQ(Lines(Capture([&](std::ofstream& o) { s.WriteDXF(o, 0); }), "POLYLINE").size(), 3u);
    int lines, polys;
    std::vector<float> buf;
    Feedback(s, &lines, &polys, &buf);
    // 3 rings of 6 segments make 18, plus 12 segments between rings; the polygons are 12 quads and
    // 2 caps.
    EXPECT_EQ(lines, 18 + 12);
    EXPECT_EQ(polys, 12 + 2);

    // A request of 3 leaves the six longitudes, while 10 gives 5 rings and 10 longitudes.
    s.SetLongitudeLine(3);
    EXPECT_EQ(s.LongitudeCount(), 6);
    s.SetLongitudeLine(10);
    EXPECT_EQ(s.RingCount(), 5);
    EXPECT_EQ(s.LongitudeCount(), 10);
    // A centre of (1, 2, 3) with radius 2 spans -1..3, 0..4 and 1..5.
    ExpectBox(CglSphere(P(1, 2, 3), 2).BoundingCube(), -1, 0, 1, 3, 4, 5);
    float para[6] = {0, 0, 0, 0, 0, 42};
    CglSphere(P(1, 2, 3), 2).glPara(para);
    // Slot 1 holds the centre's z (3), and only five slots are written, so slot 5 keeps 42.
    EXPECT_EQ(para[1], 3);
    EXPECT_EQ(para[4], 18);
    EXPECT_EQ(para[5], 42);

    // A radius that is not positive empties the points instead of keeping stale ones.
    s.SetSphere(P(0, 0, 0), 0);
    std::vector<float> tri;
    EXPECT_TRUE(s.SurfacePoints().empty());
    EXPECT_EQ(s.GetTri(&tri), 0);
    // 1500 rings of 3000 points is 4.5 million, which is refused.
    EXPECT_TRUE(CglSphere(P(0, 0, 0), 1, 3000).SurfacePoints().empty()); // 1500 x 3000 points
}

TEST(SolidTorus, CountsTextAndDegenerateAxes)
{
    // RingSize is half the count asked for: 6 gives 3 and 8 gives 4.
    EXPECT_EQ(CglTorus(P(0, 0, 0), P(0, 0, 1), 3, 1, 6).RingSize(), 3);
    EXPECT_EQ(CglTorus(P(0, 0, 0), P(0, 0, 1), 2, 1, 8).RingSize(), 4);
    const CglTorus t(P(0, 0, 0), P(0, 0, 1), 2, 1, 8);
    const std::string obj = Capture([&](std::ofstream& o) { t.WriteOBJ(o, nullptr); });
    const auto f = Lines(obj, "f ");
    ASSERT_EQ(f.size(), 32u);
    EXPECT_EQ(f.front(), "f -31 -27 -28 -32");
    // The last face wraps to the first ring (-32), and no index is ever 0.
    EXPECT_EQ(f.back(), "f -4 -32 -29 -1");
    for (const std::string& line : f) EXPECT_EQ((line + " ").find(" 0 "), std::string::npos) << line;
    std::vector<float> tri;
    // 8 rings of 4 points give 32 quads, which make 64 triangles.
    EXPECT_EQ(t.GetTri(&tri), 9 * 2 * 8 * 4);
    // Points lie on the tube: distance rho from their ring centre, which is R from C in the plane.
    for (int m = 0; m < 8; ++m) {
        const P c = t.RingCentres()[m];
        EXPECT_NEAR(std::hypot(c.x, c.y), 2, 1e-5);
        EXPECT_NEAR(c.z, 0, 1e-5);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(std::sqrt((t.SurfacePoints()[m * 4 + i] - c).NormSq()), 1, 1e-5);
    }
    // The z extent is plus or minus the minor radius.
    ExpectBox(t.BoundingCube(), t.BoundingCube().left, t.BoundingCube().top, -1, t.BoundingCube().right,
              t.BoundingCube().bottom, 1);
    const std::string dxf = Capture([&](std::ofstream& o) { t.WriteDXF(o, 0); });
    EXPECT_EQ(Lines(dxf, "POLYLINE").size(), 12u);
    int lines, polys;
    std::vector<float> buf;
    Feedback(t, &lines, &polys, &buf);
    // Each quad gives two line records and one polygon.
    EXPECT_EQ(lines, 64);
    EXPECT_EQ(polys, 32);

    const CglTorus zeroAxis(P(0, 0, 0), P(0, 0, 0), 2, 1);
    // A zero normal is replaced by +z, and the default counts give 24·12 points.
    EXPECT_EQ(zeroAxis.Normal(), P(0, 0, 1));
    EXPECT_EQ(zeroAxis.SurfacePoints().size(), 24u * 12u);
    const CglTorus diagonal(P(0, 0, 0), P(1, 1, 1), 2, 1, 6);
    // A diagonal normal still keeps every ring centre at the major radius.
    for (const P& c : diagonal.RingCentres()) EXPECT_NEAR(std::sqrt(c.NormSq()), 2, 1e-4);
    CglTorus gone(P(0, 0, 0), P(0, 0, 1), 2, 1);
    // A major radius of 0 empties the points.
    gone.SetTorus(P(0, 0, 0), P(0, 0, 1), 0, 1);
    EXPECT_TRUE(gone.SurfacePoints().empty());
    EXPECT_EQ(gone.GetTri(&tri), 0);
    EXPECT_TRUE(CglTorus(P(0, 0, 0), P(0, 0, 1), 1, 1000, 2000).SurfacePoints().empty());
    float para[9] = {0, 0, 0, 0, 0, 0, 0, 7, 0};
    t.glPara(para);
    // Slot 7 is not written.
    EXPECT_EQ(para[7], 7);
    EXPECT_EQ(para[8], 1);
    EXPECT_EQ(para[4], 1); // N.z in the figure frame's second place
}

TEST(SolidLego, StudsBoxesAndCounts)
{
    // Origin 0, size 4 by 2 by 1 and a 2 by 1 grid: cells are 2 wide, so the studs sit at x = 1
    // and x = 3 on the top face. They have radius 0.6 and rise from z = 1 to 1.2.
    const CglLego lego(0, 0, 0, 4, 2, 1, 2, 1);
    ASSERT_EQ(lego.Studs().size(), 2u);
    const CglFrustum& s0 = lego.Studs()[0];
    EXPECT_FLOAT_EQ(s0.StartR(), 0.6f);
    EXPECT_FLOAT_EQ(s0.CenterLine().start.x, 1);
    EXPECT_FLOAT_EQ(s0.CenterLine().start.y, 1);
    EXPECT_FLOAT_EQ(s0.CenterLine().start.z, 1);
    EXPECT_FLOAT_EQ(s0.CenterLine().end.z, 1.2f);
    EXPECT_FLOAT_EQ(lego.Studs()[1].CenterLine().start.x, 3);
    // The bounding box grows to the stud tops at z = 1.2.
    ExpectBox(lego.BoundingCube(), 0, 0, 0, 4, 2, 1.2f);
    std::vector<float> tri;
    EXPECT_EQ(lego.GetTri(&tri), 2628);
    // 2628 floats is 292 triangles: 12 for the box plus 140 for each of the two studs.
    EXPECT_EQ(lego.GetNumTri(), 292);
    float para[6];
    lego.glPara(para);
    // The size (4, 2, 1) is packed as 4, 1, 2, with y and z exchanged.
    const float expect[6] = {0, 0, 0, 4, 1, 2};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(para[k], expect[k]);

    // A zero grid gives no studs, so only the 12 box triangles remain.
    const CglLego plain(0, 0, 0, 1, 1, 1, 0, 3);
    EXPECT_EQ(plain.GetTri(&tri), 108);
    EXPECT_TRUE(plain.Studs().empty());

    CglLego again(0, 0, 0, 4, 2, 1, 2, 1);
    // A -1 grid keeps the previous 2 by 1 grid, and the new width 8 moves the second stud to 6.
    again.SetLego(0, 0, 0, 8, 4, 1, -1, -1);
    EXPECT_EQ(again.NX(), 2);
    EXPECT_EQ(again.NY(), 1);
    EXPECT_FLOAT_EQ(again.Studs()[1].CenterLine().start.x, 6);

    // Grids past the point limit get no studs, also where 72 points a stud
    // would pass the 64-bit range.
    const int grids[][2] = {{20000, 20000},
                            {2000000000, 2000000000},
                            {1 << 30, 1 << 30},
                            {2147483647, 2147483647},
                            {1, 2147483647}};
    // Each of these grids is refused, so it has no studs and only the box's 12 triangles.
    for (const auto& g : grids) {
        const CglLego huge(0, 0, 0, 1, 1, 1, g[0], g[1]);
        EXPECT_TRUE(huge.Studs().empty()) << g[0] << " " << g[1];
        EXPECT_EQ(huge.GetNumTri(), 12);
    }
}

TEST(SolidEdits, OffsetRescaleAndRotateKeepPointsWithParameters)
{
    const CLine3D<float> axis(0, 0, 0, 0, 0, 2);
    CglFrustum fr(4, axis, 1, 1);
    const P first = fr.SurfacePoints()[0];
    // The offset moves the points and the axis start together.
    fr.Offset(P(1, 2, 3));
    EXPECT_EQ(fr.SurfacePoints()[0], first + P(1, 2, 3));
    EXPECT_EQ(fr.CenterLine().start, P(1, 2, 3));
    // A factor of 2 doubles the radius and moves the start from (1, 2, 3) to (2, 4, 6).
    fr.Rescale(2, 2, 2);
    EXPECT_FLOAT_EQ(fr.StartR(), 2);
    EXPECT_EQ(fr.CenterLine().start, P(2, 4, 6));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(std::sqrt((fr.SurfacePoints()[k] - P(2, 4, 6)).NormSq()), 2, 1e-5);
    // A quarter turn about z through the origin.
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    CglSphere s(P(1, 0, 0), 1, 6);
    // The turn moves the centre from (1, 0, 0) to (0, 1, 0), so the box top is 1 - 1 = 0.
    s.Rotate(quarter, P(0, 0, 0));
    EXPECT_NEAR(s.Center().y, 1, 1e-6);
    EXPECT_NEAR(s.BoundingCube().top, 0, 1e-6);
    // The points are rebuilt about the new centre, so the first point is at the centre plus (0.5,
    // 0, …).
    EXPECT_NEAR(s.SurfacePoints()[0].x, 0.5, 1e-5); // rebuilt about the moved centre
    EXPECT_NEAR(s.SurfacePoints()[0].y, 1, 1e-5);
    s.Rescale(1, 2, 3);
    // After the uneven rescale the radius is 2 and the point count is unchanged.
    EXPECT_FLOAT_EQ(s.Radius(), 2);
    EXPECT_EQ(s.SurfacePoints().size(), 18u);
    CglTorus t(P(0, 0, 0), P(0, 0, 1), 2, 1, 8);
    t.Offset(P(0, 0, 5));
    EXPECT_NEAR(t.RingCentres()[0].z, 5, 1e-5);
    // After moving up 5, the box back is 5 plus the minor radius 1.
    EXPECT_NEAR(t.BoundingCube().back, 6, 1e-5);
    CglLego lego(0, 0, 0, 4, 2, 1, 2, 1);
    lego.Rescale(2, 2, 2);
    // Doubling moves the stud at x = 3 to 6 and the stud top from 1.2 to 2.4.
    EXPECT_FLOAT_EQ(lego.Studs()[1].CenterLine().start.x, 6);
    EXPECT_FLOAT_EQ(lego.Studs()[1].CenterLine().end.z, 2.4f);
    CglCube box(0, 0, 0, 1, 1, 1);
    // A factor of -2 maps x 0..1 to 0..-2, and the bounds are reordered so that left = -2 and
    // right = 0.
    box.Rescale(-2, 1, 1);
    EXPECT_EQ(box.left, -2);
    EXPECT_EQ(box.right, 0);
}

TEST(SolidEdits, EveryTessellatedSolidWritesItsTrianglesAndFollowsEdits)
{
    // A tilted axis puts every solid away from the coordinate axes.
    const CLine3D<float> axis(0, 0, 0, 1, 2, 3);
    ExpectSurfaceSolidEdits(CglPipe(5, axis, 2, 1));
    ExpectSurfaceSolidEdits(CglPyramid(4, axis, 1.5f));
    ExpectSurfaceSolidEdits(CglFrustum(6, axis, 2, 1));
    ExpectSurfaceSolidEdits(CglSphere(P(1, 2, 3), 2, 8));
    ExpectSurfaceSolidEdits(CglTorus(P(1, 2, 3), P(0, 0, 1), 2, 1, 8));
}
