/*
 * Checks CMeshObject through the concrete TMesh: repair of bad axis limits, reading figure data
 * and settings from a CFigFile, what copies and assignment keep, GL clip planes and the clip box
 * outline, and the texture a read builds and its copies share. Figures are made with AddPoints and
 * selected with SetSel before the document's setters are called, so those setters reach that
 * figure. The GL cases run in a window fixture and judge results by reading pixels back.
 */
#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/image.h>

#include "support/GLFixture.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/MeshObject.h"
#include "voq/shape/GLEnv.h"

using namespace VOQ;

namespace {

// A concrete mesh whose Clone copy-constructs, giving the tests direct access to CMeshObject's
// fields.
class TMesh : public CMeshObject {
public:
    CGLObject* Clone() const override { return new TMesh(*this); }
};

// A BasicShape figure of n float points with the given x, y, z values.
int AddPoints(CFigFile* doc, const std::vector<float>& xyz, int colours)
{
    SFigHeader h;
    h.figType = FIG_BASICSHAPE;
    const int n = static_cast<int>(xyz.size() / 3);
    h.xCount = h.yCount = h.zCount = n;
    h.colorCount = colours;
    // Each point takes three 4-byte floats and each colour three bytes, so two points and no
    // colours give 24.
    h.dataSize = 12 * n + 3 * colours;
    const int i = doc->AddFig(h);
    float* x = static_cast<float*>(doc->XPtr(i));
    float* y = static_cast<float*>(doc->YPtr(i));
    float* z = static_cast<float*>(doc->ZPtr(i));
    for (int k = 0; k < n; ++k) {
        x[k] = xyz[3 * k];
        y[k] = xyz[3 * k + 1];
        z[k] = xyz[3 * k + 2];
    }
    return i;
}

} // namespace

TEST(MeshObject, LimitRepair)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float lo, hi, expectLo, expectHi;
        bool message;
    };
    // Equal limits widen by half a unit on each side (5,5 gives 4.5,5.5). Reversed limits 3,1 give
    // a range centred on yMin, 2.5 to 3.5. A range at 1e30, a NaN or an infinity falls back to 0
    // to 1 with the overflow message. A valid range is left alone.
    const Case cases[] = {
        {5, 5, 4.5f, 5.5f, false}, {3, 1, 2.5f, 3.5f, false}, {1e30f, 1e30f, 0, 1, true},
        {nan, 2, 0, 1, true},      {0, inf, 0, 1, true},      {1, 2, 1, 2, false},
    };
    for (const Case& c : cases) {
        TMesh m;
        m.yMin = c.lo;
        m.yMax = c.hi;
        m.xMax = m.zMax = 1;
        // The message goes to stderr, so stderr is captured around the single call.
        testing::internal::CaptureStderr();
        m.ValidateLimits();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.yMin, c.expectLo) << c.lo << " " << c.hi;
        EXPECT_EQ(m.yMax, c.expectHi) << c.lo << " " << c.hi;
        EXPECT_EQ(err, c.message ? "[CMeshObject::ValidateLimits] Float data overflow\n" : "");
    }
}

TEST(MeshObject, ReadUpdateAndCopies)
{
    CFigFile doc;
    const int i = AddPoints(&doc, {0, 0, 0, 10, 20, 30}, 0);
    doc.SetSel(i);
    doc.SetSurfColorTable(-2);
    doc.SetEdgeColorTable(-2);
    doc.SetClipXmin(0.5f);
    doc.SetClipDir(0);
    doc.EnableLighting(true);
    TMesh m;
    m.xMax = 10;
    m.yMax = 20;
    m.zMax = 30;
    ASSERT_TRUE(m.Read(i, doc));
    EXPECT_EQ(m.xData, (std::vector<float>{0, 10}));
    EXPECT_EQ(m.zData, (std::vector<float>{0, 30}));
    EXPECT_EQ(m.surfColorTable, -1); // no per-vertex colours: solid colour
    EXPECT_EQ(m.edgeColorTable, -1);
    EXPECT_TRUE(m.lighting);
    // Clip fractions scale to the axis limits: 0.5 of xMax 10 puts the left face at 5, and the
    // back face sits at zMax 30.
    EXPECT_FLOAT_EQ(m.glClipBox.box.left, 5);
    EXPECT_FLOAT_EQ(m.glClipBox.box.back, 30);
    EXPECT_EQ(m.glClipBox.clipDir, 0);

    // A copy takes the data and the clipBox fractions but starts with a fresh glClipBox: no clip
    // direction and a zero box.
    TMesh copy(m);
    EXPECT_EQ(copy.glClipBox.clipDir, -1);
    EXPECT_EQ(copy.glClipBox.box.right, 0);
    EXPECT_FLOAT_EQ(copy.clipBox.left, 0.5f);
    EXPECT_EQ(copy.xData, m.xData);
    TMesh target;
    target.glClipBox.box.SetCube(1, 2, 3, 4, 5, 6);
    target.glClipBox.clipDir = 2;
    // Assignment likewise leaves the target's own glClipBox, so its direction 2 and right face 4
    // remain.
    target = m;
    EXPECT_EQ(target.glClipBox.clipDir, 2);
    EXPECT_EQ(target.glClipBox.box.right, 4);
    EXPECT_EQ(target.xData, m.xData);

    // A bad index still takes the scene's lighting flag.
    doc.EnableLighting(false);
    EXPECT_FALSE(m.Update(5, doc));
    EXPECT_FALSE(m.lighting);
    EXPECT_FALSE(m.Read(-1, doc));
    float lo, hi;
    // The failed reads leave the y data from the first read, whose range is 0 to 20.
    m.GetMinMax(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 20);

    // With colours the mode -2 stays.
    const int j = AddPoints(&doc, {0, 0, 0}, 1);
    doc.SetSel(j);
    doc.SetSurfColorTable(-2);
    TMesh coloured;
    ASSERT_TRUE(coloured.Read(j, doc));
    EXPECT_EQ(coloured.surfColorTable, -2);
}

class MeshClip : public voqtest::GLTest {};

TEST_F(MeshClip, ClipPlanesCutTheBoxOnlyUnderTheirFractions)
{
    struct Case {
        float left;
        bool cut;
    };
    // Plane 0 is expected only for the left fractions 0.5 and 0.002; at 0.0005 it stays off, so
    // the quad's left edge stays red.
    for (const Case& c : {Case{0.5f, true}, Case{0.0005f, false}, Case{0.002f, true}}) {
        TMesh m;
        m.xMax = m.yMax = m.zMax = 1;
        m.clipBox.left = c.left;
        m.glClipBox.box.SetCube(c.left, 0, 0, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetOrthoProjection(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m.EnableClip();
        EXPECT_EQ(bool(glIsEnabled(GL_CLIP_PLANE0)), c.cut) << c.left;
        for (int k = 1; k < 6; ++k) EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + k));
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex3f(0, 0, 0.5f);
        glVertex3f(1, 0, 0.5f);
        glVertex3f(1, 1, 0.5f);
        glVertex3f(0, 1, 0.5f);
        glEnd();
        m.DisableClip();
        for (int k = 0; k < 6; ++k) EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + k));
        const int w = Env().Width();
        // Row 60 crosses the quad, and red is the first of the three bytes per pixel. With a cut
        // at 0.5, the left quarter is black and the right three quarters are red.
        const std::vector<unsigned char> row = Env().ReadPixels(0, 60, w, 1);
        const int leftX = 1, rightX = w - 2;
        EXPECT_EQ(row[3 * rightX], 255) << c.left;
        if (c.left == 0.5f) {
            EXPECT_EQ(row[3 * (w / 4)], 0);
            EXPECT_EQ(row[3 * (3 * w / 4)], 255);
        }
        if (!c.cut) { EXPECT_EQ(row[3 * leftX], 255) << c.left; }
    }
}

TEST_F(MeshClip, OutlineOnlyForAClipDirection)
{
    CClipBox box;
    box.box.SetCube(0.1f, 0.1f, 0.1f, 0.9f, 0.9f, 0.9f);
    SetOrthoProjection(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Directions -1 and 3 are expected to draw nothing; only direction 0 draws an outline.
    for (int dir : {-1, 3, 0}) {
        box.SetClipDir(dir);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        box.Draw(CPt3D<float>(0, 0, 1));
        const int w = Env().Width(), h = Env().Height();
        const std::vector<unsigned char> px = Env().ReadPixels(0, 0, w, h);
        int lit = 0, red = 0, redRight = 0;
        for (size_t k = 0; k < px.size(); k += 3) {
            lit += px[k] > 0;
            // Red means a full red byte with a low green byte, which tells the red near face apart
            // from the grey lines.
            const bool r = px[k] == 255 && px[k + 1] < 100;
            red += r;
            redRight += r && int(k / 3) % w > w / 2;
        }
        if (dir == 0) {
            // Seen along z, the far x face (x = 0.1) is a grey line, the near one (x = 0.9) red.
            EXPECT_GT(red, 0);
            EXPECT_EQ(redRight, red);
            EXPECT_GT(lit, red);
        } else {
            EXPECT_EQ(lit, 0) << dir;
        }
    }
}

TEST_F(MeshClip, ReadMakesTheFigureTextureAndCopiesShareIt)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage picture(3, 2); // a row of 9 bytes
    picture.SetRGB(0, 0, 255, 0, 0);
    char name[] = "/tmp/voq_texXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = std::string(name) + ".png";
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    CFigFile doc;
    const int i = AddPoints(&doc, {0, 0, 0}, 0);
    doc.SetSel(i);
    const std::wstring wpath(path.begin(), path.end());
    // The image files are removed right after OpenTexImage, and the later Read is still expected
    // to build a texture.
    ASSERT_TRUE(doc.OpenTexImage(wpath.c_str()));
    std::remove(path.c_str());
    std::remove(name);
    // An alignment of 4 would misread the 9-byte rows of the 3-pixel image; Activate is expected
    // to switch it to 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    TMesh m;
    ASSERT_TRUE(m.Read(i, doc));
    ASSERT_FALSE(m.tex.IsEmpty());
    const unsigned int texName = m.tex.TexName();
    EXPECT_TRUE(glIsTexture(texName));
    {
        TMesh copy(m);
        EXPECT_EQ(copy.tex.TexName(), texName);
        // Copies share one GL texture, counted by ShareCount, which falls back to 1 once the copy
        // is destroyed.
        EXPECT_EQ(m.tex.ShareCount(), 2);
    }
    EXPECT_EQ(m.tex.ShareCount(), 1);
    m.tex.Activate();
    GLint unpack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(unpack, 1);
    m.tex.Deactivate();
}
