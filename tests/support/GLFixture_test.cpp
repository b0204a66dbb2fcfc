/*
 * Checks that the shared GL environment works at all: each clear colour reads back unchanged in
 * every pixel, and a drawn quad covers only its own pixels. This gives the text-drawing tests a
 * known baseline for reading pixels.
 */
#include "support/GLFixture.h"

namespace {

using voqtest::GLTest;

TEST_F(GLTest, ClearColourReadsBack)
{
    struct Case {
        float r, g, b;
        unsigned char er, eg, eb;
    };
    const Case cases[] = {
        {1.f, 0.f, 0.f, 255, 0, 0},
        {0.f, 1.f, 0.f, 0, 255, 0},
        {0.f, 0.f, 1.f, 0, 0, 255},
        {1.f, 1.f, 1.f, 255, 255, 255},
    };
    for (const Case& c : cases) {
        glClearColor(c.r, c.g, c.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::vector<unsigned char> px = Env().ReadPixels(0, 0, Env().Width(), Env().Height());
        // Three bytes per pixel over the whole canvas, matching the size ReadPixels allocates.
        ASSERT_EQ(px.size(), static_cast<size_t>(Env().Width() * Env().Height() * 3));
        for (size_t i = 0; i < px.size(); i += 3) {
            ASSERT_EQ(px[i], c.er);
            ASSERT_EQ(px[i + 1], c.eg);
            ASSERT_EQ(px[i + 2], c.eb);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLTest, DrawnQuadCoversItsPixels)
{
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection maps one unit to one pixel with its origin at the bottom-left, the same
    // coordinates glReadPixels uses, so (20, 20) lies inside the quad and (50, 50) outside.
    glOrtho(0, Env().Width(), 0, Env().Height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(10, 200, 30);
    glBegin(GL_QUADS);
    glVertex2i(10, 10);
    glVertex2i(30, 10);
    glVertex2i(30, 30);
    glVertex2i(10, 30);
    glEnd();
    std::vector<unsigned char> inside = Env().ReadPixels(20, 20, 1, 1);
    std::vector<unsigned char> outside = Env().ReadPixels(50, 50, 1, 1);
    EXPECT_EQ(inside, (std::vector<unsigned char>{10, 200, 30}));
    EXPECT_EQ(outside, (std::vector<unsigned char>{0, 0, 0}));
}

} // namespace
