/*
 * Exercises CVertexFB, whose static state turns vertices into float records in a caller's buffer.
 * SetEnv gives the matrices, viewport, lighting values, scales and buffer; SetColor and SetNV set
 * the current colour and normal; AddPointTok or AddPolyTok starts a record that AddVtx fills.
 * Because s_bLighting is static, each test sets it itself and leaves it off at the end.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "voq/scene/VertexFB.h"

using VOQ::CVertexFB;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kViewport[4] = {0, 0, 100, 100};

// Identity matrices and a 100 x 100 viewport put the origin at window (50, 50) with depth 0.5;
// white is the starting colour.
void Start(std::vector<float>* buf, const float* ambient, const float* light, bool fixed = true, float s = 1)
{
    CVertexFB::SetEnv(fixed, kIdentity, kIdentity, kViewport, ambient, light, s, s, s, buf);
    const float white[3] = {1, 1, 1};
    CVertexFB::SetColor(white);
}

} // namespace

TEST(VertexFB, RecordsCarryWindowCoordinatesDepthOffsetsAndColour)
{
    std::vector<float> buf;
    const float amb[4] = {0.2f, 0.2f, 0.2f, 1};
    const float light[4] = {0, 0, 1, 0};
    Start(&buf, amb, light);
    const float rgb[3] = {0.5f, 0.25f, 1};
    CVertexFB::SetColor(rgb);
    CVertexFB::AddPointTok();
    CVertexFB::AddVtx(0, 0, 0); // window (50, 50), depth 0.5
    CVertexFB::AddPolyTok(4);
    CVertexFB::AddVtx(0, 0, 0);
    ASSERT_EQ(buf.size(), 8u + 2u + 7u);
    // A point record is eight floats: token, x, y, depth scaled by 0.99, then red, green, blue and
    // alpha; a polygon record is token and vertex count, then seven floats a vertex.
    const std::vector<float> point = {1793, 50, 50, 0.5f * 0.99f, 0.5f, 0.25f, 1, 1};
    for (size_t k = 0; k < point.size(); ++k) EXPECT_FLOAT_EQ(buf[k], point[k]) << k;
    EXPECT_EQ(buf[8], 1795.0f);
    EXPECT_EQ(buf[9], 4.0f);
    EXPECT_FLOAT_EQ(buf[12], 0.5f * 0.99f + 0.005f); // polygon vertices lie one depth unit deeper
    EXPECT_FLOAT_EQ(buf[16], 1.0f);                  // alpha stays 1

    // A second SetEnv keeps what the buffer holds and switches lighting off.
    CVertexFB::s_bLighting = true;
    Start(&buf, amb, light);
    EXPECT_FALSE(CVertexFB::s_bLighting);
    EXPECT_EQ(buf.size(), 17u);
}

TEST(VertexFB, ShadingWithAndWithoutFixedAspect)
{
    std::vector<float> buf;
    const float amb[4] = {0.2f, 0.4f, 0.0f, 1};
    const float light[4] = {0, 0, 2, 0}; // longer than 1: shades may exceed the colour
    struct Case {
        float n[3];
        bool fixed;
        float scale;
        float expect[3];
    };
    // With white colour and light (0, 0, 2), a channel is (1 - ambient) times the dot of normal
    // and light, plus ambient: red 0.8 * 2 + 0.2 = 1.8; in the last case the normalised (1, 0, 1)
    // gives a dot of sqrt(2).
    const Case cases[] = {
        {{0, 0, 1}, true, 1, {0.8f * 2 + 0.2f, 0.6f * 2 + 0.4f, 2}}, // facing the light
        {{0, 0, -1}, true, 1, {0.2f, 0.4f, 0}},                      // facing away: ambient share only
        {{0, 0, 0}, true, 1, {0, 0, 0}},                             // zero normal: black
        {{1, 0, 1}, false, 2, {0.8f * 1.41421356f + 0.2f, 0.6f * 1.41421356f + 0.4f, 1.41421356f}},
    };
    for (const Case& c : cases) {
        buf.clear();
        Start(&buf, amb, light, c.fixed, c.scale);
        CVertexFB::s_bLighting = true;
        CVertexFB::SetNV(c.n[0], c.n[1], c.n[2]);
        CVertexFB::AddPolyTok(1);
        CVertexFB::AddVtx(0, 0, 0);
        ASSERT_EQ(buf.size(), 9u);
        // Colour sits at offsets 5 to 7, after token, count and the vertex's x, y and depth.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(buf[5 + k], c.expect[k], 1e-5) << c.n[0] << c.n[1] << c.n[2] << " channel " << k;
        EXPECT_FLOAT_EQ(buf[8], 1.0f);
    }
    // Non-uniform squared scales tilt the normal: (1, 0, 1) scaled by (1, 4, 9) faces the light more.
    buf.clear();
    CVertexFB::SetEnv(false, kIdentity, kIdentity, kViewport, amb, light, 1, 2, 3, &buf);
    const float white[3] = {1, 1, 1};
    CVertexFB::SetColor(white);
    CVertexFB::s_bLighting = true;
    CVertexFB::SetNV(1, 0, 1);
    CVertexFB::AddPolyTok(1);
    CVertexFB::AddVtx(0, 0, 0);
    // Blue has no ambient share, so it equals the dot: (1, 0, 9) normalised against light z 2
    // gives 18 / sqrt(82), about 1.99.
    const float d = 2 * 9 / std::sqrt(1.0f + 81.0f);
    EXPECT_NEAR(buf[7], d, 1e-5);
    // Left off so that later tests start unlit.
    CVertexFB::s_bLighting = false;
}
