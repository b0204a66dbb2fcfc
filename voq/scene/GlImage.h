// CglImage, the plot object of image figures: an RGB image shown as one
// textured rectangle in the scene's plane z = 0. It keeps its own texture
// name, generated on construction and deleted on destruction, so it needs a
// current OpenGL context for its whole life.
#pragma once

#include <cstdint>

#include "voq/scene/GLObject.h"

namespace VOQ {

class CglImage : public CGLObject {
public:
    CglImage();
    // Nothing of the source is copied: Clone gives a new empty image object.
    CglImage(const CglImage&) = delete;
    CglImage& operator=(const CglImage&) = delete;
    ~CglImage() override;

    CGLObject* Clone() const override;
    bool IsOpaque() const override { return true; }
    // False for a figure that is not an image or whose channels cannot hold
    // the image (fewer than two X or Y values, a size not positive, fewer
    // than width x height x 3 Z bytes).
    bool Read(int i, const CFigFile& doc) override;
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    CCube<float> BoundingCube() const override;

    bool IsShown() const { return show; }
    int Width() const { return width; }
    int Height() const { return height; }
    const float* Quad() const { return quad; }
    unsigned int TexName() const { return texName; }

private:
    bool show = false;
    int32_t width = 0;
    int32_t height = 0;
    float quad[4] = {0, 0, 0, 0}; // x0, x1, y0, y1
    unsigned int texName = 0;
};

} // namespace VOQ
