#include <gtest/gtest.h>
#include <vector>

#include "voq/metrology/MeshToDepth.h"

using namespace VOQ;

namespace {

using R = CRect<int>;

struct V3 {
    float a, b, c; // image u, image v, depth coordinate of the type-4 picture
};

// Appends the rectangle [u0, u1] x [v0, v1] at height z as two triangles.
void Quad(std::vector<V3>* s, float u0, float u1, float v0, float v1, float z)
{
    const V3 q[6] = {{u0, v0, z}, {u1, v0, z}, {u1, v1, z}, {u0, v0, z}, {u1, v1, z}, {u0, v1, z}};
    s->insert(s->end(), q, q + 6);
}

// The soup of the scene for a view type: types 4 and 5 look along z with
// u = x, v = y; 2 and 3 along y with u = x, v = z; 0 and 1 along x with
// u = y, v = z. The scene's (u, v, depth) triples map to world axes so that
// every type shows the same picture.
std::vector<float> Soup(const std::vector<V3>& scene, int type)
{
    std::vector<float> f;
    for (const V3& p : scene) {
        if (type >= 4)
            f.insert(f.end(), {p.a, p.b, p.c});
        else if (type >= 2)
            f.insert(f.end(), {p.a, p.c, p.b});
        else
            f.insert(f.end(), {p.c, p.a, p.b});
    }
    return f;
}

// Strips at depths 1, 2 and 3 side by side over u in [0, 30], v in [0, 10],
// and an edge-on triangle that only sets the box's low face at 0.
std::vector<V3> Strips()
{
    std::vector<V3> s;
    Quad(&s, 0, 10, 0, 10, 1);
    Quad(&s, 10, 20, 0, 10, 2);
    Quad(&s, 20, 30, 0, 10, 3);
    s.push_back({0, 0, 0});
    s.push_back({1, 0, 0});
    s.push_back({0, 0, 3});
    return s;
}

} // namespace

TEST(MeshToDepth, EveryViewTypeShowsTheStripsShifted)
{
    const std::vector<V3> scene = Strips();
    for (int type : {0, 1, 2, 3, 4, 5, 9}) {
        const std::vector<float> soup = Soup(scene, type);
        std::vector<float> img(30 * 10, -1.0f);
        ImgMeshToDepth<float>(img.data(), 30, 10, R(0, 0, 30, 10), soup.data(), static_cast<int>(soup.size()),
                              type);
        const bool low = type == 0 || type == 2 || type == 4;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x) {
                const int strip = x / 10; // depths 1, 2, 3 from the low face; 2, 1, 0 from the high one
                // Low face: 1, 2, 3 minus 1. High face: 2, 1 (0 unwritten) minus 1.
                const float want = low ? float(strip) : (strip == 0 ? 1.0f : 0.0f);
                ASSERT_EQ(img[y * 30 + x], want) << "type " << type << " at " << x << ", " << y;
            }
    }
}

TEST(MeshToDepth, OverlapOrientationAndNoShift)
{
    // A low quad at z = 1 under a high one at z = 2 over the same area, and a
    // small triangle near the top-left corner (high v, low u) at z = 4.
    std::vector<V3> scene;
    Quad(&scene, 0, 8, 0, 8, 1);
    Quad(&scene, 0, 8, 0, 8, 2);
    const std::vector<float> two = Soup(scene, 4);
    std::vector<float> img(64, -1.0f);
    ImgMeshToDepth<float>(img.data(), 8, 8, R(0, 0, 8, 8), two.data(), static_cast<int>(two.size()), 4);
    for (float v : img) EXPECT_EQ(v, 1.0f); // depth 2 - 1 everywhere: one value, no shift
    ImgMeshToDepth<float>(img.data(), 8, 8, R(0, 0, 8, 8), two.data(), static_cast<int>(two.size()), 5);
    for (float v : img) EXPECT_EQ(v, 1.0f); // the lower quad, 2 - 1 from the top face

    scene.push_back({0, 8, 4});
    scene.push_back({2, 8, 4});
    scene.push_back({0, 6, 4});
    const std::vector<float> soup = Soup(scene, 4);
    ImgMeshToDepth<float>(img.data(), 8, 8, R(0, 0, 8, 8), soup.data(), static_cast<int>(soup.size()), 4);
    // Box z in [1, 4]: depths 1 and 3, shifted by 1.
    EXPECT_EQ(img[0], 2.0f); // image row 0 = the top (v near 8), column 0 = low u
    EXPECT_EQ(img[1], 2.0f);
    EXPECT_EQ(img[7 * 8], 0.0f); // bottom row
    EXPECT_EQ(img[7], 0.0f);     // top right
}

TEST(MeshToDepth, DegenerateInputWritesOnlyZeros)
{
    const std::vector<float> soup = Soup(Strips(), 4);
    std::vector<float> img(12 * 12, 7.0f);
    const R roi(2, 1, 32, 11); // clipped to (2, 1)-(12, 11)
    auto outsideKept = [&]() {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (!(x >= 2 && y >= 1 && y < 11)) { ASSERT_EQ(img[y * 12 + x], 7.0f) << x << ", " << y; }
    };
    ImgMeshToDepth<float>(img.data(), 12, 12, roi, soup.data(), 8, 4); // fewer than 9 floats
    outsideKept();
    EXPECT_EQ(img[1 * 12 + 2], 0.0f);
    std::fill(img.begin(), img.end(), 7.0f);
    ImgMeshToDepth<float>(img.data(), 12, 12, roi, soup.data(), static_cast<int>(soup.size()), -1);
    outsideKept();
    EXPECT_EQ(img[5 * 12 + 5], 0.0f);

    // A soup without extent along v (all y equal) and one seen edge-on.
    const std::vector<float> flatV = {0, 3, 0, 5, 3, 1, 2, 3, 2};
    std::fill(img.begin(), img.end(), 7.0f);
    ImgMeshToDepth<float>(img.data(), 12, 12, roi, flatV.data(), 9, 4);
    outsideKept();
    EXPECT_EQ(img[5 * 12 + 5], 0.0f);
    // Plane x = z holds the view direction (0, 1, 0) of type 2.
    const std::vector<float> edgeOn = {0, 0, 0, 0, 5, 0, 3, 0, 3};
    ImgMeshToDepth<float>(img.data(), 12, 12, roi, edgeOn.data(), 9, 2);
    for (int y = 1; y < 11; ++y)
        for (int x = 2; x < 12; ++x) EXPECT_EQ(img[y * 12 + x], 0.0f);

    // A flat triangle on the low face (type 4, every z = minz): depth 0.
    const std::vector<float> onFace = {0, 0, 1, 5, 0, 1, 0, 5, 1};
    ImgMeshToDepth<float>(img.data(), 12, 12, roi, onFace.data(), 9, 4);
    for (int y = 1; y < 11; ++y)
        for (int x = 2; x < 12; ++x) EXPECT_EQ(img[y * 12 + x], 0.0f);
}
