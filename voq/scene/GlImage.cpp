/*
 * Loads an image figure into its texture and draws it as one textured rectangle. Read takes the
 * width and height from the first two X values, the size of a pixel from the first two Y values
 * and the RGB bytes from Z, and uploads them. It then lets Update set visibility from the figure's
 * surface flag; Draw does nothing until that flag is set.
 */
#include "voq/scene/GlImage.h"

#include <GL/glew.h>
#include <cstdint>
#include <vector>

#include "voq/figure/FigFile.h"

namespace VOQ {

CglImage::CglImage() { glGenTextures(1, &texName); }

CglImage::~CglImage() { glDeleteTextures(1, &texName); }

CGLObject* CglImage::Clone() const { return new CglImage(); }

bool CglImage::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_IMAGE) return false;
    std::vector<int32_t> x;
    std::vector<float> y;
    if (!doc.OutputData<int32_t>(i, 0, &x) || !doc.OutputData<float>(i, 1, &y)) return false;
    // The channels come from outside: never read past the Z channel.
    if (x.size() < 2 || y.size() < 2 || x[0] <= 0 || x[1] <= 0) return false;
    // The product is taken in 64 bits: 50000 by 50000 pixels need 7.5e9 bytes, beyond 32 bits.
    const int64_t bytes = int64_t(x[0]) * x[1] * 3;
    const void* z = doc.ZPtr(i);
    if (!z || int64_t(doc.ZByteSize(i)) < bytes) return false;
    width = x[0];
    height = x[1];
    quad[0] = 0;
    // 640 pixels of size 0.5 span x from 0 to 320.
    quad[1] = float(width) * y[0];
    quad[2] = 0;
    quad[3] = float(height) * y[1];
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texName);
    // Rows are packed: a 5-pixel row holds 15 bytes, which is not a multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, z);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    Update(i, doc);
    return true;
}

bool CglImage::Update(int i, const CFigFile& doc)
{
    const SFigInfo* info = doc.GetFigInfo(i);
    if (!info) return false;
    show = info->showSurf;
    return true;
}

void CglImage::Draw(const CSize2D<int>&)
{
    if (!show) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texName);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4ub(255, 255, 255, 255);
    const int x0 = int(quad[0]), x1 = int(quad[1]), y0 = int(quad[2]), y1 = int(quad[3]);
    glBegin(GL_QUADS);
    // The first Z row (t = 0) lands on y1, the last on y0.
    glTexCoord2f(0, 1);
    glVertex2i(x0, y0);
    glTexCoord2f(1, 1);
    glVertex2i(x1, y0);
    glTexCoord2f(1, 0);
    glVertex2i(x1, y1);
    glTexCoord2f(0, 0);
    glVertex2i(x0, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

CCube<float> CglImage::BoundingCube() const
{
    return CCube<float>(quad[0], quad[2], -0.5f, quad[1], quad[3], 0.5f);
}

} // namespace VOQ
