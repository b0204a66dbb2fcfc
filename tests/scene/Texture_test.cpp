/*
 * Runs under a GL test fixture with a live context and checks two scene classes. CglTex handles
 * that are copied or assigned from one another share one GL texture and count the shares;
 * DeleteTex drops only the caller's share, and the GL name is freed when the last share goes.
 * CglImage reads an image figure (int width and height, float pixel size, three bytes a pixel),
 * sizes its box as width times pixel size, draws the first data row at the top and rejects
 * malformed figures. AddImage builds such figures by hand.
 */
#include <GL/glew.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "support/GLFixture.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/GlImage.h"
#include "voq/scene/GlTex.h"
#include "voq/shape/GLEnv.h"

using namespace VOQ;

class Texture : public voqtest::GLTest {};

TEST_F(Texture, HandlesShareOneTexture)
{
    // A 2 x 2 RGB image: red, green, blue and white pixels.
    const unsigned char rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    CglTex a;
    a.GenerateTex(rgb, 2, 2);
    const unsigned int name = a.TexName();
    EXPECT_TRUE(glIsTexture(name));
    {
        CglTex b(a);
        CglTex c;
        c = a;
        EXPECT_EQ(a.ShareCount(), 3);
        EXPECT_EQ(c.TexName(), name);
        a.GenerateTex(rgb, 2, 2); // holding: nothing changes
        EXPECT_EQ(a.TexName(), name);
        c.DeleteTex();
        EXPECT_TRUE(c.IsEmpty());
        EXPECT_EQ(a.ShareCount(), 2);
        // After DeleteTex, c holds nothing, so GenerateTex makes a fresh texture of its own rather
        // than rejoining a's.
        c.GenerateTex(rgb, 2, 2);
        EXPECT_NE(c.TexName(), name);
        EXPECT_EQ(c.ShareCount(), 1);
    }
    // Leaving the scope destroys b and c; b's share of a's texture is released without freeing it,
    // so a is the only holder left.
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(a.ShareCount(), 1);
    a.Activate();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // a holds the last share, so deleting it frees the GL texture name.
    a.DeleteTex();
    EXPECT_FALSE(glIsTexture(name));
    a.Deactivate(); // empty: still unbinds and disables
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

namespace {

// An image figure of w x h pixels of pixel size (px, py); z holds the bytes.
int AddImage(CFigFile* doc, int w, int h, float px, float py, const std::vector<unsigned char>& z,
             int xCount = 2)
{
    SFigHeader hd;
    hd.figType = FIG_IMAGE;
    hd.xCount = xCount;
    hd.yCount = 2;
    hd.zCount = static_cast<int>(z.size());
    hd.xType = DT_INT32;
    hd.yType = DT_FLOAT32;
    hd.zType = DT_UINT8;
    // Byte count of the three arrays: 4 per int32 x value, 8 for the two floats and 1 per z byte;
    // e.g. two x values and 18 bytes give 8 + 8 + 18 = 34.
    hd.dataSize = 4 * xCount + 8 + hd.zCount;
    const int i = doc->AddFig(hd);
    int32_t* x = static_cast<int32_t*>(doc->XPtr(i));
    x[0] = w;
    // With xCount 1 only the width is stored, which lets a test build a figure without a height.
    if (xCount > 1) x[1] = h;
    float* y = static_cast<float*>(doc->YPtr(i));
    y[0] = px;
    y[1] = py;
    if (!z.empty()) std::memcpy(doc->ZPtr(i), z.data(), z.size());
    return i;
}

} // namespace

TEST_F(Texture, ImageObjectReadsAndDrawsFirstRowAtTheTop)
{
    CFigFile doc;
    // 3 x 2 pixels: a row of 9 bytes, not a multiple of 4.
    const std::vector<unsigned char> z = {255, 0,   0,   0, 255, 0, 0,   0,   255,
                                          255, 255, 255, 0, 0,   0, 255, 255, 0};
    const int i = AddImage(&doc, 3, 2, 1, 1, z);
    CglImage img;
    ASSERT_TRUE(img.Read(i, doc));
    EXPECT_TRUE(img.IsShown());
    const CCube<float> b = img.BoundingCube();
    // The box spans width times pixel width by height times pixel height, here 3 by 2.
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.bottom, 2);
    EXPECT_EQ(b.front, -0.5f);
    EXPECT_TRUE(img.IsOpaque());
    CGLObject* clone = img.Clone();
    // The clone's box is expected to have zero width, unlike the image that was read.
    EXPECT_EQ(clone->BoundingCube().right, 0);
    delete clone;

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // The projection matches the image box, so each pixel covers a sixth of the window's width and
    // half its height; x below samples the middle of each column.
    SetOrthoProjection(0, 3, 0, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    img.Draw(CSize2D<int>(160, 120));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    const int w = Env().Width(), h = Env().Height();
    for (int row = 0; row < 2; ++row) {
        const int y = row == 0 ? 3 * h / 4 : h / 4; // the first data row lands on the top edge
        for (int col = 0; col < 3; ++col) {
            const int x = (2 * col + 1) * w / 6;
            const std::vector<unsigned char> px = Env().ReadPixels(x, y, 1, 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(px[c], z[(row * 3 + col) * 3 + c], 12) << row << " " << col << " " << c;
        }
    }

    // Hidden surface: nothing drawn.
    doc.SetSel(i);
    // Surface display is switched off for the selected figure, and Update must take that in before
    // the next draw.
    doc.EnableSurf(false);
    EXPECT_TRUE(img.Update(i, doc));
    glClear(GL_COLOR_BUFFER_BIT);
    img.Draw(CSize2D<int>(160, 120));
    EXPECT_EQ(Env().ReadPixels(w / 2, h / 2, 1, 1), (std::vector<unsigned char>{0, 0, 0}));
}

TEST_F(Texture, ImageObjectRejectsBadFigures)
{
    CFigFile doc;
    // 4 x 2 pixels of size (0.5, 2) give a box 2 wide and 4 high.
    const int ok = AddImage(&doc, 4, 2, 0.5f, 2, std::vector<unsigned char>(24, 7));
    const int shortZ = AddImage(&doc, 4, 2, 1, 1, std::vector<unsigned char>(23, 7));
    const int oneX = AddImage(&doc, 4, 2, 1, 1, std::vector<unsigned char>(24, 7), 1);
    const int zeroW = AddImage(&doc, 0, 2, 1, 1, std::vector<unsigned char>(3, 7));
    const int huge = AddImage(&doc, 100000, 100000, 1, 1, std::vector<unsigned char>(3, 7));
    SFigHeader shape;
    shape.figType = FIG_BASICSHAPE;
    shape.xCount = shape.yCount = shape.zCount = 1;
    shape.dataSize = 12;
    const int notImage = doc.AddFig(shape);
    CglImage img;
    ASSERT_TRUE(img.Read(ok, doc));
    EXPECT_EQ(img.BoundingCube().right, 2);
    EXPECT_EQ(img.BoundingCube().bottom, 4);
    EXPECT_EQ(img.BoundingCube().back, 0.5f);
    // shortZ lacks one of the 24 bytes it needs, oneX has no height, zeroW has no pixels, huge
    // asks for ten billion pixels from three bytes, notImage has the wrong figure type and 99 is
    // no figure index.
    for (int bad : {shortZ, oneX, zeroW, huge, notImage, 99}) EXPECT_FALSE(img.Read(bad, doc)) << bad;
}
